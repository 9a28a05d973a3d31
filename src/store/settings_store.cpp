// The settings store on SQLite: its table, and typed reads and writes of its keyed values.
#include "store/settings_store.h"

#include "engine/log.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <sqlite3.h>
#include <system_error>

namespace quarro {

namespace {

static_assert(SettingsStore::schemaVersion == 1, "the schema below is version 1");

// The CHECK keeps every row's value of the kind it claims, so hand edits with the sqlite3 shell cannot
// store an integer that does not fit 32 bits or a text under an integer kind.
constexpr const char* createSchemaSql = R"(
CREATE TABLE settings(
    key   TEXT NOT NULL PRIMARY KEY,
    kind  TEXT NOT NULL CHECK (kind IN ('int', 'real', 'text')),
    value NOT NULL CHECK (
        (kind = 'int'  AND typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647) OR
        (kind = 'real' AND typeof(value) = 'real') OR
        (kind = 'text' AND typeof(value) = 'text'))
);
PRAGMA user_version = 1;
)";

constexpr const char* selectSql = "SELECT kind, value FROM settings WHERE key = ?1";
constexpr const char* upsertSql =
    "INSERT INTO settings(key, kind, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* deleteSql = "DELETE FROM settings WHERE key = ?1";
// The comparison and the write are one statement, so no other process can write in between. A stored
// value that is not a usable integer is replaced.
constexpr const char* raiseSql =
    "INSERT INTO settings(key, kind, value) VALUES (?1, 'int', ?2) "
    "ON CONFLICT(key) DO UPDATE SET kind = 'int', value = CASE WHEN settings.kind = 'int' AND "
    "typeof(settings.value) = 'integer' AND settings.value BETWEEN -2147483648 AND 2147483647 AND "
    "settings.value > excluded.value THEN min(settings.value, ?3) ELSE excluded.value END "
    "RETURNING value";

// Kept prepared from the start: a file they cannot be prepared on is not used.
constexpr const char* statementsSql[] = {selectSql, upsertSql, deleteSql, raiseSql};

bool isBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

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
    .whileHeld = "the game starts without it, its changes wait and are stored once the file is free",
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

SettingsStore::SettingsStore(std::string path, Log& log)
    : log_(log), file_(path, settingsKind, log), path_(std::move(path)),
      journalPath_(path_ == memoryPath ? std::string() : settingsJournalPathFor(path_)) {
    if (file_.persistent()) reportOpened(false);
    if (journalPath_.empty()) return;
    // The journal's changes are only ever stored into the file: a store that gave up on it leaves the
    // journal for a run that has it.
    if (file_.persistent() || waitingToOpen()) {
        loadJournal();
    } else {
        std::error_code ec;
        if (std::filesystem::exists(journalPath_, ec))
            log_.write("settings: the changes in " + journalPath_ + " wait for a run that can open " + path_);
    }
}

SettingsStore::~SettingsStore() {
    if (waiting_.empty()) return;
    // Closing is no frame: the writes that still wait may wait a little longer for the database.
    if (waitingToOpen() && file_.openHeldFile(closingBusyWaitMs, log_)) reportOpened(true);
    if (file_.persistent()) {
        sqlite3_busy_timeout(file_.db(), closingBusyWaitMs);
        retryWaiting();
        if (waiting_.empty()) return;
    }
    if (!journalPath_.empty() && (file_.persistent() || waitingToOpen())) {
        keepInJournal();
        return;
    }
    for (const Write& w : waiting_)
        log_.write("settings: could not store " + quotedForLog(w.key) + " in " + path_ + ": the database stayed busy");
}

void SettingsStore::reportOpened(bool wasHeld) {
    ++changes_;
    if (wasHeld) log_.write("settings: " + path_ + " is free now; the changes of this run are stored in it");
    if (!file_.journalProblem().empty()) log_.write("settings: " + path_ + " " + file_.journalProblem());
    if (sqlite3_db_readonly(file_.db(), "main") == 1)
        log_.write("settings: " + path_ + " is read-only; changes will not be saved");
}

void SettingsStore::loadJournal() {
    std::vector<Write> writes;
    std::string error;
    switch (loadSettingsJournal(journalPath_, writes, error)) {
    case JournalLoad::Absent: return;
    case JournalLoad::Refused: {
        // Nothing of a journal that is not whole is stored: half of it could undo a later change.
        std::string movedTo, moveError;
        if (moveSettingsJournalAside(journalPath_, movedTo, moveError))
            log_.write("settings: " + journalPath_ + " " + error + "; none of its changes are stored, and it was moved to " +
                       movedTo);
        else
            log_.write("settings: " + journalPath_ + " " + error +
                       "; none of its changes are stored, and it could not be moved aside (" + moveError + ")");
        return;
    }
    case JournalLoad::Loaded: break;
    }
    log_.write("settings: storing " + std::to_string(writes.size()) + " changes that waited in " + journalPath_ +
               " since the game last closed");
    // Nothing has been written yet, so the journal's changes come first, in their order.
    for (Write& w : writes)
        waiting_.push_back(std::move(w));
    fromJournal_ = waiting_.size();
    if (fromJournal_ == 0) dropJournal();
    retryWaiting();
}

void SettingsStore::dropJournal() {
    // Only what went into the file is done with; a store in memory would lose it.
    if (!file_.persistent()) return;
    std::error_code ec;
    std::filesystem::remove(journalPath_, ec);
    if (ec)
        log_.write("settings: could not remove " + journalPath_ + " (" + ec.message() +
                   "); its changes are stored, and the next start stores them again");
}

void SettingsStore::keepInJournal() {
    std::string error;
    if (writeSettingsJournal(journalPath_, waiting_, error)) {
        log_.write("settings: " + path_ + " stayed busy while the game closed; " + std::to_string(waiting_.size()) +
                   " changes wait in " + journalPath_ + " and are stored at the next start");
        return;
    }
    log_.write("settings: could not keep the waiting changes in " + journalPath_ + ": " + error);
    for (const Write& w : waiting_)
        log_.write("settings: could not store " + quotedForLog(w.key) + " in " + path_ + ": the database stayed busy");
}

SettingsStore::Row SettingsStore::readRow(std::string_view key) {
    // Writes that wait for the database are what the game wrote last: reads see them. The newest plain
    // write (or else the file) is the base, and the raises after it apply in turn.
    auto base = waiting_.rend();
    std::vector<Raise> raises;
    for (auto it = waiting_.rbegin(); it != waiting_.rend(); ++it) {
        if (it->key != key) continue;
        if (const auto* raise = std::get_if<Raise>(&it->change)) {
            raises.push_back(*raise);
            continue;
        }
        base = it;
        break;
    }
    Row row = base != waiting_.rend() ? waitingRow(base->change) : storedRow(key);
    for (auto raise = raises.rbegin(); raise != raises.rend(); ++raise) {
        const bool storedLarger = row.status == LookupStatus::Found && row.type == SQLITE_INTEGER &&
                                  row.kind == "int" && row.integer > raise->value && row.integer <= INT32_MAX;
        const int64_t now = storedLarger ? std::min<int64_t>(row.integer, raise->ceiling) : raise->value;
        row = {LookupStatus::Found, "int", SQLITE_INTEGER, now, 0, {}};
    }
    return row;
}

SettingsStore::Row SettingsStore::waitingRow(const Change& change) {
    if (const auto* n = std::get_if<int32_t>(&change)) return {LookupStatus::Found, "int", SQLITE_INTEGER, *n, 0, {}};
    if (const auto* d = std::get_if<float>(&change)) return {LookupStatus::Found, "real", SQLITE_FLOAT, 0, *d, {}};
    if (const auto* t = std::get_if<std::string>(&change)) return {LookupStatus::Found, "text", SQLITE_TEXT, 0, 0, *t};
    return {}; // removed
}

SettingsStore::Row SettingsStore::storedRow(std::string_view key) {
    Row row;
    // What the held file holds is not known yet: a key not written in this run reads as its default, but
    // is not there to be written with it.
    if (waitingToOpen()) {
        row.status = LookupStatus::Unusable;
        return row;
    }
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
        if (!isBusy(rc)) logError("read", key);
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

SettingsStore::Outcome SettingsStore::apply(const Write& w, int32_t* raised) {
    ++changes_;
    if (waitingToOpen()) return Outcome::Busy;
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(w.change)) {
        SqliteStatement remove(file_.statement(deleteSql));
        rc = remove.text(1, w.key).step();
    } else if (const auto* raise = std::get_if<Raise>(&w.change)) {
        SqliteStatement upsert(file_.statement(raiseSql));
        rc = upsert.text(1, w.key).integer(2, raise->value).integer(3, raise->ceiling).step();
        if (rc == SQLITE_ROW) {
            if (raised) *raised = int32_t(upsert.columnInteger(0));
            rc = upsert.step();
        }
    } else {
        SqliteStatement upsert(file_.statement(upsertSql));
        upsert.text(1, w.key);
        if (const auto* n = std::get_if<int32_t>(&w.change))
            upsert.text(2, "int").integer(3, *n);
        else if (const auto* d = std::get_if<float>(&w.change))
            upsert.text(2, "real").real(3, double(*d));
        else
            upsert.text(2, "text").text(3, std::get<std::string>(w.change));
        // Outside an explicit transaction each statement commits on its own.
        rc = upsert.step();
    }
    if (rc == SQLITE_DONE) {
        if (auto it = reported_.find(w.key); it != reported_.end()) reported_.erase(it);
        return Outcome::Done;
    }
    if (isBusy(rc)) return Outcome::Busy;
    logError(std::holds_alternative<std::monostate>(w.change) ? "remove" : "write", w.key);
    return Outcome::Failed;
}

void SettingsStore::retryWaiting() {
    if (waitingToOpen()) {
        // Not waiting at all: the next frame tries again anyway.
        if (file_.openHeldFile(0, log_))
            reportOpened(true);
        else if (waitingToOpen())
            return;
        // Else the file turned out unusable (logged) and the run goes on in memory.
    }
    while (!waiting_.empty()) {
        // A write that fails for good (not busy) was logged and is not tried again.
        if (apply(waiting_.front()) == Outcome::Busy) {
            reportBusy();
            return;
        }
        waiting_.pop_front();
        if (fromJournal_ > 0 && --fromJournal_ == 0) dropJournal();
    }
    if (reportedBusy_) log_.write("settings: " + location() + " is free again; the waiting changes are stored");
    reportedBusy_ = false;
}

void SettingsStore::reportBusy() {
    // A held file was reported as the store opened.
    if (reportedBusy_ || waitingToOpen()) return;
    log_.write("settings: " + location() +
               " is busy (another program is writing to it); changes wait and are stored once it is free");
    reportedBusy_ = true;
}

bool SettingsStore::write(Write w) {
    ++changes_;
    // Later writes go after the waiting ones, so the file sees them in the order the game made them; the
    // waiting ones are tried once a frame (`retryWaiting`), so a frame with many writes waits only once.
    if (waiting_.empty()) {
        const Outcome outcome = apply(w);
        if (outcome != Outcome::Busy) return outcome == Outcome::Done;
    }
    reportBusy();
    waiting_.push_back(std::move(w));
    return true;
}

bool SettingsStore::setInt(std::string_view key, int32_t value) {
    return write({std::string(key), value});
}

bool SettingsStore::setDecimal(std::string_view key, float value) {
    // SQLite stores a NaN as NULL, which the table refuses.
    if (std::isnan(value)) {
        log_.write("settings: not storing " + quotedForLog(key) + ": the value is not a number");
        return false;
    }
    return write({std::string(key), value});
}

bool SettingsStore::setText(std::string_view key, std::string_view value) {
    return write({std::string(key), std::string(value)});
}

bool SettingsStore::remove(std::string_view key) {
    return write({std::string(key), std::monostate{}});
}

int32_t SettingsStore::raiseInt(std::string_view key, int32_t value, int32_t ceiling) {
    const Raise raise{value, std::max(value, ceiling)};
    if (waiting_.empty()) {
        int32_t stored = value;
        const Outcome outcome = apply({std::string(key), raise}, &stored);
        if (outcome == Outcome::Done) return stored;
        if (outcome == Outcome::Failed) return value;
    }
    write({std::string(key), raise});
    const Lookup<int32_t> now = findInt(key);
    return now.status == LookupStatus::Found ? now.value : value;
}

void SettingsStore::reportUnusable(std::string_view key, std::string_view why) {
    if (reported_.find(key) != reported_.end()) return;
    reported_.emplace(key);
    log_.write("settings: " + quotedForLog(key) + " in " + location() + " " + std::string(why) +
               "; the game uses its default and leaves the stored value in place");
}

void SettingsStore::logError(std::string_view what, std::string_view key) {
    log_.write("settings: could not " + std::string(what) + " " + quotedForLog(key) + " in " + location() +
               ": " + file_.errorMessage("the store is not open"));
}

} // namespace quarro
