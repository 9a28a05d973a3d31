// A store's SQLite file: checked opening, unusable files moved aside, prepared statements.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace quarro {

class Log;

// How long one statement waits for another process that holds the database. Opening (and closing) may
// wait a while; once the game runs, a statement must not hold up a frame, so a busy database is answered
// at once and the store tries again later.
inline constexpr int openBusyWaitMs = 5000;
inline constexpr int frameBusyWaitMs = 2;
inline constexpr int closingBusyWaitMs = 2000;

// Why a file could not be used; a corrupt one is moved aside, any other failure leaves it in place.
struct SqliteProblem {
    bool corrupt = false;
    std::string reason;
    bool busy = false; // another program held the file for longer than the wait
};

// What a store keeps in its file and how it names that in the log.
struct SqliteStoreKind {
    const char* logPrefix;    // "settings": each log line starts "settings: "
    const char* contents;     // "settings": "cannot even keep settings in memory"
    const char* freshStart;   // "started a fresh store with default settings"
    const char* keptInMemory; // "settings are kept in memory for this run and will not be saved"
    // What happens when another program holds the file for longer than opening waits, or null when the
    // store then gives up on the file as on any other failure. When set, the database lives in memory
    // while the file is held and `openHeldFile` tries the file again.
    const char* whileHeld = nullptr; // "..." in "settings: <file> is held by another program (...); ..."
    int schemaVersion;
    // Makes every table and sets the user_version; run inside the transaction that found the file empty.
    const char* createSql;
    // The rows a fresh file starts with, in that same transaction; null for none. False on failure.
    bool (*firstRows)(sqlite3* db) = nullptr;
    const char* createdWhat; // "the settings table": "could not create the settings table: ..."
    // Whether the tables of a file at `schemaVersion` are the ones `createSql` makes; false with the
    // problem when they are not.
    bool (*tablesMatch)(sqlite3* db, SqliteProblem& problem);
    // Prepared as the file opens: a file on which one of them cannot be prepared is not used.
    std::span<const char* const> preparedAtOpen;
};

// The open database of a store. A file that is not a usable database of its kind is moved aside (with
// its -wal, -shm and -journal) to "<file>.corrupt-<n>", the first n free, and a fresh file started; if
// no file can be used at all, the database lives in memory. Every such step is written to the log.
// How many transactions any store of this process has committed: the browser build copies its files
// to persistent storage when this moves.
uint64_t sqliteCommitCount();

class SqliteFile {
  public:
    static constexpr const char* memoryPath = ":memory:";

    // `path` may be ":memory:" for a database that lives only as long as this object.
    SqliteFile(const std::string& path, const SqliteStoreKind& kind, Log& log);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    // Null when not even a database in memory could be made.
    sqlite3* db() const { return db_; }
    // False when the database fell back to memory and nothing will outlive the run.
    bool persistent() const { return persistent_; }
    // The file in use, or ":memory:".
    const std::string& location() const { return location_; }
    // Why the file in use is not in write-ahead logging ("" when it is).
    const std::string& journalProblem() const { return journalProblem_; }
    // SQLite's message for the last failure, or `whenClosed` when there is no database.
    const char* errorMessage(const char* whenClosed) const;

    // Runs `sql` (statements that add what a later version keeps, say) waiting as the opening does for
    // another copy of the game doing the same at this moment, then goes back to the short wait of a
    // frame. "" when it worked, else SQLite's message.
    std::string execWaitingAsOpening(const char* sql);

    // Prepared once and kept until the database closes; null when it cannot be prepared.
    sqlite3_stmt* statement(const char* sql);

    // The file that another program held when this store opened, which it waits to open; "" when none.
    const std::string& heldFile() const { return heldPath_; }
    // Tries the held file again, waiting at most `busyWaitMs` for it; true once it is open in place of the
    // database in memory (which is dropped). A file that turns out unusable is dealt with as at opening:
    // moved aside for a fresh one, or given up on (then `heldFile()` is "" and the store stays in memory).
    bool openHeldFile(int busyWaitMs, Log& log);

  private:
    enum class Opened { Yes, Held, No };
    Opened openFile(const std::string& path, const SqliteStoreKind& kind, Log& log, int busyWaitMs, bool quietWhenHeld);
    bool tryOpen(const std::string& path, const SqliteStoreKind& kind, SqliteProblem& problem, int busyWaitMs);
    bool checkSchema(const SqliteStoreKind& kind, SqliteProblem& problem);
    bool prepareAtOpen(const SqliteStoreKind& kind, SqliteProblem& problem);
    void openInMemory(const SqliteStoreKind& kind, Log& log);
    void close();

    const SqliteStoreKind* kind_;
    std::string heldPath_;
    sqlite3* db_ = nullptr;
    std::map<const char*, sqlite3_stmt*> statements_;
    std::string location_;
    bool persistent_ = false;
    std::string journalProblem_;
};

// One use of a statement: bind, step, read columns. A kept statement is reset when this goes out of
// scope, so no read stays open; one prepared here is finalized.
class SqliteStatement {
  public:
    explicit SqliteStatement(sqlite3_stmt* kept) : s_(kept) {}
    // Prepared for this use only; a failed prepare is what step() answers.
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& text(int index, std::string_view value);
    SqliteStatement& integer(int index, int64_t value);
    SqliteStatement& real(int index, double value);
    // SQLITE_ROW, SQLITE_DONE or the error; a missing statement or a failed bind answers an error too.
    int step();

    int columnType(int column) const;
    int64_t columnInteger(int column) const;
    double columnReal(int column) const;
    std::string columnText(int column) const;

  private:
    sqlite3_stmt* s_ = nullptr;
    bool owned_ = false;
    int rc_ = 0; // SQLITE_OK, or the first failure of preparing or binding
};

} // namespace quarro
