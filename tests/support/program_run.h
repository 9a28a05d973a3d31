// Test helpers for whole programs: a shell command line run to its end, and a setting read from a store it left.
#pragma once

#include <sqlite3.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace quarro::testing {

struct ProgramRun {
    int code = -1;       // the exit code; -1 when it did not exit by itself
    std::string output;  // standard output and standard error together
};

// Runs `command` through the shell, its standard error joined to its output.
inline ProgramRun runCommand(const std::string& command) {
    ProgramRun r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A whole-number value of a game's settings store; nothing when the file or the key is not there.
inline std::optional<int> storedSetting(const std::filesystem::path& store, const std::string& key) {
    sqlite3* db = nullptr;
    std::optional<int> value;
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

} // namespace quarro::testing
