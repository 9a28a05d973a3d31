// The persistent key-value store of progress and settings: one SQLite database file in the data folder.
#pragma once

#include "store/settings_journal.h"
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
    // A file that another program holds is not given up on: the store starts without it, its writes wait
    // (as for a busy file) and `retryWaiting()` tries the file again each frame. The changes a closing
    // game could not store wait in the journal beside the file (`journalFile()`); opening stores them
    // first, before anything is read.
    SettingsStore(std::string path, Log& log);
    // Waits a little (`closingBusyWaitMs`) for a busy file; what still waits then goes to the journal.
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

    // Applies the writes that waited for a busy database (waiting at most `frameBusyWaitMs`), as far as it
    // is free, after one try, without waiting, at a file that was held at the start; called once a frame.
    void retryWaiting();
    // Writes still waiting for the database.
    size_t waitingWrites() const { return waiting_.size(); }
    // Goes up with every write and whenever what reads see may have changed otherwise (a held file
    // opening): while it stands still, every read answers as it did, so an answer can be kept.
    uint64_t changes() const { return changes_; }

    // False when the store fell back to memory and nothing will outlive the run.
    bool persistent() const { return file_.persistent(); }
    // The file in use, or ":memory:".
    const std::string& location() const { return file_.location(); }
    // True while the file was held by another program since the start and the store waits to open it.
    bool waitingToOpen() const { return !file_.heldFile().empty(); }
    // Where changes that could not be stored before closing wait for the next start ("" in memory).
    const std::string& journalFile() const { return journalPath_; }

  private:
    struct Row;
    using Raise = SettingsRaise;
    using Change = SettingsChange;
    using Write = SettingsWrite;
    enum class Outcome { Done, Busy, Failed };

    Row readRow(std::string_view key);
    static Row waitingRow(const Change& change);
    Row storedRow(std::string_view key);
    bool write(Write w);
    Outcome apply(const Write& w, int32_t* raised = nullptr);
    void reportUnusable(std::string_view key, std::string_view why);
    void logError(std::string_view what, std::string_view key);
    void reportOpened(bool wasHeld);
    void reportBusy();
    void loadJournal();
    void dropJournal();
    void keepInJournal();

    Log& log_;
    SqliteFile file_;
    // The file this store is for, open or not.
    std::string path_;
    std::string journalPath_;
    // How many of the writes at the head of `waiting_` came from the journal on disk; the journal is
    // removed once the last of them is stored, so a kill before that only stores them again.
    size_t fromJournal_ = 0;
    // Keys whose unusable value was already reported, so a flag read every frame logs once.
    std::set<std::string, std::less<>> reported_;
    // Writes that met a busy database, oldest first.
    std::deque<Write> waiting_;
    uint64_t changes_ = 0;
    bool reportedBusy_ = false;
};

} // namespace quarro
