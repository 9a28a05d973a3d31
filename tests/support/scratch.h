// Test helpers for files: a scratch folder per test, whole-file reads and writes, and a raw SQLite connection.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace quarro::testing {

// A fresh folder under the system temp folder, removed with everything in it afterwards.
class ScratchFolder {
  public:
    ScratchFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Two builds may run the same test at once.
        std::string name = std::string("quarro-") + info->test_suite_name() + "-" + info->name() + "-" +
                           std::to_string(std::random_device{}());
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A connection of its own, as the sqlite3 shell would have, to set up and inspect files.
class RawDatabase {
  public:
    explicit RawDatabase(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK) << path;
    }
    ~RawDatabase() { sqlite3_close(db_); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    int tryExec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
    void exec(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }
    // The first column of the first row as text ("" when there is none).
    std::string text(const std::string& sql) {
        std::string all = rows(sql);
        all = all.substr(0, all.find('\n'));
        return all.substr(0, all.find('|'));
    }
    // The rows of a query, columns joined by '|', rows by '\n'.
    std::string rows(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        std::string out;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        bool first = true;
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            if (!first) out += "\n";
            first = false;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                if (c) out += "|";
                if (const auto* t = sqlite3_column_text(s, c)) out += reinterpret_cast<const char*>(t);
            }
        }
        sqlite3_finalize(s);
        return out;
    }

  private:
    sqlite3* db_ = nullptr;
};

} // namespace quarro::testing
