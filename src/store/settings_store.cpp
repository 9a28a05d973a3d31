// The settings store on SQLite: its table, and typed reads and writes of its keyed values.
#include "store/settings_store.h"

#include "engine/log.h"

#include <cfloat>
#include <cmath>
#include <sqlite3.h>

namespace quarro {

namespace {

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

constexpr const char* selectSql = "SELECT kind, value FROM settings WHERE key = ?1";
constexpr const char* upsertSql =
    "INSERT INTO settings(key, kind, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* deleteSql = "DELETE FROM settings WHERE key = ?1";

// Kept prepared from the start: a file they cannot be prepared on is not used.
constexpr const char* statementsSql[] = {selectSql, upsertSql, deleteSql};

bool settingsTableMatches(sqlite3* db, SqliteProblem& problem) {
    SqliteStatement columns(db, "SELECT name, pk FROM pragma_table_info('settings') ORDER BY cid");
    std::string shape;
    int rc = columns.step();
    for (; rc == SQLITE_ROW; rc = columns.step())
        shape += columns.columnText(0) + ":" + std::to_string(columns.columnInteger(1)) + " ";
    if (rc == SQLITE_DONE && shape == "key:1 kind:0 value:0 ") return true;
    problem = {true, "has no settings table of the expected shape"};
    return false;
}

constexpr SqliteStoreKind settingsKind{
    .logPrefix = "settings",
    .contents = "settings",
    .freshStart = "started a fresh store with default settings",
    .keptInMemory = "settings are kept in memory for this run and will not be saved",
    .schemaVersion = SettingsStore::schemaVersion,
    .createSql = createSchemaSql,
    .createdWhat = "the settings table",
    .tablesMatch = settingsTableMatches,
    .preparedAtOpen = statementsSql,
};

} // namespace

struct SettingsStore::Row {
    LookupStatus status = LookupStatus::Absent;
    std::string kind;
    int type = SQLITE_NULL;
    sqlite3_int64 integer = 0;
    double real = 0;
    std::string text;
};

SettingsStore::SettingsStore(std::string path, Log& log) : log_(log), file_(path, settingsKind, log) {
    if (!file_.persistent()) return;
    if (!file_.journalProblem().empty()) log_.write("settings: " + path + " " + file_.journalProblem());
    if (sqlite3_db_readonly(file_.db(), "main") == 1)
        log_.write("settings: " + path + " is read-only; changes will not be saved");
}

SettingsStore::~SettingsStore() = default;

SettingsStore::Row SettingsStore::readRow(std::string_view key) {
    Row row;
    SqliteStatement select(file_.statement(selectSql));
    const int rc = select.text(1, key).step();
    if (rc == SQLITE_ROW) {
        row.status = LookupStatus::Found;
        // A table made by hand may lack the NOT NULL on the kind.
        row.kind = select.columnText(0);
        row.type = select.columnType(1);
        row.integer = select.columnInteger(1);
        row.real = select.columnReal(1);
        if (row.type == SQLITE_TEXT) row.text = select.columnText(1);
    } else if (rc != SQLITE_DONE) {
        logError("read", key);
        row.status = LookupStatus::Unusable;
    }
    return row;
}

bool SettingsStore::has(std::string_view key) {
    return readRow(key).status != LookupStatus::Absent;
}

Lookup<int32_t> SettingsStore::findInt(std::string_view key) {
    const Row row = readRow(key);
    if (row.status != LookupStatus::Found) return {row.status};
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
    if (row.type == SQLITE_INTEGER) return {LookupStatus::Found, float(row.integer)};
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

bool SettingsStore::finishWrite(std::string_view key, SqliteStatement& statement, std::string_view what) {
    // Outside an explicit transaction each statement commits on its own.
    if (statement.step() != SQLITE_DONE) {
        logError(what, key);
        return false;
    }
    if (auto it = reported_.find(key); it != reported_.end()) reported_.erase(it);
    return true;
}

bool SettingsStore::setInt(std::string_view key, int32_t value) {
    SqliteStatement upsert(file_.statement(upsertSql));
    return finishWrite(key, upsert.text(1, key).text(2, "int").integer(3, value), "write");
}

bool SettingsStore::setDecimal(std::string_view key, float value) {
    // SQLite stores a NaN as NULL, which the table refuses.
    if (std::isnan(value)) {
        log_.write("settings: not storing \"" + std::string(key) + "\": the value is not a number");
        return false;
    }
    SqliteStatement upsert(file_.statement(upsertSql));
    return finishWrite(key, upsert.text(1, key).text(2, "real").real(3, double(value)), "write");
}

bool SettingsStore::setText(std::string_view key, std::string_view value) {
    SqliteStatement upsert(file_.statement(upsertSql));
    return finishWrite(key, upsert.text(1, key).text(2, "text").text(3, value), "write");
}

bool SettingsStore::remove(std::string_view key) {
    SqliteStatement remove(file_.statement(deleteSql));
    return finishWrite(key, remove.text(1, key), "remove");
}

void SettingsStore::reportUnusable(std::string_view key, std::string_view why) {
    if (reported_.find(key) != reported_.end()) return;
    reported_.emplace(key);
    log_.write("settings: \"" + std::string(key) + "\" in " + location() + " " + std::string(why) +
               "; the game uses its default and leaves the stored value in place");
}

void SettingsStore::logError(std::string_view what, std::string_view key) {
    log_.write("settings: could not " + std::string(what) + " \"" + std::string(key) + "\" in " + location() +
               ": " + file_.errorMessage("the store is not open"));
}

} // namespace quarro
