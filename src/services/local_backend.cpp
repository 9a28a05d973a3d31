// The embedded backend on SQLite: its tables, accounts, coin events, packages and the outbox.
#include "services/local_backend.h"

#include "engine/json.h"
#include "engine/log.h"
#include "engine/json_writer.h"
#include "protocol/receipt.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <set>
#include <sqlite3.h>

namespace quarro {

namespace fs = std::filesystem;

namespace {

// Plays the server's part against a SQLite file. A device is given an account, and logEvent then
// applies each event inside one transaction: it looks for an earlier answer to the same request
// id, changes the data, records the event and stores the answer. Failures of the file are kept
// apart from refusals: the first are rolled back and can be tried again, the second are remembered
// as the request's answer. The outbox holds the client's unsent events until they are forgotten.
// Opening the file, adding later tables, and loading the device id and packages happen in the
// constructor.
static_assert(LocalBackend::schemaVersion == 1, "the schema below is version 1");

// The balance CHECK is the last guard of the rule that coins never go below zero.
constexpr const char* createSchemaSql = R"(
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

// Tables added after the first version of the file: made on opening where missing, so a file of an
// earlier run keeps its account. Each holds a record of what happened and nothing the game reads back.
constexpr const char* laterTablesSql = R"(
CREATE TABLE IF NOT EXISTS purchase(
    transaction_id TEXT NOT NULL PRIMARY KEY,
    device_id      TEXT NOT NULL,
    product_id     TEXT NOT NULL,
    amount         INTEGER NOT NULL,
    purchased_at   INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS receipt_token(
    transaction_id TEXT NOT NULL PRIMARY KEY,
    token          TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS app_event(
    id         INTEGER PRIMARY KEY,
    device_id  TEXT NOT NULL,
    name       TEXT NOT NULL,
    parameters TEXT NOT NULL,
    at         INTEGER NOT NULL
);
)";
constexpr const char* selectPurchaseSql = "SELECT 1 FROM purchase WHERE transaction_id = ?1";
constexpr const char* insertPurchaseSql =
    "INSERT INTO purchase(transaction_id, device_id, product_id, amount, purchased_at) VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* insertTokenSql =
    "INSERT INTO receipt_token(transaction_id, token) VALUES (?1, ?2) ON CONFLICT(transaction_id) DO NOTHING";
constexpr const char* selectTokenSql = "SELECT token FROM receipt_token WHERE transaction_id = ?1";
constexpr const char* insertAppEventSql =
    "INSERT INTO app_event(device_id, name, parameters, at) VALUES (?1, ?2, ?3, ?4)";

constexpr const char* selectDeviceSql = "SELECT device_id FROM device WHERE id = 1";
// The fixed id, together with the table's CHECK, limits the file to one device row.
constexpr const char* insertDeviceSql = "INSERT INTO device(id, device_id) VALUES (1, ?1)";
constexpr const char* selectBalanceSql = "SELECT hintcoin, user_id FROM account WHERE device_id = ?1";
// A device that already has an account keeps its user id and coins; the insert then changes
// nothing and still succeeds.
constexpr const char* insertAccountSql =
    "INSERT INTO account(device_id, user_id, hintcoin) VALUES (?1, ?2, ?3) ON CONFLICT(device_id) DO NOTHING";
constexpr const char* updateBalanceSql = "UPDATE account SET hintcoin = ?2 WHERE device_id = ?1";
constexpr const char* selectAppliedSql = "SELECT errors FROM applied_request WHERE request_id = ?1";
constexpr const char* insertAppliedSql = "INSERT INTO applied_request(request_id, errors) VALUES (?1, ?2)";
constexpr const char* insertEventSql =
    "INSERT INTO event_log(device_id, event_key, attributes, request_id) VALUES (?1, ?2, ?3, ?4)";
// Earning the same achievement again adds no row, which applyEvent detects by the change count.
constexpr const char* insertAchievementSql =
    "INSERT INTO achievement(device_id, name) VALUES (?1, ?2) ON CONFLICT DO NOTHING";
constexpr const char* insertOutboxSql =
    "INSERT INTO outbox(request_id, event_key, attributes) VALUES (?1, ?2, ?3)";
// Ids only grow, so this order is the order in which the requests were kept.
constexpr const char* selectOutboxSql =
    "SELECT id, request_id, event_key, attributes FROM outbox ORDER BY id";
constexpr const char* deleteOutboxSql = "DELETE FROM outbox WHERE id = ?1";

// Compares each table's column names, joined in order, with tableShapes. A missing, renamed, added
// or reordered column makes the file count as foreign, and so does a missing table. The purchase
// and app_event tables are not checked, since files of earlier runs may lack them.
bool backendTablesMatch(sqlite3* db, SqliteProblem& problem) {
    for (const auto& [table, columns] : tableShapes) {
        SqliteStatement shape(
            db, "SELECT group_concat(name, ' ') FROM (SELECT name FROM pragma_table_info(?1) ORDER BY cid)");
        if (shape.text(1, table).step() != SQLITE_ROW || shape.columnText(0) != columns) {
            problem = {true, std::string("has no ") + table + " table of the expected shape"};
            return false;
        }
    }
    return true;
}

// A fresh file gets its device id in the transaction that makes it, so two first starts at once cannot
// each pick their own.
bool insertFirstDevice(sqlite3* db) {
    SqliteStatement insert(db, insertDeviceSql);
    return insert.text(1, makeRandomId()).step() == SQLITE_DONE;
}

constexpr SqliteStoreKind backendKind{
    .logPrefix = "backend",
    .contents = "the coin account",
    .freshStart = "started a fresh backend file",
    .keptInMemory = "the coin account is kept in memory for this run and will not be saved",
    .schemaVersion = LocalBackend::schemaVersion,
    .createSql = createSchemaSql,
    .firstRows = insertFirstDevice,
    .createdWhat = "the backend tables",
    .tablesMatch = backendTablesMatch,
    .preparedAtOpen = {},
};

// Keeps the two kinds of value apart in the text: the number 5 is written as 5, the text "5" with
// its quotes. attributesFrom relies on this to restore the same kinds.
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

// Accepts just what attributesText writes: an object of texts and whole numbers that fit 64 bits.
// A fraction, boolean or nested value refuses the whole text rather than dropping one member, so
// an event is not sent with part of its attributes gone.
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

// Reads back what logEvent stored with jsonObjectOfTexts, and so expects an object whose members
// are all texts. An empty object means the request succeeded.
BackendErrors errorsFrom(std::string_view text) {
    BackendErrors out;
    json::Result parsed = json::parse(text);
    if (!parsed.ok()) return out;
    for (const auto& m : parsed.value->asObject())
        out[m.key] = m.value.asString();
    return out;
}

// A missing attribute and one of the wrong kind give the same empty result, so an amount sent as
// the text "5" counts as absent.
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

// Tells a file held by someone else, where trying again makes sense, from any other failure of the
// file, which carries SQLite's own message.
bool isBusyAnswer(const BackendErrors& errors) {
    auto it = errors.find(kBackendFileError);
    return it != errors.end() && it->second == kBusyFile;
}

// Gives 32 hexadecimal digits: eight words of 16 bits, four digits each, highest first. The word
// 0x1a2b adds "1a2b", and leading zeros are kept, so the length does not vary.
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

// The file is opened from config_ in the initialiser list. Members are initialised in the order of
// their declaration, so config_ has to stay declared before file_. The later tables come before
// the device id, whose loading can open a transaction of its own.
LocalBackend::LocalBackend(LocalBackendConfig config, Log& log)
    : config_(std::move(config)), log_(log), file_(config_.databasePath, backendKind, log) {
    addLaterTables();
    loadDeviceId();
    loadPackages(config_.packagesFile);
}

LocalBackend::~LocalBackend() = default;

void LocalBackend::addLaterTables() {
    if (!file_.db()) return;
    // Another copy of the game making the file at this moment holds it for a little while.
    if (const std::string error = file_.execWaitingAsOpening(laterTablesSql); !error.empty())
        log_.write("backend: could not add the purchase and app-event tables to " + location() + ": " + error +
                   "; no coin package can be granted");
}

void LocalBackend::loadDeviceId() {
    // Used twice: first as a plain look, then again under the write lock. An empty stored id
    // counts as none.
    const auto read = [this] {
        SqliteStatement select(file_.statement(selectDeviceSql));
        deviceId_ = select.step() == SQLITE_ROW ? select.columnText(0) : std::string();
        return !deviceId_.empty();
    };
    if (read()) return;
    // A file made before device ids came with it: looked up again and made in one transaction, so a
    // second copy of the game doing the same cannot make another.
    sqlite3* db = file_.db();
    if (db) sqlite3_busy_timeout(db, openBusyWaitMs);
    const auto frameWait = [db] {
        if (db) sqlite3_busy_timeout(db, frameBusyWaitMs);
    };
    // IMMEDIATE takes the write lock at once. Between the second look and the insert no other
    // process can write, so an id stored by another copy is found and used instead of being
    // replaced.
    if (db && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        bool stored = read();
        if (!stored) {
            deviceId_ = makeRandomId();
            SqliteStatement insert(file_.statement(insertDeviceSql));
            stored = insert.text(1, deviceId_).step() == SQLITE_DONE;
        }
        if (stored && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return frameWait();
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    frameWait();
    // Reached when the file is not open, stays locked or cannot store the id. The run still needs
    // an id, but the next one will not find it again.
    deviceId_ = makeRandomId();
    log_.write("backend: could not store the device id in " + location() + ": " +
               file_.errorMessage("the backend file is not open") + "; this run uses a device id of its own");
}

void LocalBackend::loadPackages(const fs::path& file) {
    // The error text is the state that later calls go by: while it is not empty, propertySet
    // answers with it instead of a package list.
    packagesError_ = readPackageSet(file, packages_);
    if (!packagesError_.empty()) log_.write("backend: the coin packages cannot be offered: " + packagesError_);
}

// ---- The server side ----

BackendErrors LocalBackend::databaseError(std::string_view what) {
    // The low byte of an extended code is its primary code, so variants of busy are recognised
    // too: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY. The code belongs to the
    // connection's latest call, so this method has to run before a ROLLBACK or any other
    // statement.
    const int rc = file_.db() ? sqlite3_extended_errcode(file_.db()) & 0xff : SQLITE_ERROR;
    busy_ = rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
    // Another process holding the file is no fault: the client tries again, and logging every try of a
    // long lock would flood the log.
    if (busy_) return {{kBackendFileError, kBusyFile}};
    const std::string reason = file_.errorMessage("the backend file is not open");
    log_.write("backend: could not " + std::string(what) + " in " + location() + ": " + reason);
    return {{kBackendFileError, reason}};
}

// An empty result has two meanings, told apart by `failed`: false when the device has no account,
// true when the read itself went wrong.
std::optional<int64_t> LocalBackend::balanceOf(std::string_view deviceId, bool& failed) {
    SqliteStatement select(file_.statement(selectBalanceSql));
    const int rc = select.text(1, deviceId).step();
    failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    if (rc != SQLITE_ROW) return std::nullopt;
    return select.columnInteger(0);
}

BackendAnswer LocalBackend::authenticateDevice(std::string_view deviceId) {
    // Sent on every authentication without looking first. For a known device the new user id and
    // the starting coins are discarded by the conflict clause, so authenticating again cannot
    // refill the balance.
    SqliteStatement insert(file_.statement(insertAccountSql));
    if (insert.text(1, deviceId).text(2, makeRandomId()).integer(3, config_.startingCoins).step() !=
        SQLITE_DONE)
        return {databaseError("make the device's account")};
    return {};
}

AccountDetailsAnswer LocalBackend::accountDetails(std::string_view deviceId) {
    AccountDetailsAnswer answer;
    SqliteStatement select(file_.statement(selectBalanceSql));
    const int rc = select.text(1, deviceId).step();
    // No row means the device has not authenticated yet. That is an answer for the client and not
    // a fault of the file, so nothing is logged.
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
        // Packages and member names are matched by position, so the order of packages_ decides
        // under which member each one is sent.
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
    busy_ = false;
    bool claimedElsewhere = false;
    if (BackendErrors claim = claimReceipt(request, claimedElsewhere); !claim.empty()) return {claim};
    if (sqlite3_exec(file_.db(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return {databaseError("start an event")};
    if (!requestId.empty()) {
        SqliteStatement applied(file_.statement(selectAppliedSql));
        const int rc = applied.text(1, requestId).step();
        if (rc == SQLITE_ROW) {
            BackendAnswer first{errorsFrom(applied.columnText(0))};
            sqlite3_exec(file_.db(), "COMMIT", nullptr, nullptr, nullptr);
            return first;
        }
        if (rc != SQLITE_DONE) {
            BackendAnswer answer{databaseError("look up request " + std::string(requestId))};
            sqlite3_exec(file_.db(), "ROLLBACK", nullptr, nullptr, nullptr);
            return answer;
        }
    }
    BackendAnswer answer = applyEvent(deviceId, request, earned, claimedElsewhere);
    // A failure of the file itself is not the request's answer: nothing is kept, so a resend can succeed.
    if (answer.errors.count(kBackendFileError)) {
        sqlite3_exec(file_.db(), "ROLLBACK", nullptr, nullptr, nullptr);
        earned.reset();
        return answer;
    }
    bool stored = answer.hasErrors() || recordEvent(deviceId, request, requestId);
    if (stored && !requestId.empty()) {
        SqliteStatement insert(file_.statement(insertAppliedSql));
        stored = insert.text(1, requestId).text(2, jsonObjectOfTexts(answer.errors)).step() == SQLITE_DONE;
    }
    if (!stored || sqlite3_exec(file_.db(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        answer.errors = databaseError("store event " + quotedForLog(request.eventKey));
        sqlite3_exec(file_.db(), "ROLLBACK", nullptr, nullptr, nullptr);
        earned.reset();
    }
    return answer;
}

BackendAnswer LocalBackend::applyEvent(std::string_view deviceId, const LogEventRequest& request,
                                       std::optional<AchievementEarnedMessage>& earned, bool claimedElsewhere) {
    const std::string& key = request.eventKey;
    if (key == kCoinsAddEvent) {
        const auto amount = integerAttribute(request, "amount");
        if (!amount) return {{{"amount", "REQUIRED"}}};
        // The client may spend; coins come only from a verified purchase, never from its say-so.
        if (*amount > 0) return {{{"amount", "CREDIT_REFUSED"}}};
        return changeBalance(deviceId, *amount);
    }
    if (key == kErrorLogEvent) return {};
    if (key == kAddAchievementEvent) {
        const auto name = textAttribute(request, "name");
        if (!name || name->empty()) return {{{"name", "REQUIRED"}}};
        SqliteStatement insert(file_.statement(insertAchievementSql));
        if (insert.text(1, deviceId).text(2, *name).step() != SQLITE_DONE)
            return {databaseError("store an achievement")};
        if (sqlite3_changes(file_.db()) > 0) earned = AchievementEarnedMessage{*name, *name, {}};
        return {};
    }
    if (const ProductSource* package = packageOf(key)) return grantPackage(deviceId, *package, request, claimedElsewhere);
    return {{{"eventKey", "UNRECOGNISED"}}};
}

const ProductSource* LocalBackend::packageOf(const std::string& eventKey) const {
    for (const auto& p : packages_)
        if (p.eventName == eventKey) return &p;
    return nullptr;
}

BackendErrors LocalBackend::claimReceipt(const LogEventRequest& request, bool& elsewhere) {
    elsewhere = false;
    if (storeAccountPath_.empty() || config_.receiptKey.empty() || !packageOf(request.eventKey)) return {};
    const auto text = textAttribute(request, "receipt");
    const std::optional<Receipt> receipt = text ? parseReceipt(*text, nullptr) : std::nullopt;
    // What is not a receipt of the store is refused by the grant itself.
    if (!receipt || !verifyReceipt(*receipt, config_.receiptKey)) return {};
    const std::string& transaction = receipt->transactionId;
    SqliteStatement keep(file_.statement(insertTokenSql));
    if (keep.text(1, transaction).text(2, makeRandomId()).step() != SQLITE_DONE)
        return databaseError("keep the claim of transaction " + transaction);
    SqliteStatement read(file_.statement(selectTokenSql));
    if (read.text(1, transaction).step() != SQLITE_ROW)
        return databaseError("read the claim of transaction " + transaction);
    const std::string token = read.columnText(0);
    if (!storeAccount_) storeAccount_ = std::make_unique<StoreLedger>(storeAccountPath_, log_);
    switch (storeAccount_->claimReceipt(transaction, token)) {
    case StoreLedger::Claim::Mine:
        return {};
    case StoreLedger::Claim::Others:
        elsewhere = true;
        return {};
    case StoreLedger::Claim::Busy:
        busy_ = true;
        return {{kBackendFileError, kBusyFile}};
    case StoreLedger::Claim::Failed:
        break;
    }
    // Not applied: the store keeps the sale and it is tried again.
    const std::string reason = "the store account's record " +
                               (storeAccount_->problem().empty() ? storeAccount_->location() + ": " +
                                                                       storeAccount_->errorMessage()
                                                                 : storeAccount_->problem());
    log_.write("backend: could not claim transaction " + transaction + " in " + reason);
    return {{kBackendFileError, reason}};
}

BackendAnswer LocalBackend::grantPackage(std::string_view deviceId, const ProductSource& package,
                                         const LogEventRequest& request, bool claimedElsewhere) {
    const auto text = textAttribute(request, "receipt");
    if (!text) return {{{"receipt", "REQUIRED"}}};
    std::string error;
    const std::optional<Receipt> receipt = parseReceipt(*text, &error);
    if (!receipt) {
        log_.write("backend: refused \"" + request.eventKey + "\": " + error);
        return {{{"receipt", "MALFORMED"}}};
    }
    if (config_.receiptKey.empty()) return {{{"receipt", "NO_KEY"}}};
    if (!verifyReceipt(*receipt, config_.receiptKey)) {
        log_.write("backend: refused \"" + request.eventKey + "\": the receipt of transaction " +
                   receipt->transactionId + " does not carry the store's signature");
        return {{{"receipt", "INVALID_SIGNATURE"}}};
    }
    if (receipt->productId != package.id) return {{{"receipt", "WRONG_PRODUCT"}}};
    if (claimedElsewhere) {
        log_.write("backend: transaction " + receipt->transactionId +
                   " was granted on another data folder of the store account");
        return {{{"receipt", "ALREADY_USED"}}};
    }
    SqliteStatement used(file_.statement(selectPurchaseSql));
    const int rc = used.text(1, receipt->transactionId).step();
    if (rc == SQLITE_ROW) return {{{"receipt", "ALREADY_USED"}}};
    if (rc != SQLITE_DONE) return {databaseError("look up transaction " + receipt->transactionId)};
    BackendAnswer answer = changeBalance(deviceId, package.amount);
    if (answer.hasErrors()) return answer;
    SqliteStatement insert(file_.statement(insertPurchaseSql));
    if (insert.text(1, receipt->transactionId)
            .text(2, deviceId)
            .text(3, receipt->productId)
            .integer(4, package.amount)
            .integer(5, receipt->purchasedAt)
            .step() != SQLITE_DONE)
        return {databaseError("record transaction " + receipt->transactionId)};
    return {};
}

bool LocalBackend::recordAppEvent(std::string_view deviceId, std::string_view name, std::string_view parameters,
                                  int64_t at) {
    SqliteStatement insert(file_.statement(insertAppEventSql));
    if (insert.text(1, deviceId).text(2, name).text(3, parameters).integer(4, at).step() == SQLITE_DONE)
        return true;
    // Called for its log line and busy_; the returned errors are not needed, as the caller gets
    // only true or false.
    databaseError("record app event \"" + std::string(name) + "\"");
    return false;
}

BackendAnswer LocalBackend::changeBalance(std::string_view deviceId, int64_t amount) {
    bool failed = false;
    const auto balance = balanceOf(deviceId, failed);
    if (!balance) return {databaseError("read the account")};
    // Both values are held well inside 64 bits: the balance by its CHECK, the amount by the caller's int32
    // or the attribute's int64 (which the range test below refuses before any sum could overflow).
    if (amount < -int64_t(INT32_MAX) || amount > int64_t(INT32_MAX)) return {{{"amount", "OUT_OF_RANGE"}}};
    // With 10 coins, -15 gives -5 and is refused as insufficient; with 2147483640, adding 10 gives
    // 2147483650, above the limit of 2147483647. Both tests come before the update, so the client
    // gets a named refusal and not a failed CHECK.
    const int64_t next = *balance + amount;
    if (next < 0) return {{{kHintcoinCurrency, "INSUFFICIENT_FUNDS"}}};
    if (next > INT32_MAX) return {{{kHintcoinCurrency, "LIMIT_EXCEEDED"}}};
    SqliteStatement update(file_.statement(updateBalanceSql));
    if (update.text(1, deviceId).integer(2, next).step() != SQLITE_DONE)
        return {databaseError("change the balance")};
    return {};
}

bool LocalBackend::recordEvent(std::string_view deviceId, const LogEventRequest& request,
                               std::string_view requestId) {
    SqliteStatement insert(file_.statement(insertEventSql));
    insert.text(1, deviceId).text(2, request.eventKey).text(3, attributesText(request.attributes));
    // Left unbound, the parameter is NULL, so an event without a request id is stored with no id
    // and not with an empty one.
    if (!requestId.empty()) insert.text(4, requestId);
    return insert.step() == SQLITE_DONE;
}

// ---- The outbox ----

std::optional<LocalBackend::OutboxEntry> LocalBackend::keep(const LogEventRequest& request) {
    busy_ = false;
    // The request id is made once and stored with the event, so each later sending repeats it and
    // logEvent can recognise it. The leading device id keeps the requests of different devices
    // apart. The 0 stands in until the insert has given the row its number.
    OutboxEntry entry{0, deviceId_ + "/" + makeRandomId(), request};
    SqliteStatement insert(file_.statement(insertOutboxSql));
    if (insert.text(1, entry.requestId)
            .text(2, request.eventKey)
            .text(3, attributesText(request.attributes))
            .step() != SQLITE_DONE) {
        databaseError("keep event " + quotedForLog(request.eventKey) + " for sending");
        return std::nullopt;
    }
    // Has to follow the insert directly: SQLite reports the latest insert on the connection,
    // whichever table it went to.
    entry.id = sqlite3_last_insert_rowid(file_.db());
    return entry;
}

std::vector<LocalBackend::OutboxEntry> LocalBackend::outbox() {
    std::vector<OutboxEntry> entries;
    // Rows to drop are only noted while the select runs. The inner block ends that statement
    // before forget deletes from the same table.
    std::vector<int64_t> unreadable;
    {
        SqliteStatement select(file_.statement(selectOutboxSql));
        while (select.step() == SQLITE_ROW) {
            auto attributes = attributesFrom(select.columnText(3));
            // A row that cannot be read now will not be readable later either. Dropping it keeps
            // it from coming back on each call, and the remaining requests are still returned.
            if (!attributes) {
                unreadable.push_back(select.columnInteger(0));
                continue;
            }
            LogEventRequest request{select.columnText(2), std::move(*attributes), true};
            entries.push_back({select.columnInteger(0), select.columnText(1), std::move(request)});
        }
    }
    for (int64_t id : unreadable) {
        log_.write("backend: dropped unsent request " + std::to_string(id) + " from " + location() +
                   ": its attributes are not readable");
        forget(id);
    }
    return entries;
}

// Removes a request from the outbox by its row id. Deleting an id that is no longer there also
// ends in SQLITE_DONE, so a repeated call is no error. If the delete fails, the row stays and
// outbox returns it again; its unchanged request id lets logEvent answer without applying it
// twice.
void LocalBackend::forget(int64_t id) {
    SqliteStatement remove(file_.statement(deleteOutboxSql));
    if (remove.integer(1, id).step() != SQLITE_DONE) databaseError("remove an answered request");
}

} // namespace quarro
