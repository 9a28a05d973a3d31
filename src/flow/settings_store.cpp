// The settings store on SQLite: opening, recovery from unusable files, typed reads and writes.
#include "flow/settings_store.h"

#include "engine/log.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <fstream>
#include <sqlite3.h>
#include <system_error>

namespace quarro {

namespace fs = std::filesystem;

namespace {

// The table's SQL writes version 1 as a literal, and `checkSchema` compares against a fixed column
// list. This stops the build if the constant is raised without revisiting them.
static_assert(SettingsStore::schemaVersion == 1, "the schema below is version 1");

// The CHECK keeps every row's value of the kind it claims, so hand edits with the sqlite3 shell cannot
// store an integer that does not fit 32 bits or a text under an integer kind.
constexpr const char* createSchemaSql = R"(
BEGIN IMMEDIATE;
CREATE TABLE settings(
    key   TEXT NOT NULL PRIMARY KEY,
    kind  TEXT NOT NULL CHECK (kind IN ('int', 'real', 'text')),
    value NOT NULL CHECK (
        (kind = 'int'  AND typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647) OR
        (kind = 'real' AND typeof(value) = 'real') OR
        (kind = 'text' AND typeof(value) = 'text'))
);
PRAGMA user_version = 1;
COMMIT;
)";

// `readRow` relies on this column order: kind is column 0 and value is column 1.
constexpr const char* selectSql = "SELECT kind, value FROM settings WHERE key = ?1";
// The kind is replaced together with the value, so a key may change its type. Updating the value
// alone could break the table's CHECK.
constexpr const char* upsertSql =
    "INSERT INTO settings(key, kind, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* deleteSql = "DELETE FROM settings WHERE key = ?1";

// A store file comes with up to three companions; moving the file without them would let a stale
// write-ahead log be replayed into the fresh store.
constexpr const char* companionSuffixes[] = {"-wal", "-shm", "-journal"};

bool isCorruption(int rc) {
    // Extended result codes keep the primary code in the low byte. SQLITE_CORRUPT_VTAB, for
    // example, is 267, and 267 & 0xff is 11, which is SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// One-shot statement for the fixed queries run while opening.
class Query {
  public:
    // A failed prepare leaves the statement null and its code in `rc_`, so the first `step`
    // returns that error and the caller needs no separate check. Finalizing a null statement does
    // nothing.
    Query(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
    ~Query() { sqlite3_finalize(statement_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // SQLITE_ROW while there are rows, SQLITE_DONE after; anything else is the error.
    int step() {
        // Once the code is SQLITE_DONE or an error it stays that way, because stepping a finished
        // statement again would start it over.
        if (rc_ == SQLITE_OK || rc_ == SQLITE_ROW) rc_ = sqlite3_step(statement_);
        return rc_;
    }
    int rc() const { return rc_; }
    std::string text(int column) const {
        const auto* p = sqlite3_column_text(statement_, column);
        return p ? std::string(reinterpret_cast<const char*>(p),
                               size_t(sqlite3_column_bytes(statement_, column)))
                 : std::string();
    }
    sqlite3_int64 integer(int column) const { return sqlite3_column_int64(statement_, column); }

  private:
    sqlite3_stmt* statement_ = nullptr;
    int rc_ = SQLITE_OK;
};

// The first column of the first row of a fixed query, finished at once so that no read stays open.
int queryFirst(sqlite3* db, const char* sql, std::string* text, sqlite3_int64* integer = nullptr) {
    Query query(db, sql);
    const int rc = query.step();
    // A query without rows returns SQLITE_DONE here, which callers treat as a failure because they
    // compare with SQLITE_OK.
    if (rc != SQLITE_ROW) return rc;
    if (text) *text = query.text(0);
    if (integer) *integer = query.integer(0);
    return SQLITE_OK;
}

bool bindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // SQLite takes the length as an int, so a longer text is refused before the cast below could
    // change its size.
    if (text.size() > size_t(INT_MAX)) return false;
    // An empty view may have no data pointer, and SQLite would bind a null pointer as NULL, not as "".
    const char* data = text.data() ? text.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view need not outlive
    // it.
    return sqlite3_bind_text(statement, index, data, int(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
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
    // A missing file is no problem, since opening creates it.
    if (!fs::is_regular_file(path, ec)) return {};
    // SQLite accepts an empty file as a new database, so it passes unless a log with content lies
    // beside it. That log belongs to data the main file no longer holds.
    if (sizeOf(path) == 0)
        return sizeOf(path + "-wal") > 0 ? "is empty but has a write-ahead log beside it" : std::string();
    std::ifstream in(path, std::ios::binary);
    if (!in) return {}; // unreadable is not corrupt; opening reports it
    // The header ends in a zero byte. The explicit length of 16 includes it, whereas a view made
    // from the literal alone would stop at 15.
    constexpr std::string_view magic("SQLite format 3\0", 16);
    std::string header(magic.size(), '\0');
    in.read(header.data(), std::streamsize(header.size()));
    // A file shorter than 16 bytes fails on the count.
    return in.gcount() == std::streamsize(magic.size()) && header == magic
               ? std::string()
               : "is not an SQLite database (its first bytes are not an SQLite header)";
}

bool exists(const fs::path& path) {
    std::error_code ec;
    // The link itself is examined, not its target, so a dangling link also counts as a taken name.
    const auto status = fs::symlink_status(path, ec);
    // When the status cannot be read, assume the name is taken rather than risk overwriting a file.
    return ec ? ec != std::errc::no_such_file_or_directory : fs::exists(status);
}

} // namespace

struct SettingsStore::Row {
    LookupStatus status = LookupStatus::Absent;
    std::string kind;
    int type = SQLITE_NULL;
    sqlite3_int64 integer = 0;
    double real = 0;
    std::string text;
};

SettingsStore::SettingsStore(std::string path, Log& log) : log_(log) {
    open(path);
}

SettingsStore::~SettingsStore() {
    close();
}

// A file gets at most two attempts, the second only after a corrupt one has been moved away. Every
// path that fails to open it ends in the in-memory store, so the game can run without its file.
void SettingsStore::open(const std::string& path) {
    if (path == memoryPath) {
        openInMemory();
        return;
    }
    Problem problem;
    if (tryOpen(path, problem)) return;
    // Other failures, such as missing permissions, leave the file where it is, because its
    // contents may be fine.
    if (problem.corrupt) {
        std::string movedTo, error;
        if (!moveAside(path, movedTo, error)) {
            log_.write("settings: " + path + " " + problem.reason + ", and it could not be moved aside (" +
                       error + "); settings are kept in memory for this run and will not be saved");
            openInMemory();
            return;
        }
        log_.write("settings: " + path + " " + problem.reason + "; moved it to " + movedTo +
                   " and started a fresh store with default settings");
        // The path is free now, so this attempt creates a new file. If it fails too, `problem`
        // holds the new reason for the message below.
        if (tryOpen(path, problem)) return;
    }
    log_.write("settings: cannot use " + path + " (" + problem.reason +
               "); settings are kept in memory for this run and will not be saved");
    openInMemory();
}

bool SettingsStore::tryOpen(const std::string& path, Problem& problem) {
    // Closing first lets this run again after a failed attempt. Each failure below closes as well,
    // so no half-open connection remains.
    close();
    if (std::string why = headerProblem(path); !why.empty()) {
        problem = {true, std::move(why)};
        return false;
    }
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can hand back a connection even when opening fails, and the detailed message
        // lives in it. It is therefore read before `close`; without a connection, the general text
        // for the code serves.
        problem = {false, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)};
        close();
        return false;
    }
    sqlite3_extended_result_codes(db_, 1);
    // Another copy of the game holding the file briefly must not make this one give up on it.
    sqlite3_busy_timeout(db_, 2000);

    std::string verdict;
    // The check runs before the schema is created or the journal mode changed, so a damaged file
    // is found before either writes to it. Its argument limits the report to one problem.
    if (const int checkRc = queryFirst(db_, "PRAGMA quick_check(1)", &verdict); checkRc != SQLITE_OK) {
        problem = isCorruption(checkRc)
                      ? Problem{true, std::string("is not a readable database (") + sqlite3_errmsg(db_) + ")"}
                      : Problem{false, std::string("could not be read: ") + sqlite3_errmsg(db_)};
        close();
        return false;
    }
    if (verdict != "ok") {
        problem = {true, "failed its integrity check (" + verdict + ")"};
        close();
        return false;
    }
    if (!checkSchema(problem)) {
        close();
        return false;
    }
    std::string mode;
    if (queryFirst(db_, "PRAGMA journal_mode = WAL", &mode) != SQLITE_OK)
        log_.write("settings: " + path + " could not switch to write-ahead logging: " + sqlite3_errmsg(db_));
    else if (mode != "wal")
        log_.write("settings: " + path + " stays in " + mode + " journal mode");
    // A win that has been stored must still be there after a power cut.
    sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (sqlite3_db_readonly(db_, "main") == 1)
        log_.write("settings: " + path + " is read-only; changes will not be saved");
    // The statements name the settings table, so they can only be prepared after `checkSchema` has
    // found or created it.
    if (!prepare(problem)) {
        close();
        return false;
    }
    // The location and the persistent mark are set only after every step has succeeded.
    location_ = path;
    persistent_ = true;
    return true;
}

bool SettingsStore::checkSchema(Problem& problem) {
    sqlite3_int64 found = 0, objects = 0;
    int rc = queryFirst(db_, "PRAGMA user_version", nullptr, &found);
    if (rc == SQLITE_OK) rc = queryFirst(db_, "SELECT count(*) FROM sqlite_master", nullptr, &objects);
    if (rc != SQLITE_OK) {
        problem = {isCorruption(rc), std::string("could not read its schema: ") + sqlite3_errmsg(db_)};
        return false;
    }
    // Version 0 with no objects at all means a brand-new database. Version 0 with tables belongs
    // to something else and is turned away further down.
    if (found == 0 && objects == 0) {
        if (sqlite3_exec(db_, createSchemaSql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        // The message is copied before the rollback, which would replace it. The rollback is
        // needed because a script that fails after its BEGIN leaves the transaction open; if BEGIN
        // itself failed, it has nothing to undo and its error is ignored.
        problem = {false, std::string("could not create the settings table: ") + sqlite3_errmsg(db_)};
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    if (found != schemaVersion) {
        // Marking the version as corrupt makes `open` move the file aside, so a store with version
        // 2, say, is kept whole under another name and a fresh one is started.
        problem = {true, found == 0 ? "holds tables of some other program (no schema version)"
                                    : "has schema version " + std::to_string(found) + ", this game knows " +
                                          std::to_string(schemaVersion)};
        return false;
    }
    Query columns(db_, "SELECT name, pk FROM pragma_table_info('settings') ORDER BY cid");
    std::string shape;
    // Each column adds its name, its place in the primary key and a space, in table order. An
    // extra, missing or reordered column therefore changes the string. Types and CHECK clauses are
    // not compared, which is why the typed reads test each value themselves.
    while (columns.step() == SQLITE_ROW)
        shape += columns.text(0) + ":" + std::to_string(columns.integer(1)) + " ";
    // The final code is tested too, so a listing cut short by an error is not accepted.
    if (columns.rc() != SQLITE_DONE || shape != "key:1 kind:0 value:0 ") {
        problem = {true, "has no settings table of the expected shape"};
        return false;
    }
    return true;
}

bool SettingsStore::prepare(Problem& problem) {
    for (auto [sql, statement] :
         {std::pair{selectSql, &select_}, {upsertSql, &upsert_}, {deleteSql, &delete_}}) {
        // The persistent flag tells SQLite that the statement will be kept for a long time. If one
        // fails, those already prepared are finalized by the caller's `close`.
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) != SQLITE_OK) {
            problem = {false, std::string("could not prepare its statements: ") + sqlite3_errmsg(db_)};
            return false;
        }
    }
    return true;
}

void SettingsStore::openInMemory() {
    close();
    location_ = memoryPath;
    persistent_ = false;
    Problem problem;
    // A new in-memory database is empty, so `checkSchema` creates the same table as in a file, and
    // reads and writes need no separate path.
    if (sqlite3_open_v2(memoryPath, &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
        checkSchema(problem) && prepare(problem))
        return;
    // Only an exhausted machine gets here; reads then give the defaults and writes report failure.
    log_.write(
        "settings: cannot even keep settings in memory (" +
        (problem.reason.empty() ? std::string(db_ ? sqlite3_errmsg(db_) : "out of memory") : problem.reason) +
        ")");
    close();
}

void SettingsStore::close() {
    // Statements are finalized before their connection is closed. Finalizing or closing null does
    // nothing and the pointers are cleared, so calling this twice, or after a partial opening, is
    // allowed.
    for (sqlite3_stmt** statement : {&select_, &upsert_, &delete_}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool SettingsStore::moveAside(const std::string& path, std::string& movedTo, std::string& error) {
    // A name is free only if its companion names are free as well; otherwise an old log could end
    // up beside the moved file. With `.corrupt-1` and `.corrupt-2-wal` present, number 3 is
    // chosen.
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
    // The main file goes first, so if this rename fails everything is still in its old place.
    fs::rename(path, movedTo, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    for (const char* suffix : companionSuffixes) {
        if (!exists(path + suffix)) continue;
        fs::rename(path + suffix, movedTo + suffix, ec);
        // A companion left behind counts as failure even though the main file has moved. `open`
        // then works in memory and creates no new file next to the old companion.
        if (ec) {
            error = "moved the file to " + movedTo + " but not its " + suffix + " file: " + ec.message();
            return false;
        }
    }
    return true;
}

SettingsStore::Row SettingsStore::readRow(std::string_view key) {
    Row row;
    // A null statement means that the store is not open. The key is reported as unusable, not
    // absent, so callers do not try to write a default.
    if (!select_ || !bindText(select_, 1, key)) {
        logError("read", key);
        row.status = LookupStatus::Unusable;
        return row;
    }
    const int rc = sqlite3_step(select_);
    if (rc == SQLITE_ROW) {
        row.status = LookupStatus::Found;
        // A table made by hand may lack the NOT NULL on the kind.
        if (const auto* kind = sqlite3_column_text(select_, 0))
            row.kind = reinterpret_cast<const char*>(kind);
        // The type is read before the conversions below, because SQLite leaves it undefined once a
        // value has been converted.
        row.type = sqlite3_column_type(select_, 1);
        row.integer = sqlite3_column_int64(select_, 1);
        row.real = sqlite3_column_double(select_, 1);
        if (row.type == SQLITE_TEXT) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(select_, 1));
            if (p) row.text.assign(p, size_t(sqlite3_column_bytes(select_, 1)));
        }
    } else if (rc != SQLITE_DONE) {
        logError("read", key);
        row.status = LookupStatus::Unusable;
    }
    // The reset ends the read, which would otherwise hold its snapshot open, and readies the
    // statement for the next key.
    sqlite3_reset(select_);
    return row;
}

bool SettingsStore::has(std::string_view key) {
    // A key whose read failed also counts as present.
    return readRow(key).status != LookupStatus::Absent;
}

Lookup<int32_t> SettingsStore::findInt(std::string_view key) {
    const Row row = readRow(key);
    if (row.status != LookupStatus::Found) return {row.status};
    // The stored type decides, not the kind column. A real such as 3.0 is not accepted as an
    // integer, and neither is 2147483648, one above the largest 32-bit value.
    if (row.type == SQLITE_INTEGER && row.integer >= INT32_MIN && row.integer <= INT32_MAX)
        return {LookupStatus::Found, int32_t(row.integer)};
    reportUnusable(key, row.type == SQLITE_INTEGER
                            ? "holds an integer beyond 32 bits"
                            : "holds a value of kind '" + row.kind + "', not an integer");
    return {LookupStatus::Unusable};
}

Lookup<float> SettingsStore::findDecimal(std::string_view key) {
    const Row row = readRow(key);
    if (row.status != LookupStatus::Found) return {row.status};
    // Whole numbers are accepted as decimals, but above 2^24 they may be rounded: 16777217 becomes
    // 16777216.
    if (row.type == SQLITE_INTEGER) return {LookupStatus::Found, float(row.integer)};
    // Infinity has a float counterpart and passes. A finite value such as 1e39 does not fit a
    // float, and converting it would be undefined behaviour.
    if (row.type == SQLITE_FLOAT && (std::isinf(row.real) || std::fabs(row.real) <= double(FLT_MAX)))
        return {LookupStatus::Found, float(row.real)};
    reportUnusable(key, row.type == SQLITE_FLOAT ? "holds a decimal beyond 32-bit range"
                                                 : "holds a value of kind '" + row.kind + "', not a decimal");
    return {LookupStatus::Unusable};
}

Lookup<std::string> SettingsStore::findText(std::string_view key) {
    Row row = readRow(key);
    if (row.status != LookupStatus::Found) return {row.status};
    if (row.type == SQLITE_TEXT) return {LookupStatus::Found, std::move(row.text)};
    reportUnusable(key, "holds a value of kind '" + row.kind + "', not a text");
    return {LookupStatus::Unusable};
}

sqlite3_stmt* SettingsStore::startUpsert(std::string_view key, const char* kind) {
    // The key and kind are bound here, and the caller binds parameter 3. On null the callers' `&&`
    // chains stop and return false without running anything.
    if (upsert_ && bindText(upsert_, 1, key) && bindText(upsert_, 2, kind)) return upsert_;
    logError("write", key);
    return nullptr;
}

bool SettingsStore::finishWrite(std::string_view key, sqlite3_stmt* statement, std::string_view what) {
    // Outside an explicit transaction each statement commits on its own.
    const int rc = sqlite3_step(statement);
    // The error is logged before the reset, while the connection's message still belongs to this
    // step.
    if (rc != SQLITE_DONE) logError(what, key);
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE) return false;
    // A successful write or removal clears the key's mark, so if it becomes unusable again later,
    // that is logged again.
    if (auto it = reported_.find(key); it != reported_.end()) reported_.erase(it);
    return true;
}

bool SettingsStore::setInt(std::string_view key, int32_t value) {
    sqlite3_stmt* statement = startUpsert(key, "int");
    return statement && sqlite3_bind_int(statement, 3, value) == SQLITE_OK &&
           finishWrite(key, statement, "write");
}

bool SettingsStore::setDecimal(std::string_view key, float value) {
    // SQLite stores a NaN as NULL, which the table refuses.
    if (std::isnan(value)) {
        log_.write("settings: not storing \"" + std::string(key) + "\": the value is not a number");
        return false;
    }
    sqlite3_stmt* statement = startUpsert(key, "real");
    // Every float fits a double exactly, so the value reads back unchanged.
    return statement && sqlite3_bind_double(statement, 3, double(value)) == SQLITE_OK &&
           finishWrite(key, statement, "write");
}

bool SettingsStore::setText(std::string_view key, std::string_view value) {
    sqlite3_stmt* statement = startUpsert(key, "text");
    return statement && bindText(statement, 3, value) && finishWrite(key, statement, "write");
}

bool SettingsStore::remove(std::string_view key) {
    if (!delete_ || !bindText(delete_, 1, key)) {
        logError("remove", key);
        return false;
    }
    // Deleting an absent key also finishes with SQLITE_DONE, so it returns true.
    return finishWrite(key, delete_, "remove");
}

void SettingsStore::reportUnusable(std::string_view key, std::string_view why) {
    // Settings may be read often, so each key is logged once until a write clears its mark.
    if (reported_.find(key) != reported_.end()) return;
    reported_.emplace(key);
    log_.write("settings: \"" + std::string(key) + "\" in " + location_ + " " + std::string(why) +
               "; the game uses its default and leaves the stored value in place");
}

void SettingsStore::logError(std::string_view what, std::string_view key) {
    log_.write("settings: could not " + std::string(what) + " \"" + std::string(key) + "\" in " + location_ +
               ": " + (db_ ? sqlite3_errmsg(db_) : "the store is not open"));
}

} // namespace quarro
