// Opening a store's SQLite file with its checks and recovery, and the statement helpers both stores use.
#include "store/sqlite_file.h"

#include "engine/log.h"

#include <atomic>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <system_error>

namespace quarro {

namespace fs = std::filesystem;

namespace {

std::atomic<uint64_t> commits{0};

int countCommit(void*) {
    commits.fetch_add(1, std::memory_order_relaxed);
    return 0; // let the commit go ahead
}

// A store file comes with up to three companions; moving the file without them would let a stale
// write-ahead log be replayed into the fresh store.
constexpr const char* companionSuffixes[] = {"-wal", "-shm", "-journal"};

bool isCorruption(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool isBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// A failure of the last call on `db`, marked busy when another program held the file.
SqliteProblem failure(sqlite3* db, bool corrupt, std::string reason) {
    return {corrupt, std::move(reason), isBusy(sqlite3_extended_errcode(db))};
}

// SQLite's message for `rc`, also once the statement that failed is gone (which clears the connection's).
std::string messageOf(sqlite3* db, int rc) {
    return sqlite3_errcode(db) == SQLITE_OK ? sqlite3_errstr(rc) : sqlite3_errmsg(db);
}

// The first column of the first row of a fixed query, finished at once so that no read stays open.
int queryFirst(sqlite3* db, const char* sql, std::string* text, sqlite3_int64* integer = nullptr) {
    SqliteStatement query(db, sql);
    const int rc = query.step();
    if (rc != SQLITE_ROW) return rc;
    if (text) *text = query.columnText(0);
    if (integer) *integer = query.columnInteger(0);
    return SQLITE_OK;
}

std::uintmax_t sizeOf(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

// Looked at before SQLite opens the file: on closing, SQLite folds a write-ahead log into the file and
// deletes it, and a file that is no database at all must be moved aside exactly as it was found.
std::string headerProblem(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {};
    if (sizeOf(path) == 0)
        return sizeOf(path + "-wal") > 0 ? "is empty but has a write-ahead log beside it" : std::string();
    std::ifstream in(path, std::ios::binary);
    if (!in) return {}; // unreadable is not corrupt; opening reports it
    constexpr std::string_view magic("SQLite format 3\0", 16);
    std::string header(magic.size(), '\0');
    in.read(header.data(), std::streamsize(header.size()));
    return in.gcount() == std::streamsize(magic.size()) && header == magic
               ? std::string()
               : "is not an SQLite database (its first bytes are not an SQLite header)";
}

bool exists(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    // When the status cannot be read, assume the name is taken rather than risk overwriting a file.
    return ec ? ec != std::errc::no_such_file_or_directory : fs::exists(status);
}

// Moves the file and its companions to "<path>.corrupt-<n>", the first n under which neither the file
// nor any companion exists.
bool moveAside(const std::string& path, std::string& movedTo, std::string& error) {
    const auto taken = [](const std::string& base) {
        if (exists(base)) return true;
        for (const char* suffix : companionSuffixes)
            if (exists(base + suffix)) return true;
        return false;
    };
    constexpr int maxAttempts = 10000;
    int n = 1;
    while (n <= maxAttempts && taken(path + ".corrupt-" + std::to_string(n)))
        ++n;
    if (n > maxAttempts) {
        error = "every name up to " + path + ".corrupt-" + std::to_string(maxAttempts) + " is taken";
        return false;
    }
    movedTo = path + ".corrupt-" + std::to_string(n);
    std::error_code ec;
    fs::rename(path, movedTo, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    for (const char* suffix : companionSuffixes) {
        if (!exists(path + suffix)) continue;
        fs::rename(path + suffix, movedTo + suffix, ec);
        if (ec) {
            error = "moved the file to " + movedTo + " but not its " + suffix + " file: " + ec.message();
            return false;
        }
    }
    return true;
}

} // namespace

uint64_t sqliteCommitCount() { return commits.load(std::memory_order_relaxed); }

SqliteFile::SqliteFile(const std::string& path, const SqliteStoreKind& kind, Log& log) : kind_(&kind) {
    if (path == memoryPath) {
        openInMemory(kind, log);
        return;
    }
    const Opened opened = openFile(path, kind, log, openBusyWaitMs, false);
    if (opened == Opened::Yes) return;
    if (opened == Opened::Held) heldPath_ = path;
    openInMemory(kind, log);
}

bool SqliteFile::openHeldFile(int busyWaitMs, Log& log) {
    if (heldPath_.empty()) return false;
    const std::string path = heldPath_;
    const Opened opened = openFile(path, *kind_, log, busyWaitMs, true);
    if (opened == Opened::Yes) {
        heldPath_.clear();
        return true;
    }
    if (opened == Opened::No) heldPath_.clear();
    // Nothing was written to the database in memory while the file was held; a fresh one stands in again.
    openInMemory(*kind_, log);
    return false;
}

SqliteFile::~SqliteFile() {
    close();
}

const char* SqliteFile::errorMessage(const char* whenClosed) const {
    return db_ ? sqlite3_errmsg(db_) : whenClosed;
}

SqliteFile::Opened SqliteFile::openFile(const std::string& path, const SqliteStoreKind& kind, Log& log,
                                        int busyWaitMs, bool quietWhenHeld) {
    const std::string prefix = std::string(kind.logPrefix) + ": ";
    SqliteProblem problem;
    if (tryOpen(path, kind, problem, busyWaitMs)) return Opened::Yes;
    if (problem.busy && !problem.corrupt && kind.whileHeld) {
        if (!quietWhenHeld)
            log.write(prefix + path + " is held by another program (" + problem.reason + "); " + kind.whileHeld);
        return Opened::Held;
    }
    if (problem.corrupt) {
        std::string movedTo, error;
        if (!moveAside(path, movedTo, error)) {
            log.write(prefix + path + " " + problem.reason + ", and it could not be moved aside (" + error +
                      "); " + kind.keptInMemory);
            return Opened::No;
        }
        log.write(prefix + path + " " + problem.reason + "; moved it to " + movedTo + " and " +
                  kind.freshStart);
        if (tryOpen(path, kind, problem, busyWaitMs)) return Opened::Yes;
    }
    log.write(prefix + "cannot use " + path + " (" + problem.reason + "); " + kind.keptInMemory);
    return Opened::No;
}

bool SqliteFile::tryOpen(const std::string& path, const SqliteStoreKind& kind, SqliteProblem& problem,
                         int busyWaitMs) {
    close();
    journalProblem_.clear();
    if (std::string why = headerProblem(path); !why.empty()) {
        problem = {true, std::move(why)};
        return false;
    }
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        problem = {false, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)};
        close();
        return false;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_commit_hook(db_, countCommit, nullptr);
    // Another copy of the game holding the file briefly must not make this one give up on it.
    sqlite3_busy_timeout(db_, busyWaitMs);

    // The check also tests every row against the tables' CHECK constraints. A value out of its range (put
    // there by hand) is a bad value, not a damaged file: the store reads it as that key's default, so it
    // must not cost the rest of the file. Damage to the pages themselves is still found.
    sqlite3_exec(db_, "PRAGMA ignore_check_constraints = ON", nullptr, nullptr, nullptr);
    std::string verdict;
    const int checkRc = queryFirst(db_, "PRAGMA quick_check(1)", &verdict);
    sqlite3_exec(db_, "PRAGMA ignore_check_constraints = OFF", nullptr, nullptr, nullptr);
    if (checkRc != SQLITE_OK) {
        problem = isCorruption(checkRc)
                      ? SqliteProblem{true, "is not a readable database (" + messageOf(db_, checkRc) + ")"}
                      : SqliteProblem{false, "could not be read: " + messageOf(db_, checkRc), isBusy(checkRc)};
        close();
        return false;
    }
    if (verdict != "ok") {
        problem = {true, "failed its integrity check (" + verdict + ")"};
        close();
        return false;
    }
    if (!checkSchema(kind, problem)) {
        close();
        return false;
    }
    std::string mode;
#ifdef QUARRO_NO_WAL
    // The browser's file system cannot keep a write-ahead log; with a rollback journal every write
    // is still its own committed transaction.
    const char* journalSql = "PRAGMA journal_mode = DELETE";
    const std::string wantedMode = "delete";
#else
    const char* journalSql = "PRAGMA journal_mode = WAL";
    const std::string wantedMode = "wal";
#endif
    // The switch needs the file to itself; SQLite answers busy at once, without waiting, when another
    // copy of the game opening the same file at this moment holds it, so it is tried again for a while.
    int walRc = SQLITE_OK;
    for (int attempt = 1;; ++attempt) {
        walRc = queryFirst(db_, journalSql, &mode);
        if (!isBusy(walRc) || attempt * 10 >= busyWaitMs) break;
        sqlite3_sleep(10);
    }
    if (walRc != SQLITE_OK)
        journalProblem_ = std::string("could not switch to ") +
                          (wantedMode == "wal" ? "write-ahead logging" : "a rollback journal") + ": " +
                          messageOf(db_, walRc);
    else if (mode != wantedMode)
        journalProblem_ = "stays in " + mode + " journal mode";
    // What a store has written (a won level, a paid-for coin) must still be there after a power cut.
    sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (!prepareAtOpen(kind, problem)) {
        close();
        return false;
    }
    location_ = path;
    persistent_ = true;
    sqlite3_busy_timeout(db_, frameBusyWaitMs);
    return true;
}

bool SqliteFile::checkSchema(const SqliteStoreKind& kind, SqliteProblem& problem) {
    sqlite3_int64 found = 0, objects = 0;
    // Both in one statement, so both come from one snapshot even while another copy of the game
    // commits the tables in between.
    const auto readSchema = [&] {
        SqliteStatement query(db_, "SELECT (SELECT user_version FROM pragma_user_version), "
                                   "(SELECT count(*) FROM sqlite_master)");
        const int rc = query.step();
        if (rc == SQLITE_ROW) {
            found = query.columnInteger(0);
            objects = query.columnInteger(1);
            return true;
        }
        problem = failure(db_, isCorruption(rc), std::string("could not read its schema: ") + sqlite3_errmsg(db_));
        return false;
    };
    if (!readSchema()) return false;
    if (found == 0 && objects == 0) {
        // Another copy of the game may be making the same file this moment: whether it is still empty is
        // asked again inside the transaction that makes the tables, so exactly one of them makes them.
        if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            problem = failure(db_, false, std::string("could not create ") + kind.createdWhat + ": " + sqlite3_errmsg(db_));
            return false;
        }
        if (!readSchema()) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        const bool make = found == 0 && objects == 0;
        if ((!make || (sqlite3_exec(db_, kind.createSql, nullptr, nullptr, nullptr) == SQLITE_OK &&
                       (!kind.firstRows || kind.firstRows(db_)))) &&
            sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
            if (make) return true;
        } else {
            problem = failure(db_, false, std::string("could not create ") + kind.createdWhat + ": " + sqlite3_errmsg(db_));
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }
    if (found != kind.schemaVersion) {
        problem = {true, found == 0 ? "holds tables of some other program (no schema version)"
                                    : "has schema version " + std::to_string(found) + ", this game knows " +
                                          std::to_string(kind.schemaVersion)};
        return false;
    }
    return kind.tablesMatch(db_, problem);
}

bool SqliteFile::prepareAtOpen(const SqliteStoreKind& kind, SqliteProblem& problem) {
    for (const char* sql : kind.preparedAtOpen) {
        if (!statement(sql)) {
            problem = failure(db_, false, std::string("could not prepare its statements: ") + sqlite3_errmsg(db_));
            return false;
        }
    }
    return true;
}

void SqliteFile::openInMemory(const SqliteStoreKind& kind, Log& log) {
    close();
    location_ = memoryPath;
    persistent_ = false;
    journalProblem_.clear();
    SqliteProblem problem;
    if (sqlite3_open_v2(memoryPath, &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
        checkSchema(kind, problem) && prepareAtOpen(kind, problem))
        return;
    // Only an exhausted machine gets here; the store then has no database and reports each read and write.
    log.write(
        std::string(kind.logPrefix) + ": cannot even keep " + kind.contents + " in memory (" +
        (problem.reason.empty() ? std::string(db_ ? sqlite3_errmsg(db_) : "out of memory") : problem.reason) +
        ")");
    close();
}

void SqliteFile::close() {
    for (auto& [sql, s] : statements_)
        sqlite3_finalize(s);
    statements_.clear();
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

std::string SqliteFile::execWaitingAsOpening(const char* sql) {
    if (!db_) return "the database is not open";
    sqlite3_busy_timeout(db_, openBusyWaitMs);
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    sqlite3_busy_timeout(db_, frameBusyWaitMs);
    std::string error;
    if (rc != SQLITE_OK) error = message ? message : "unknown error";
    sqlite3_free(message);
    return error;
}

sqlite3_stmt* SqliteFile::statement(const char* sql) {
    if (!db_) return nullptr;
    if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return nullptr;
    }
    statements_[sql] = s;
    return s;
}

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) : owned_(true) {
    rc_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr);
}

SqliteStatement::~SqliteStatement() {
    if (owned_) {
        sqlite3_finalize(s_);
    } else if (s_) {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
}

SqliteStatement& SqliteStatement::text(int index, std::string_view value) {
    if (rc_ != SQLITE_OK || !s_) return *this;
    if (value.size() > size_t(INT_MAX)) {
        rc_ = SQLITE_TOOBIG;
        return *this;
    }
    // An empty view may have no data pointer, and SQLite would bind a null pointer as NULL, not as "".
    rc_ = sqlite3_bind_text(s_, index, value.data() ? value.data() : "", int(value.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement& SqliteStatement::integer(int index, int64_t value) {
    if (rc_ == SQLITE_OK && s_) rc_ = sqlite3_bind_int64(s_, index, value);
    return *this;
}

SqliteStatement& SqliteStatement::real(int index, double value) {
    if (rc_ == SQLITE_OK && s_) rc_ = sqlite3_bind_double(s_, index, value);
    return *this;
}

int SqliteStatement::step() {
    if (rc_ != SQLITE_OK) return rc_;
    return s_ ? sqlite3_step(s_) : SQLITE_MISUSE;
}

int SqliteStatement::columnType(int column) const {
    return sqlite3_column_type(s_, column);
}

int64_t SqliteStatement::columnInteger(int column) const {
    return sqlite3_column_int64(s_, column);
}

double SqliteStatement::columnReal(int column) const {
    return sqlite3_column_double(s_, column);
}

std::string SqliteStatement::columnText(int column) const {
    const auto* p = sqlite3_column_text(s_, column);
    return p ? std::string(reinterpret_cast<const char*>(p), size_t(sqlite3_column_bytes(s_, column)))
             : std::string();
}

} // namespace quarro
