// The server's operations: accounts and sessions, coin changes through the ledger, events, messages.
#include "backend_store.h"

#include "request_timing.h"

#include "engine/json_writer.h"
#include "protocol/receipt.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace quarro::server {

namespace {

// PostgreSQL's SQLSTATE codes for a broken CHECK and a broken unique constraint. grantPackage uses
// them to tell an expected refusal from a real database failure.
constexpr const char* kCheckViolation = "23514";
constexpr const char* kUniqueViolation = "23505";

// Writes two lowercase digits for each byte, the high half first, so the byte 10 becomes "0a" and
// the text is always twice as long as the input.
std::string hex(const unsigned char* bytes, size_t n) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xf];
    }
    return out;
}

Reply ok(std::string body = "{}") {
    return {200, std::move(body)};
}

// An empty result has two meanings, which wrongType tells apart: false when the attribute is
// absent, true when it is there but holds no integer. Callers answer the two with different
// errors.
std::optional<int64_t> integerAttribute(const LogEventRequest& e, const std::string& name, bool& wrongType) {
    auto it = e.attributes.find(name);
    wrongType = false;
    if (it == e.attributes.end()) return std::nullopt;
    if (const auto* n = std::get_if<int64_t>(&it->second)) return *n;
    wrongType = true;
    return std::nullopt;
}

// Follows the same convention as integerAttribute: wrongType is true only for an attribute that is
// present and not a string.
std::optional<std::string> textAttribute(const LogEventRequest& e, const std::string& name, bool& wrongType) {
    auto it = e.attributes.find(name);
    wrongType = false;
    if (it == e.attributes.end()) return std::nullopt;
    if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
    wrongType = true;
    return std::nullopt;
}

// Writes integers as JSON numbers and takes everything else for a string; std::get throws if a
// value holds another type, so a new attribute type needs a branch here.
std::string attributesText(const LogEventRequest& e) {
    JsonObjectWriter w;
    for (const auto& [key, value] : e.attributes) {
        if (const auto* n = std::get_if<int64_t>(&value))
            w.integer(key, *n);
        else
            w.text(key, std::get<std::string>(value));
    }
    return w.str();
}

std::optional<std::string> requestIdParam(const protocol::EventRequest& r) {
    if (r.requestId.empty()) return std::nullopt;
    return r.requestId;
}

// BEGIN ... COMMIT around `body`; any exception rolls back first. A lost connection needs no rollback.
template <class Body> Reply inTransaction(PgConnection& db, Body body) {
    db.must("BEGIN");
    try {
        // A refusal is an ordinary reply, so its transaction commits too; this is how logEvent
        // keeps a refused answer under its request id. A body that has to undo its writes and
        // still answer needs a savepoint, as in grantPackage.
        Reply reply = body();
        // The timer starts after the body has run, so the commit phase leaves out the time of the
        // body's own statements.
        PhaseTimer timer(RequestTiming::current().commit);
        db.must("COMMIT");
        return reply;
    } catch (const PgFailure& failure) {
        if (!failure.connectionLost) db.run("ROLLBACK");
        throw;
    }
}

} // namespace

Reply refusal(int status, const BackendErrors& errors) {
    return {status, protocol::writeErrors(errors)};
}

// The digest is 32 bytes, so the result is always 64 characters, also for an empty text.
std::string sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
    return hex(digest, length);
}

// The argument counts bytes, not characters: randomHex(32) gives 64 characters.
std::string randomHex(size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), int(bytes)) != 1) throw std::runtime_error("no random bytes to be had");
    return hex(buffer.data(), bytes);
}

BackendStore::BackendStore(const ServerConfig& config, std::vector<ProductSource> packages, std::string receiptKey)
    : config_(config), packages_(std::move(packages)), receiptKey_(std::move(receiptKey)) {}

// ---- Accounts and sessions ----

Reply BackendStore::authenticate(PgConnection& db, const std::string& deviceId) {
    // The device id is the device's secret: only its hash is stored.
    const std::string deviceKey = sha256Hex("quarro-device\n" + deviceId);
    // The plain token leaves only in the answer to the device; the session table gets its hash,
    // which is also what sessionAccount looks up.
    const std::string token = randomHex(32);
    return inTransaction(db, [&] {
        // A row comes back only when the account is new. If the same device signs in twice at
        // once, the second INSERT waits for the first to commit, returns no row and goes on to the
        // SELECT below.
        PgResult made = db.must(
            "INSERT INTO account(device_key, user_id) VALUES ($1, $2) ON CONFLICT (device_key) DO NOTHING "
            "RETURNING id, user_id",
            {deviceKey, randomHex(16)});
        std::string accountId, userId;
        if (made.rows() == 1) {
            accountId = made.text(0, 0);
            userId = made.text(0, 1);
            // This runs only for an account made just now, so signing in again grants no more
            // coins.
            if (config_.startingCoins > 0)
                db.must("INSERT INTO ledger(account_id, amount, reason, request_id) VALUES ($1, $2, 'start', "
                        "'start:')",
                        {accountId, std::to_string(config_.startingCoins)});
        } else {
            PgResult found = db.must("SELECT id, user_id FROM account WHERE device_key = $1", {deviceKey});
            accountId = found.text(0, 0);
            userId = found.text(0, 1);
        }
        // Only this account's expired sessions are cleared. Those still valid stay, so a new
        // sign-in does not end an earlier one.
        db.must("DELETE FROM session WHERE account_id = $1 AND expires_at < now()", {accountId});
        db.must("INSERT INTO session(token_hash, account_id, expires_at) VALUES ($1, $2, now() + make_interval(secs "
                "=> $3))",
                {sha256Hex(token), accountId, std::to_string(config_.sessionSeconds)});
        // The answer is built before COMMIT but handed out only after it, so a device never gets a
        // token whose session was not stored.
        return ok(protocol::writeAuthAnswer({token, userId, config_.sessionSeconds}));
    });
}

// Expects the token's sha256Hex, not the token itself. An unknown token and an expired one give
// the same empty result.
std::optional<int64_t> BackendStore::sessionAccount(PgConnection& db, const std::string& tokenHash) {
    PgResult found =
        db.must("SELECT account_id FROM session WHERE token_hash = $1 AND expires_at > now()", {tokenHash});
    if (found.rows() != 1) return std::nullopt;
    return found.integer(0, 0);
}

Reply BackendStore::account(PgConnection& db, int64_t accountId) {
    PgResult found = db.must("SELECT user_id, hintcoin FROM account WHERE id = $1", {std::to_string(accountId)});
    // An account that no longer exists gets the same 401 as a request that is not authorized.
    if (found.rows() != 1) return refusal(401, {{kAuthenticationError, kNotAuthorized}});
    return ok(protocol::writeAccountAnswer(found.text(0, 0), found.integer(0, 1)));
}

Reply BackendStore::propertySet(const std::string& shortCode) const {
    if (shortCode != kPackagesShortCode) return refusal(404, {{"shortCode", "UNKNOWN"}});
    std::map<std::string, std::string> property;
    // Package i is stored under member name i, so the order of packages_ matters and it must not
    // hold more entries than kPackageMembers.
    for (size_t i = 0; i < packages_.size(); ++i)
        property[kPackageMembers[i]] = toJsonText(packages_[i]);
    return ok(protocol::writePropertyAnswer(property));
}

// ---- Events ----

Reply BackendStore::logEvent(PgConnection& db, int64_t accountId, const protocol::EventRequest& request) {
    const std::string account = std::to_string(accountId);
    const std::string& key = request.event.eventKey;
    // With no request id there is no answer to keep for a repeat, and with no coins there is
    // nothing to apply, so one statement is enough. An achievement or package event without an id
    // still takes the transaction below.
    if (request.requestId.empty() && !movesCoins(key)) {
        db.must("SELECT record_event($1, $2, $3)", {account, key, attributesText(request.event)});
        return ok();
    }
    return inTransaction(db, [&] {
        // The claim goes in with status 0 and an empty body as placeholders. The UPDATE further
        // down fills in the real answer before the commit, so no other transaction sees the
        // placeholders.
        if (!request.requestId.empty()) {
            // A concurrent twin waits here on the key until the first commits, then finds its answer.
            PgResult claimed = db.must("INSERT INTO applied_request(account_id, request_id, status, body) VALUES ($1, "
                                       "$2, 0, '') ON CONFLICT DO NOTHING RETURNING 1",
                                       {account, request.requestId});
            // No row means that this account has already used the id. The first answer is returned
            // as it was, and nothing is applied or logged again, even if the event sent this time
            // is a different one.
            if (claimed.rows() == 0) {
                PgResult first = db.must(
                    "SELECT status, body FROM applied_request WHERE account_id = $1 AND request_id = $2",
                    {account, request.requestId});
                return Reply{int(first.integer(0, 0)), first.text(0, 1)};
            }
        }
        // An event that moves no coins need not wait for the disk: losing the last of them in a crash of
        // the database costs no player anything. Coin changes stay synchronous.
        if (!movesCoins(key)) db.must("SET LOCAL synchronous_commit TO off");
        // The event is applied in the transaction that holds the claim, so its effects and its
        // stored answer are kept together or lost together. Were they apart, a repeat after a
        // failure could apply the event twice.
        Reply reply = applyEvent(db, accountId, request);
        // Only accepted events enter the log; a refused one leaves no trace but its answer under
        // the request id, if it had one.
        if (reply.status == 200)
            db.must("INSERT INTO event_log(account_id, event_key, attributes, request_id) VALUES ($1, $2, $3, $4)",
                    {account, key, attributesText(request.event), requestIdParam(request)});
        // Refusals are stored as well: a repeat with the same id gets the same refusal and is not
        // tried again, so a new attempt needs a new id.
        if (!request.requestId.empty())
            db.must("UPDATE applied_request SET status = $3, body = $4 WHERE account_id = $1 AND request_id = $2",
                    {account, request.requestId, std::to_string(reply.status), reply.body});
        return reply;
    });
}

// Decides both whether logEvent may take its short path and whether the commit waits for the disk.
// Any new event that can write to the ledger has to be named here. Achievement events count even
// when their award is zero.
bool BackendStore::movesCoins(const std::string& eventKey) const {
    return eventKey == kCoinsAddEvent || eventKey == kAddAchievementEvent || isPackageEvent(eventKey);
}

bool BackendStore::isPackageEvent(const std::string& eventKey) const {
    for (const auto& package : packages_)
        if (package.eventName == eventKey) return true;
    return false;
}

// Runs inside logEvent's transaction and relies on it: grantPackage sets a savepoint, which
// PostgreSQL allows only within a transaction block.
Reply BackendStore::applyEvent(PgConnection& db, int64_t accountId, const protocol::EventRequest& request) {
    const std::string& key = request.event.eventKey;
    if (key == kCoinsAddEvent) {
        // Only a refused spend comes this way: a good one is made by spend() in one statement.
        int64_t amount = 0;
        Reply refused = spendRefusal(request, amount);
        // A valid spend has to be picked out with spendAmount and sent to spend() before it gets
        // here. The exception makes inTransaction roll back, so the request id is not left
        // claimed.
        if (refused.status == 200) throw PgFailure{"a spend reached the general event path", false};
        return refused;
    }
    if (key == kAddAchievementEvent) return earnAchievement(db, accountId, request);
    for (const auto& package : packages_)
        if (package.eventName == key) return grantPackage(db, accountId, request, package);
    // "errorLog" and the game's other events are kept as they came.
    return ok();
}

// Writes to amount only when the reply is 200; on a refusal the caller's value stays as it was.
Reply BackendStore::spendRefusal(const protocol::EventRequest& request, int64_t& amount) const {
    bool wrongType = false;
    const auto given = integerAttribute(request.event, "amount", wrongType);
    if (wrongType) return refusal(400, {{"amount", "NOT_AN_INTEGER"}});
    if (!given) return refusal(400, {{"amount", "REQUIRED"}});
    // Coins are never added by the client: they come from purchases, achievements and the start.
    if (*given >= 0) return refusal(403, {{"amount", "NOT_ALLOWED"}});
    // The lowest accepted amount is -2147483647. One less is refused, so the amount fits a 32-bit
    // integer with either sign.
    if (*given < -int64_t(INT32_MAX)) return refusal(400, {{"amount", "OUT_OF_RANGE"}});
    if (request.requestId.empty()) return refusal(400, {{"requestId", "REQUIRED"}});
    amount = *given;
    return ok();
}

// An empty result means either that the event is no spend or that the spend would be refused. Both
// then belong to logEvent, which works out the refusal again and sends it.
std::optional<int64_t> BackendStore::spendAmount(const protocol::EventRequest& request) const {
    int64_t amount = 0;
    if (request.event.eventKey != kCoinsAddEvent || spendRefusal(request, amount).status != 200) return std::nullopt;
    return amount;
}

Reply BackendStore::spend(PgConnection& db, const std::string& tokenHash, int64_t accountId,
                          const protocol::EventRequest& request, int64_t amount) {
    // One statement, so one implicit transaction with a synchronous commit: the session's check, the
    // request id's claim (or its first answer), the ledger row and its balance change, the event record.
    static const std::string insufficient = refusal(409, {{kHintcoinCurrency, "INSUFFICIENT_FUNDS"}}).body;
    // The body for too few coins is passed in as the last parameter, which keeps its wording here
    // with the other refusals.
    PgResult answer =
        db.must("SELECT answer_status, answer_body FROM spend_coins($1, $2, $3, $4, $5, $6, $7)",
                {tokenHash, std::to_string(accountId), request.requestId, std::to_string(amount),
                 request.event.eventKey, attributesText(request.event), insufficient});
    const int status = int(answer.integer(0, 0));
    // For a 401 the body is written here and the returned one ignored; every other status goes out
    // with the body the database function gave.
    if (status == 401) return refusal(401, {{kAuthenticationError, kNotAuthorized}});
    return Reply{status, answer.text(0, 1)};
}

Reply BackendStore::grantPackage(PgConnection& db, int64_t accountId, const protocol::EventRequest& request,
                                 const ProductSource& package) {
    bool wrongType = false;
    const auto text = textAttribute(request.event, "receipt", wrongType);
    if (wrongType) return refusal(400, {{"receipt", "NOT_A_STRING"}});
    if (!text) return refusal(400, {{"receipt", "REQUIRED"}});
    if (request.requestId.empty()) return refusal(400, {{"requestId", "REQUIRED"}});
    std::string error;
    const auto receipt = parseReceipt(*text, &error);
    if (!receipt) return refusal(400, {{"receipt", error}});
    // The signature is checked before the product id is compared or anything is written, so no
    // coins move on a receipt that fails it.
    if (!verifyReceipt(*receipt, receiptKey_)) return refusal(403, {{"receipt", "BAD_SIGNATURE"}});
    // The amount is the server's own package's, never the client's.
    if (receipt->productId != package.id) return refusal(403, {{"receipt", "OTHER_PRODUCT"}});
    // After a failed statement PostgreSQL rejects everything else in the transaction until a
    // rollback. Going back to this savepoint clears the error but keeps the request's claim, so
    // logEvent can still store the refusal.
    db.must("SAVEPOINT package_grant");
    PgResult granted = db.run("INSERT INTO ledger(account_id, amount, reason, request_id) VALUES ($1, $2, 'purchase', "
                              "$3) RETURNING id",
                              {std::to_string(accountId), std::to_string(package.amount), request.requestId});
    if (!granted.ok()) {
        // Only a broken CHECK constraint becomes an answer to the player. Any other error is
        // thrown and rolls back the whole transaction, the claim included, so the same request id
        // can be tried again.
        if (granted.sqlState() != kCheckViolation) throw PgFailure{granted.error(), false};
        db.must("ROLLBACK TO SAVEPOINT package_grant");
        return refusal(409, {{kHintcoinCurrency, "LIMIT_EXCEEDED"}});
    }
    // The ledger row has to come first, because the purchase stores its id.
    PgResult once = db.run("INSERT INTO purchase(transaction_id, account_id, product_id, ledger_id, purchased_at) "
                           "VALUES ($1, $2, $3, $4, $5)",
                           {receipt->transactionId, std::to_string(accountId), receipt->productId, granted.text(0, 0),
                            std::to_string(receipt->purchasedAt)});
    if (!once.ok()) {
        if (once.sqlState() != kUniqueViolation) throw PgFailure{once.error(), false};
        // This also takes back the ledger row written above; without it a receipt used a second
        // time under a new request id would still add coins.
        db.must("ROLLBACK TO SAVEPOINT package_grant");
        return refusal(409, {{"receipt", "ALREADY_USED"}});
    }
    return ok();
}

Reply BackendStore::earnAchievement(PgConnection& db, int64_t accountId, const protocol::EventRequest& request) {
    bool wrongType = false;
    const auto name = textAttribute(request.event, "name", wrongType);
    if (wrongType) return refusal(400, {{"name", "NOT_A_STRING"}});
    // An empty name is answered like a missing one.
    if (!name || name->empty()) return refusal(400, {{"name", "REQUIRED"}});
    const std::string account = std::to_string(accountId);
    PgResult fresh = db.must(
        "INSERT INTO achievement(account_id, name) VALUES ($1, $2) ON CONFLICT DO NOTHING RETURNING 1", {account, *name});
    // The achievement was earned before: the answer is still 200, but no second award or message
    // follows.
    if (fresh.rows() == 0) return ok();
    // The name doubles as the title until the configuration supplies one. An achievement that is
    // not configured is still recorded and announced, only without coins.
    AchievementEarnedMessage message{*name, *name, {}};
    if (auto it = config_.achievements.find(*name); it != config_.achievements.end()) {
        message.title = it->second.title;
        if (it->second.hintcoin > 0) {
            // The award's request id is the server's own, so it can be granted once only.
            db.must("INSERT INTO ledger(account_id, amount, reason, request_id) VALUES ($1, $2, 'achievement', $3)",
                    {account, std::to_string(it->second.hintcoin), "achievement:" + *name});
            message.currencyAwards[kHintcoinCurrency] = it->second.hintcoin;
        }
    }
    // The message is written in the same transaction as the award, so a player is never told of
    // coins that were not granted.
    db.must("INSERT INTO message(account_id, body) VALUES ($1, $2)", {account, protocol::writeMessageBody(message)});
    return ok();
}

// ---- Messages ----

Reply BackendStore::messages(PgConnection& db, int64_t accountId, int64_t acknowledged) {
    const std::string account = std::to_string(accountId);
    // An acknowledgement covers every waiting message up to its id: 7 also marks 5 and 6 as
    // delivered. Zero or less marks nothing.
    if (acknowledged > 0)
        db.must("UPDATE message SET delivered_at = now() WHERE account_id = $1 AND id <= $2 AND delivered_at IS NULL",
                {account, std::to_string(acknowledged)});
    // Reading does not mark anything as delivered, so messages come again until they are
    // acknowledged. With 25 waiting, the first call returns the 20 oldest, and the other 5 follow
    // once those are acknowledged.
    PgResult waiting = db.must(
        "SELECT id, body FROM message WHERE account_id = $1 AND delivered_at IS NULL ORDER BY id LIMIT 20", {account});
    std::vector<protocol::QueuedMessage> out;
    for (int row = 0; row < waiting.rows(); ++row) {
        std::string error;
        // A stored body that cannot be read is left out, and the rest of the batch still goes out.
        if (auto message = protocol::readMessageBody(waiting.text(row, 1), error))
            out.push_back({waiting.integer(row, 0), std::move(*message)});
    }
    return ok(protocol::writeMessagesAnswer(out));
}

// Returns an empty text on success and otherwise the error to show. The INSERT takes the account
// from a SELECT, so an unknown user id adds no row instead of failing, and the row count reveals
// it.
std::string BackendStore::queueScriptMessage(PgConnection& db, const std::string& userId, const std::string& title,
                                             const std::string& summary) {
    ScriptMessage message{"", {{"title", title}, {"summary", summary}}};
    PgResult queued = db.must("INSERT INTO message(account_id, body) SELECT id, $2 FROM account WHERE user_id = $1 "
                              "RETURNING id",
                              {userId, protocol::writeMessageBody(message)});
    if (queued.rows() == 0) return "no player has the user id '" + userId + "'";
    return "";
}

} // namespace quarro::server
