// Helpers for the backend tests: a scratch data folder, the shipped package file, a raw look at the file.
#pragma once

#include "engine/resources.h"
#include "services/local_backend.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>
#include <string>

namespace quarro::testing {

inline std::filesystem::path shippedPackages() {
    return LocalBackend::packagesFileIn(Resources::defaultRoot());
}

inline std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(QUARRO_FIXTURES_DIR) / "services" / name;
}

// A fresh folder under the system temp folder, removed with everything in it afterwards.
class ScratchFolder {
  public:
    ScratchFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("quarro-services-") + info->test_suite_name() + "-" + info->name() +
                           "-" + std::to_string(std::random_device{}());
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
    std::string backendFile() const { return LocalBackend::fileIn(path_).string(); }
    LocalBackendConfig config(std::filesystem::path packages = shippedPackages()) const {
        return {backendFile(), std::move(packages), 3};
    }

  private:
    std::filesystem::path path_;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A connection of its own, as the sqlite3 shell would have.
class RawDatabase {
  public:
    explicit RawDatabase(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK) << path;
    }
    ~RawDatabase() { sqlite3_close(db_); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
    }
    // The rows of a query, columns joined by '|', rows by '\n'.
    std::string rows(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        std::string out;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            if (!out.empty()) out += "\n";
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
