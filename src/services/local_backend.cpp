// The embedded backend on SQLite: opening and recovery, accounts, coin events, packages and the outbox.
#include "services/local_backend.h"

#include "engine/json.h"
#include "engine/log.h"
#include "services/json_text.h"

#include <climits>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <set>
#include <sqlite3.h>
#include <system_error>

namespace quarro {

namespace fs = std::filesystem;

namespace {

static_assert(LocalBackend::schemaVersion == 1, "the schema below is version 1");

// The balance CHECK is the last guard of the rule that coins never go below zero.
constexpr const char* createSchemaSql = R"(
BEGIN IMMEDIATE;
CREATE TABLE device(
    id        INTEGER PRIMARY KEY CHECK (id = 1),
    device_id TEXT NOT NULL
);
CREATE TABLE account(
    device_id TEXT NOT NULL PRIMARY KEY,
    user_id   TEXT NOT NULL UNIQUE,
    hintcoin  INTEGER NOT NULL CHECK (typeof(hintcoin) = 'integer' AND hintcoin BETWEEN 0 AND 2147483647)
);
CREATE TABLE applied_request(
    request_id TEXT NOT NULL PRIMARY KEY,
    errors     TEXT NOT NULL
);
CREATE TABLE event_log(
    id         INTEGER PRIMARY KEY,
    device_id  TEXT NOT NULL,
    event_key  TEXT NOT NULL,
    attributes TEXT NOT NULL,
    request_id TEXT
);
CREATE TABLE achievement(
    device_id TEXT NOT NULL,
    name      TEXT NOT NULL,
    PRIMARY KEY (device_id, name)
);
CREATE TABLE outbox(
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    request_id TEXT NOT NULL UNIQUE,
    event_key  TEXT NOT NULL,
    attributes TEXT NOT NULL
);
PRAGMA user_version = 1;
COMMIT;
)";

// Each table with its columns in order, as the schema above makes them.
constexpr std::pair<const char*, const char*> tableShapes[] = {
    {"device", "id device_id"},
    {"account", "device_id user_id hintcoin"},
    {"applied_request", "request_id errors"},
    {"event_log", "id device_id event_key attributes request_id"},
    {"achievement", "device_id name"},
    {"outbox", "id request_id event_key attributes"},
};

constexpr const char* selectDeviceSql = "SELECT device_id FROM device WHERE id = 1";
constexpr const char* insertDeviceSql = "INSERT INTO device(id, device_id) VALUES (1, ?1)";
constexpr const char* selectBalanceSql = "SELECT hintcoin, user_id FROM account WHERE device_id = ?1";
constexpr const char* insertAccountSql =
    "INSERT INTO account(device_id, user_id, hintcoin) VALUES (?1, ?2, ?3) ON CONFLICT(device_id) DO NOTHING";
constexpr const char* updateBalanceSql = "UPDATE account SET hintcoin = ?2 WHERE device_id = ?1";
constexpr const char* selectAppliedSql = "SELECT errors FROM applied_request WHERE request_id = ?1";
constexpr const char* insertAppliedSql = "INSERT INTO applied_request(request_id, errors) VALUES (?1, ?2)";
constexpr const char* insertEventSql =
    "INSERT INTO event_log(device_id, event_key, attributes, request_id) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* insertAchievementSql =
    "INSERT INTO achievement(device_id, name) VALUES (?1, ?2) ON CONFLICT DO NOTHING";
constexpr const char* insertOutboxSql =
    "INSERT INTO outbox(request_id, event_key, attributes) VALUES (?1, ?2, ?3)";
constexpr const char* selectOutboxSql =
    "SELECT id, request_id, event_key, attributes FROM outbox ORDER BY id";
constexpr const char* deleteOutboxSql = "DELETE FROM outbox WHERE id = ?1";

constexpr const char* companionSuffixes[] = {"-wal", "-shm", "-journal"};

bool isCorruption(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::uintmax_t sizeOf(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

// Looked at before SQLite opens the file, so a file that is no database is moved aside as it was found.
std::string headerProblem(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {};
    if (sizeOf(path) == 0)
        return sizeOf(path + "-wal") > 0 ? "is empty but has a write-ahead log beside it" : std::string();
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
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
    return ec ? ec != std::errc::no_such_file_or_directory : fs::exists(status);
}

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

std::string attributesText(const std::map<std::string, EventAttribute>& attributes) {
    JsonObjectWriter w;
    for (const auto& [key, value] : attributes) {
        if (const auto* n = std::get_if<int64_t>(&value))
            w.integer(key, *n);
        else
            w.text(key, std::get<std::string>(value));
    }
    return w.str();
}

std::optional<std::map<std::string, EventAttribute>> attributesFrom(std::string_view text) {
    json::Result parsed = json::parse(text);
    if (!parsed.ok() || parsed.value->type() != json::Type::Object) return std::nullopt;
    std::map<std::string, EventAttribute> out;
    for (const auto& m : parsed.value->asObject()) {
        if (m.value.type() == json::Type::String)
            out[m.key] = m.value.asString();
        else if (m.value.type() == json::Type::Number && m.value.asNumber().integral &&
                 m.value.asNumber().fitsInt64)
            out[m.key] = m.value.asNumber().integer;
        else
            return std::nullopt;
    }
    return out;
}

BackendErrors errorsFrom(std::string_view text) {
    BackendErrors out;
    json::Result parsed = json::parse(text);
    if (!parsed.ok()) return out;
    for (const auto& m : parsed.value->asObject())
        out[m.key] = m.value.asString();
    return out;
}

std::optional<int64_t> integerAttribute(const LogEventRequest& request, const std::string& name) {
    auto it = request.attributes.find(name);
    if (it == request.attributes.end()) return std::nullopt;
    if (const auto* n = std::get_if<int64_t>(&it->second)) return *n;
    return std::nullopt;
}

std::optional<std::string> textAttribute(const LogEventRequest& request, const std::string& name) {
    auto it = request.attributes.find(name);
    if (it == request.attributes.end()) return std::nullopt;
    if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::nullopt;
}

} // namespace

std::string makeRandomId() {
    std::random_device device;
    std::string id;
    constexpr char digits[] = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        const unsigned word = device() & 0xffffu;
        for (int shift = 12; shift >= 0; shift -= 4)
            id += digits[(word >> shift) & 0xfu];
    }
    return id;
}

// A cached statement bound for one use; it is reset when this goes out of scope, so no read stays open.
class LocalBackend::Statement {
  public:
    explicit Statement(sqlite3_stmt* s) : s_(s) {}
    ~Statement() {
        if (s_) {
            sqlite3_reset(s_);
            sqlite3_clear_bindings(s_);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return s_ != nullptr && ok_; }
    Statement& text(int index, std::string_view value) {
        if (!s_ || value.size() > size_t(INT_MAX))
            ok_ = false;
        else
            ok_ = ok_ && sqlite3_bind_text(s_, index, value.data() ? value.data() : "", int(value.size()),
                                           SQLITE_TRANSIENT) == SQLITE_OK;
        return *this;
    }
    Statement& integer(int index, int64_t value) {
        ok_ = ok_ && s_ && sqlite3_bind_int64(s_, index, value) == SQLITE_OK;
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or the error; a failed bind reads as SQLITE_MISUSE.
    int step() { return ok() ? sqlite3_step(s_) : SQLITE_MISUSE; }
    int64_t columnInteger(int column) const { return sqlite3_column_int64(s_, column); }
    std::string columnText(int column) const {
        const auto* p = sqlite3_column_text(s_, column);
        return p ? std::string(reinterpret_cast<const char*>(p), size_t(sqlite3_column_bytes(s_, column)))
                 : std::string();
    }

  private:
    sqlite3_stmt* s_;
    bool ok_ = true;
};

LocalBackend::LocalBackend(LocalBackendConfig config, Log& log) : config_(std::move(config)), log_(log) {
    open(config_.databasePath);
    loadDeviceId();
    loadPackages(config_.packagesFile);
}

LocalBackend::~LocalBackend() {
    close();
}

// ---- Opening ----

void LocalBackend::open(const std::string& path) {
    if (path == memoryPath) {
        openInMemory();
        return;
    }
    Problem problem;
    if (tryOpen(path, problem)) return;
    if (problem.corrupt) {
        std::string movedTo, error;
        if (!moveAside(path, movedTo, error)) {
            log_.write("backend: " + path + " " + problem.reason + ", and it could not be moved aside (" +
                       error + "); the coin account is kept in memory for this run and will not be saved");
            openInMemory();
            return;
        }
        log_.write("backend: " + path + " " + problem.reason + "; moved it to " + movedTo +
                   " and started a fresh backend file");
        if (tryOpen(path, problem)) return;
    }
    log_.write("backend: cannot use " + path + " (" + problem.reason +
               "); the coin account is kept in memory for this run and will not be saved");
    openInMemory();
}

bool LocalBackend::tryOpen(const std::string& path, Problem& problem) {
    close();
    problem = {};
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
    sqlite3_busy_timeout(db_, 2000);
    {
        Statement check(statement("PRAGMA quick_check(1)"));
        const int checkRc = check.step();
        if (checkRc != SQLITE_ROW) {
            problem =
                isCorruption(checkRc)
                    ? Problem{true, std::string("is not a readable database (") + sqlite3_errmsg(db_) + ")"}
                    : Problem{false, std::string("could not be read: ") + sqlite3_errmsg(db_)};
        } else if (std::string verdict = check.columnText(0); verdict != "ok") {
            problem = {true, "failed its integrity check (" + verdict + ")"};
        }
    }
    if (!problem.reason.empty() || !checkSchema(problem)) {
        close();
        return false;
    }
    sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    // A coin that was paid for must still be there after a power cut.
    sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    location_ = path;
    persistent_ = true;
    return true;
}

bool LocalBackend::checkSchema(Problem& problem) {
    int64_t version = 0, objects = 0;
    {
        Statement v(statement("PRAGMA user_version"));
        Statement o(statement("SELECT count(*) FROM sqlite_master"));
        const int rv = v.step(), ro = o.step();
        if (rv != SQLITE_ROW || ro != SQLITE_ROW) {
            problem = {isCorruption(rv != SQLITE_ROW ? rv : ro),
                       std::string("could not read its schema: ") + sqlite3_errmsg(db_)};
            return false;
        }
        version = v.columnInteger(0);
        objects = o.columnInteger(0);
    }
    if (version == 0 && objects == 0) {
        // The cached statements were prepared against the empty schema.
        for (auto& [sql, s] : statements_)
            sqlite3_finalize(s);
        statements_.clear();
        if (sqlite3_exec(db_, createSchemaSql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        problem = {false, std::string("could not create the backend tables: ") + sqlite3_errmsg(db_)};
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    if (version != schemaVersion) {
        problem = {true, version == 0 ? "holds tables of some other program (no schema version)"
                                      : "has schema version " + std::to_string(version) +
                                            ", this game knows " + std::to_string(schemaVersion)};
        return false;
    }
    for (const auto& [table, columns] : tableShapes) {
        Statement t(statement(
            "SELECT group_concat(name, ' ') FROM (SELECT name FROM pragma_table_info(?1) ORDER BY cid)"));
        if (t.text(1, table).step() != SQLITE_ROW || t.columnText(0) != columns) {
            problem = {true, std::string("has no ") + table + " table of the expected shape"};
            return false;
        }
    }
    return true;
}

void LocalBackend::openInMemory() {
    close();
    location_ = memoryPath;
    persistent_ = false;
    Problem problem;
    if (sqlite3_open_v2(memoryPath, &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
        checkSchema(problem))
        return;
    log_.write(
        "backend: cannot even keep the coin account in memory (" +
        (problem.reason.empty() ? std::string(db_ ? sqlite3_errmsg(db_) : "out of memory") : problem.reason) +
        ")");
    close();
}

void LocalBackend::close() {
    for (auto& [sql, s] : statements_)
        sqlite3_finalize(s);
    statements_.clear();
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

sqlite3_stmt* LocalBackend::statement(const char* sql) {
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

void LocalBackend::loadDeviceId() {
    {
        Statement select(statement(selectDeviceSql));
        if (select.step() == SQLITE_ROW) {
            deviceId_ = select.columnText(0);
            if (!deviceId_.empty()) return;
        }
    }
    deviceId_ = makeRandomId();
    Statement insert(statement(insertDeviceSql));
    if (insert.text(1, deviceId_).step() != SQLITE_DONE)
        log_.write("backend: could not store the device id in " + location_ + ": " +
                   (db_ ? sqlite3_errmsg(db_) : "the backend file is not open") +
                   "; this run uses a device id of its own");
}

void LocalBackend::loadPackages(const fs::path& file) {
    const auto fail = [&](const std::string& reason) {
        packages_.clear();
        packagesError_ = file.string() + ": " + reason;
        log_.write("backend: the coin packages cannot be offered: " + packagesError_);
    };
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("cannot be read");
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    json::Result parsed = json::parse(text);
    if (!parsed.ok()) return fail(parsed.error);
    if (parsed.value->type() != json::Type::Object)
        return fail(std::string("expected an object of packages, found ") +
                    std::string(json::describe(*parsed.value)));
    std::set<std::string> eventNames{kCoinsAddEvent, kErrorLogEvent, kAddAchievementEvent};
    for (const char* member : kPackageMembers) {
        const json::Value* v = parsed.value->find(member);
        if (!v) return fail(std::string(member) + ": missing");
        ProductSource p;
        if (auto error = json::read(*v, p)) return fail(std::string(member) + "." + *error);
        if (v->type() != json::Type::Object) return fail(std::string(member) + ": expected an object");
        if (p.id.empty()) return fail(std::string(member) + ".id: must not be empty");
        if (p.amount <= 0)
            return fail(std::string(member) + ".amount: must be above 0, not " + std::to_string(p.amount));
        if (p.eventName.empty()) return fail(std::string(member) + ".eventName: must not be empty");
        if (!eventNames.insert(p.eventName).second)
            return fail(std::string(member) + ".eventName: \"" + p.eventName +
                        "\" is already another event's key");
        packages_.push_back(std::move(p));
    }
}

// ---- The server side ----

BackendErrors LocalBackend::databaseError(std::string_view what) {
    const std::string reason = db_ ? sqlite3_errmsg(db_) : "the backend file is not open";
    log_.write("backend: could not " + std::string(what) + " in " + location_ + ": " + reason);
    return {{"backend", reason}};
}

std::optional<int64_t> LocalBackend::balanceOf(std::string_view deviceId, bool& failed) {
    Statement select(statement(selectBalanceSql));
    const int rc = select.text(1, deviceId).step();
    failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    if (rc != SQLITE_ROW) return std::nullopt;
    return select.columnInteger(0);
}

BackendAnswer LocalBackend::authenticateDevice(std::string_view deviceId) {
    Statement insert(statement(insertAccountSql));
    if (insert.text(1, deviceId).text(2, makeRandomId()).integer(3, config_.startingCoins).step() !=
        SQLITE_DONE)
        return {databaseError("make the device's account")};
    return {};
}

AccountDetailsAnswer LocalBackend::accountDetails(std::string_view deviceId) {
    AccountDetailsAnswer answer;
    Statement select(statement(selectBalanceSql));
    const int rc = select.text(1, deviceId).step();
    if (rc == SQLITE_DONE) {
        answer.errors[kAuthenticationError] = kNotAuthorized;
    } else if (rc != SQLITE_ROW) {
        answer.errors = databaseError("read the account");
    } else {
        answer.userId = select.columnText(1);
        answer.currencies = std::map<std::string, int64_t>{{kHintcoinCurrency, select.columnInteger(0)}};
    }
    return answer;
}

PropertySetAnswer LocalBackend::propertySet(std::string_view shortCode) {
    PropertySetAnswer answer;
    if (shortCode != kPackagesShortCode) {
        answer.errors["shortCode"] = "UNKNOWN";
    } else if (!packagesError_.empty()) {
        answer.errors[kPackagesShortCode] = packagesError_;
    } else {
        for (size_t i = 0; i < packages_.size(); ++i)
            answer.property[kPackageMembers[i]] = toJsonText(packages_[i]);
    }
    return answer;
}

BackendAnswer LocalBackend::logEvent(std::string_view deviceId, const LogEventRequest& request,
                                     std::string_view requestId,
                                     std::optional<AchievementEarnedMessage>& earned) {
    bool failed = false;
    if (!balanceOf(deviceId, failed)) {
        if (failed) return {databaseError("read the account")};
        return {{{kAuthenticationError, kNotAuthorized}}};
    }
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return {databaseError("start an event")};
    if (!requestId.empty()) {
        Statement applied(statement(selectAppliedSql));
        const int rc = applied.text(1, requestId).step();
        if (rc == SQLITE_ROW) {
            BackendAnswer first{errorsFrom(applied.columnText(0))};
            sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
            return first;
        }
        if (rc != SQLITE_DONE) {
            BackendAnswer answer{databaseError("look up request " + std::string(requestId))};
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return answer;
        }
    }
    BackendAnswer answer = applyEvent(deviceId, request, earned);
    // A failure of the file itself is not the request's answer: nothing is kept, so a resend can succeed.
    if (answer.errors.count("backend")) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        earned.reset();
        return answer;
    }
    bool stored = answer.hasErrors() || recordEvent(deviceId, request, requestId);
    if (stored && !requestId.empty()) {
        Statement insert(statement(insertAppliedSql));
        stored = insert.text(1, requestId).text(2, jsonObjectOfTexts(answer.errors)).step() == SQLITE_DONE;
    }
    if (!stored || sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        answer.errors = databaseError("store event \"" + request.eventKey + "\"");
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        earned.reset();
    }
    return answer;
}

BackendAnswer LocalBackend::applyEvent(std::string_view deviceId, const LogEventRequest& request,
                                       std::optional<AchievementEarnedMessage>& earned) {
    const std::string& key = request.eventKey;
    if (key == kCoinsAddEvent) {
        const auto amount = integerAttribute(request, "amount");
        if (!amount) return {{{"amount", "REQUIRED"}}};
        return changeBalance(deviceId, *amount);
    }
    if (key == kErrorLogEvent) return {};
    if (key == kAddAchievementEvent) {
        const auto name = textAttribute(request, "name");
        if (!name || name->empty()) return {{{"name", "REQUIRED"}}};
        Statement insert(statement(insertAchievementSql));
        if (insert.text(1, deviceId).text(2, *name).step() != SQLITE_DONE)
            return {databaseError("store an achievement")};
        if (sqlite3_changes(db_) > 0) earned = AchievementEarnedMessage{*name, *name, {}};
        return {};
    }
    for (const auto& p : packages_)
        if (p.eventName == key) return changeBalance(deviceId, p.amount);
    return {{{"eventKey", "UNRECOGNISED"}}};
}

BackendAnswer LocalBackend::changeBalance(std::string_view deviceId, int64_t amount) {
    bool failed = false;
    const auto balance = balanceOf(deviceId, failed);
    if (!balance) return {databaseError("read the account")};
    // Both values are held well inside 64 bits: the balance by its CHECK, the amount by the caller's int32
    // or the attribute's int64 (which the range test below refuses before any sum could overflow).
    if (amount < -int64_t(INT32_MAX) || amount > int64_t(INT32_MAX)) return {{{"amount", "OUT_OF_RANGE"}}};
    const int64_t next = *balance + amount;
    if (next < 0) return {{{kHintcoinCurrency, "INSUFFICIENT_FUNDS"}}};
    if (next > INT32_MAX) return {{{kHintcoinCurrency, "LIMIT_EXCEEDED"}}};
    Statement update(statement(updateBalanceSql));
    if (update.text(1, deviceId).integer(2, next).step() != SQLITE_DONE)
        return {databaseError("change the balance")};
    return {};
}

bool LocalBackend::recordEvent(std::string_view deviceId, const LogEventRequest& request,
                               std::string_view requestId) {
    Statement insert(statement(insertEventSql));
    insert.text(1, deviceId).text(2, request.eventKey).text(3, attributesText(request.attributes));
    if (!requestId.empty()) insert.text(4, requestId);
    return insert.step() == SQLITE_DONE;
}

// ---- The outbox ----

std::optional<LocalBackend::OutboxEntry> LocalBackend::keep(const LogEventRequest& request) {
    OutboxEntry entry{0, deviceId_ + "/" + makeRandomId(), request};
    Statement insert(statement(insertOutboxSql));
    if (insert.text(1, entry.requestId)
            .text(2, request.eventKey)
            .text(3, attributesText(request.attributes))
            .step() != SQLITE_DONE) {
        databaseError("keep event \"" + request.eventKey + "\" for sending");
        return std::nullopt;
    }
    entry.id = sqlite3_last_insert_rowid(db_);
    return entry;
}

std::vector<LocalBackend::OutboxEntry> LocalBackend::outbox() {
    std::vector<OutboxEntry> entries;
    std::vector<int64_t> unreadable;
    {
        Statement select(statement(selectOutboxSql));
        while (select.step() == SQLITE_ROW) {
            auto attributes = attributesFrom(select.columnText(3));
            if (!attributes) {
                unreadable.push_back(select.columnInteger(0));
                continue;
            }
            LogEventRequest request{select.columnText(2), std::move(*attributes), true};
            entries.push_back({select.columnInteger(0), select.columnText(1), std::move(request)});
        }
    }
    for (int64_t id : unreadable) {
        log_.write("backend: dropped unsent request " + std::to_string(id) + " from " + location_ +
                   ": its attributes are not readable");
        forget(id);
    }
    return entries;
}

void LocalBackend::forget(int64_t id) {
    Statement remove(statement(deleteOutboxSql));
    if (remove.integer(1, id).step() != SQLITE_DONE) databaseError("remove an answered request");
}

} // namespace quarro
