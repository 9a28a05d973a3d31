// The persistent key-value store of progress and settings: one SQLite database file in the data folder.
#pragma once

#include "store/sqlite_file.h"

#include <climits>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace quarro {

class Log;

// What a read found. `Unusable` means the key is there but its value cannot be used as the kind asked
// for (another kind, out of range, or the read itself failed); the stored value is left alone.
enum class LookupStatus { Absent, Found, Unusable };

template <class T> struct Lookup {
    LookupStatus status = LookupStatus::Absent;
    T value{};
};

class SettingsStore {
  public:
    static constexpr const char* fileName = "quarro-settings.sqlite3";
    static constexpr const char* memoryPath = SqliteFile::memoryPath;
    static constexpr int schemaVersion = 1;

    // Opens the store at `path` (":memory:" for one that lives only as long as this object). A file that
    // is not a usable settings database is moved aside and replaced by a fresh one; if no file can be
    // used at all, the store lives in memory. Every such step is written to `log`.
    SettingsStore(std::string path, Log& log);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    static std::filesystem::path fileIn(const std::filesystem::path& dataFolder) {
        return dataFolder / fileName;
    }

    bool has(std::string_view key);
    Lookup<int32_t> findInt(std::string_view key);
    // Integers are accepted as decimals too: they convert without surprise.
    Lookup<float> findDecimal(std::string_view key);
    Lookup<std::string> findText(std::string_view key);

    // Each write is its own committed transaction; false (and a log line) when it could not be stored.
    // While another process holds the database, a write is not dropped: it waits in memory, is read back
    // from there, and is applied (once, in order) by a later write or `retryWaiting()`.
    bool setInt(std::string_view key, int32_t value);
    bool setDecimal(std::string_view key, float value);
    bool setText(std::string_view key, std::string_view value);
    bool remove(std::string_view key);
    // Stores the larger of the stored integer and `value`, but a stored value above `ceiling` comes down to
    // it (never below `value`), in one statement, so two game processes cannot take a value back down;
    // answers the value now stored (`value` when it could not be read).
    int32_t raiseInt(std::string_view key, int32_t value, int32_t ceiling = INT32_MAX);

    // Applies the writes that waited for a busy database, as far as it is free; called once a frame.
    void retryWaiting();
    // Writes still waiting for the database.
    size_t waitingWrites() const { return waiting_.size(); }

    // False when the store fell back to memory and nothing will outlive the run.
    bool persistent() const { return file_.persistent(); }
    // The file in use, or ":memory:".
    const std::string& location() const { return file_.location(); }

  private:
    struct Row;
    // One write: a value of some kind, a removal (monostate) or a raise.
    struct Raise {
        int32_t value;
        int32_t ceiling;
    };
    using Change = std::variant<std::monostate, int32_t, float, std::string, Raise>;
    struct Write {
        std::string key;
        Change change;
    };
    enum class Outcome { Done, Busy, Failed };

    Row readRow(std::string_view key);
    static Row waitingRow(const Change& change);
    Row storedRow(std::string_view key);
    bool write(Write w);
    Outcome apply(const Write& w, int32_t* raised = nullptr);
    void reportUnusable(std::string_view key, std::string_view why);
    void logError(std::string_view what, std::string_view key);

    Log& log_;
    SqliteFile file_;
    // Keys whose unusable value was already reported, so a flag read every frame logs once.
    std::set<std::string, std::less<>> reported_;
    // Writes that met a busy database, oldest first.
    std::deque<Write> waiting_;
    bool reportedBusy_ = false;
};

} // namespace quarro
