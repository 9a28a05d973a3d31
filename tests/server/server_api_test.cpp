// Tests of quarro-server's API against a real PostgreSQL: the money rules, sessions and hostile requests.
#include "server_harness.h"

#include "migrations.h"

#include "engine/json_writer.h"
#include "protocol/receipt.h"

#include <atomic>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

namespace quarro {
namespace {

using namespace testing;

class ServerApi : public ::testing::Test {
  protected:
    // The query covers all accounts in the database, not just those of this test. It runs after
    // the body even when an ASSERT has returned early, and while the server is still up.
    void TearDown() override { EXPECT_EQ(ledger.unbalancedAccounts(), 0) << "a balance differs from its ledger"; }

    // A new device with its session; it starts with the servers' starting coins (3 by default).
    std::string newDevice() { return login(server.url(), uniqueName("device")); }
    // Opens a new connection per call and gives status 0 when no answer came, so a comparison with
    // 200 also catches a dead server.
    HttpAnswer event(const std::string& token, const std::string& body) {
        return request(server.url(), "POST", "/v1/events", body, token);
    }

    ServerProcess server;
    Ledger ledger;
    const int64_t start = startingCoins();
};

TEST_F(ServerApi, ANewDeviceStartsWithTheStartingBalanceAsItsFirstLedgerRow) {
    const std::string token = newDevice();
    ASSERT_FALSE(token.empty());
    HttpAnswer account = request(server.url(), "GET", "/v1/account", "", token);
    EXPECT_EQ(account.status, 200);
    EXPECT_NE(account.body.find("\"currencies\":{\"hintcoin\":" + std::to_string(start) + "}"), std::string::npos)
        << account.body;
    EXPECT_EQ(ledger.rows(token, "start"), 1);
    EXPECT_EQ(ledger.balance(token), start);
}

TEST_F(ServerApi, OneRequestSentAHundredTimesIsOneLedgerRowAndTheFirstAnswerEachTime) {
    const std::string token = newDevice();
    for (int i = 0; i < 100; ++i) {
        HttpAnswer a = event(token, spendBody(-1, "hint-1"));
        ASSERT_EQ(a.status, 200) << a.body;
    }
    EXPECT_EQ(ledger.rows(token, "spend"), 1);
    EXPECT_EQ(ledger.balance(token), start - 1);
    // A refused request is answered alike when sent again, and it changes nothing either.
    const int64_t tooMuch = -(start + 2);
    EXPECT_EQ(event(token, spendBody(tooMuch, "hint-2")).status, 409);
    EXPECT_EQ(event(token, spendBody(-1, "hint-3")).status, 200);
    const HttpAnswer again = event(token, spendBody(tooMuch, "hint-2"));
    EXPECT_EQ(again.status, 409);
    EXPECT_NE(again.body.find("INSUFFICIENT_FUNDS"), std::string::npos);
    EXPECT_EQ(ledger.balance(token), start - 2);
}

TEST_F(ServerApi, FiftyParallelSpendsOfTheLastCoinGiveExactlyOneSuccess) {
    const std::string token = newDevice();
    ASSERT_EQ(event(token, spendBody(-(start - 1), "first")).status, 200);
    std::vector<HttpAnswer> answers(50);
    std::vector<std::thread> devices;
    for (int i = 0; i < 50; ++i)
        devices.emplace_back([&, i] { answers[size_t(i)] = event(token, spendBody(-1, "race-" + std::to_string(i))); });
    for (auto& t : devices)
        t.join();
    int succeeded = 0, refused = 0;
    for (const auto& a : answers) {
        succeeded += a.status == 200;
        refused += a.status == 409;
        EXPECT_TRUE(a.status == 200 || a.status == 409) << a.status << " " << a.body;
    }
    EXPECT_EQ(succeeded, 1);
    EXPECT_EQ(refused, 49);
    EXPECT_EQ(ledger.balance(token), 0);
}

TEST_F(ServerApi, TwinsOfOneSpendSentAtOnceAreOneLedgerRowAndOneAnswer) {
    const std::string token = newDevice();
    std::vector<HttpAnswer> answers(20);
    std::vector<std::thread> twins;
    for (auto& answer : answers)
        twins.emplace_back([&] { answer = event(token, spendBody(-1, "twin")); });
    for (auto& t : twins)
        t.join();
    for (const auto& a : answers)
        EXPECT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(ledger.rows(token, "spend"), 1);
    EXPECT_EQ(ledger.balance(token), start - 1);
}

TEST_F(ServerApi, AnEventWithoutARequestIdIsRecordedAsItCame) {
    const std::string token = newDevice();
    ASSERT_EQ(event(token, R"({"eventKey":"levelWon","attributes":{"level":7,"pieces":"a b"}})").status, 200);
    server::PgResult recorded = ledger.db().must(
        "SELECT e.attributes, e.request_id IS NULL FROM event_log e JOIN session s ON s.account_id = e.account_id "
        "WHERE s.token_hash = $1 AND e.event_key = 'levelWon'",
        {server::sha256Hex(token)});
    ASSERT_EQ(recorded.rows(), 1);
    EXPECT_EQ(recorded.text(0, 0), R"({"level":7,"pieces":"a b"})");
    EXPECT_EQ(recorded.text(0, 1), "t");
    EXPECT_EQ(ledger.balance(token), start);
}

// The phases of the Server-Timing header of an event's answer, as "name" -> "value" (none when the
// server sent none).
std::map<std::string, std::string> serverTiming(httplib::Client& http, const std::string& token,
                                                const std::string& body) {
    // Uses the caller's client rather than request(), which makes a new one each time: the counts
    // depend on staying on one connection.
    auto r = http.Post("/v1/events", {{"Authorization", "Bearer " + token}}, body, "application/json");
    std::map<std::string, std::string> phases;
    if (!r || r->status != 200) return phases;
    std::stringstream header(r->get_header_value("Server-Timing"));
    // Splits at commas, then at the first ';' and '='. For " total;dur=2.5" the name starts at 1
    // and the semicolon is at 6, which gives "total" -> "2.5".
    for (std::string part; std::getline(header, part, ',');) {
        const size_t semicolon = part.find(';'), equals = part.find('=');
        // Past this check the part holds a semicolon, so a character other than a space exists at
        // or before it and the name's length cannot go negative.
        if (semicolon == std::string::npos || equals == std::string::npos) continue;
        const size_t first = part.find_first_not_of(' ');
        phases[part.substr(first, semicolon - first)] = part.substr(equals + 1);
    }
    return phases;
}

TEST(ServerTiming, ASpendOfAKnownSessionIsOneDatabaseRoundTripAndTheHeaderIsSentOnlyWhenAsked) {
    QUARRO_NEEDS_OWN_SERVER("one with the timing header, and one keep-alive connection to one server");
    ServerProcess timed(clusterConninfo(), R"({"timingHeader":true})");
    Ledger ledger;
    const std::string token = login(timed.url(), uniqueName("device"));
    // One keep-alive connection is served by one server thread, so by one database connection, whose
    // statements are prepared on their first use: the counts below are of the requests after the first.
    httplib::Client http(timed.url());
    http.set_keep_alive(true);
    for (const char* id : {"t1", "t2"})
        serverTiming(http, token, spendBody(-1, id));
    // The spend's own statement checks the session the server already knows.
    const auto phases = serverTiming(http, token, spendBody(-1, "t3"));
    EXPECT_EQ(phases.count("sql") ? phases.at("sql") : "none", "1");
    for (const char* name : {"parse", "auth", "store", "commit", "total"})
        EXPECT_TRUE(phases.count(name)) << name;
    // A plain event: the session's look-up, then one statement.
    const std::string plain = R"({"eventKey":"levelWon","attributes":{}})";
    serverTiming(http, token, plain);
    EXPECT_EQ(serverTiming(http, token, plain)["sql"], "2");
    EXPECT_EQ(ledger.rows(token, "spend"), 3);

    ServerProcess untimed;
    httplib::Client other(untimed.url());
    EXPECT_TRUE(serverTiming(other, login(untimed.url(), uniqueName("device")), spendBody(-1, "t4")).empty());
}

TEST_F(ServerApi, AClientNeverAddsCoins) {
    const std::string token = newDevice();
    const struct {
        const char* body;
        int status;
    } cases[] = {
        {R"({"eventKey":"coinsAdd","attributes":{"amount":5},"requestId":"a1"})", 403},
        {R"({"eventKey":"coinsAdd","attributes":{"amount":0},"requestId":"a2"})", 403},
        {R"({"eventKey":"coinsAdd","attributes":{"amount":9223372036854775807},"requestId":"a3"})", 403},
        {R"({"eventKey":"coinsAdd","attributes":{"amount":-9223372036854775807},"requestId":"a4"})", 400},
        {R"({"eventKey":"coinsAdd","attributes":{"amount":-1}})", 400},
        {R"({"eventKey":"coinsAdd","attributes":{},"requestId":"a5"})", 400},
        {R"({"eventKey":"coinPackage1","attributes":{},"requestId":"a6"})", 400},
        {R"({"eventKey":"addAchievement","attributes":{"name":5},"requestId":"a7"})", 400},
    };
    for (const auto& c : cases) {
        HttpAnswer a = event(token, c.body);
        EXPECT_EQ(a.status, c.status) << c.body << " -> " << a.body;
    }
    EXPECT_EQ(ledger.balance(token), start);
    EXPECT_EQ(ledger.rows(token, "spend") + ledger.rows(token, "purchase"), 0);
}

std::string receiptKey() {
    auto key = readReceiptKey(receiptKeyFile(), nullptr);
    return key ? *key : "";
}

std::string purchaseBody(const std::string& eventKey, const std::string& receipt, const std::string& requestId) {
    // The receipt travels as a JSON string, not as a nested object, so its own quotes must be
    // escaped. The event key and request id are pasted in as they are and must need no escaping.
    return "{\"eventKey\":\"" + eventKey + "\",\"attributes\":{\"receipt\":" + jsonQuoted(receipt) +
           "},\"requestId\":\"" + requestId + "\"}";
}

TEST_F(ServerApi, OnlyASignedReceiptOfThePackagesOwnProductGrantsItsCoinsOncePerTransaction) {
    const std::string token = newDevice();
    const std::string key = receiptKey();
    ASSERT_FALSE(key.empty());
    const Receipt five{kLocalStoreName, "net.halvedge.quarrovessa.iap.coins5", uniqueName("tx"), 1766620800, ""};
    const std::string good = signReceipt(five, key);
    Receipt other = five;
    other.transactionId = uniqueName("tx");
    std::string altered = signReceipt(other, key);
    altered.replace(altered.find("coins5"), 6, "coins100"); // the signature no longer fits
    const struct {
        std::string eventKey, receipt, requestId;
        int status;
    } cases[] = {
        {"coinPackage1", signReceipt(other, "not the store's key"), "p-forged", 403},
        {"coinPackage4", altered, "p-altered", 403},
        {"coinPackage4", signReceipt(other, key), "p-other-product", 403},
        {"coinPackage1", "{\"store\":\"quarro-local\"}", "p-malformed", 400},
        {"coinPackage1", good, "p-good", 200},
        {"coinPackage1", good, "p-good", 200},        // the same request again: its first answer
        {"coinPackage1", good, "p-replayed", 409},    // the same receipt as a new request
    };
    for (const auto& c : cases) {
        HttpAnswer a = event(token, purchaseBody(c.eventKey, c.receipt, c.requestId));
        EXPECT_EQ(a.status, c.status) << c.requestId << " -> " << a.body;
    }
    // Another device with the same receipt gets nothing either.
    const std::string thief = newDevice();
    EXPECT_EQ(event(thief, purchaseBody("coinPackage1", good, "p-stolen")).status, 409);
    EXPECT_EQ(ledger.balance(thief), start);
    EXPECT_EQ(ledger.rows(token, "purchase"), 1);
    EXPECT_EQ(ledger.balance(token), start + 5);
}

TEST_F(ServerApi, EveryRequestButTheLoginNeedsAnUnexpiredSessionOfItsOwnAccount) {
    const std::string mine = newDevice(), theirs = newDevice();
    const std::string unknown(64, 'a');
    for (const auto& [path, method] : std::vector<std::pair<std::string, std::string>>{
             {"/v1/account", "GET"}, {"/v1/events", "POST"}, {"/v1/properties/packages", "GET"}, {"/v1/messages", "GET"}}) {
        for (const std::string& token : {std::string(), unknown, std::string("short")}) {
            HttpAnswer a = request(server.url(), method, path, spendBody(-1, "x"), token);
            EXPECT_EQ(a.status, 401) << path << " with '" << token << "'";
            EXPECT_NE(a.body.find(kNotAuthorized), std::string::npos);
        }
    }
    // My token spends my coins only.
    ASSERT_EQ(event(mine, spendBody(-1, "mine")).status, 200);
    EXPECT_EQ(ledger.balance(mine), start - 1);
    EXPECT_EQ(ledger.balance(theirs), start);
    // An expired session is refused, also one that the server has already seen spend.
    ASSERT_EQ(event(theirs, spendBody(-1, "early")).status, 200);
    ledger.db().must("UPDATE session SET expires_at = now() - interval '1 second' WHERE token_hash = $1",
                     {server::sha256Hex(theirs)});
    for (const char* id : {"late", "later"})
        EXPECT_EQ(event(theirs, spendBody(-1, id)).status, 401) << id;
    EXPECT_EQ(request(server.url(), "GET", "/v1/account", "", theirs).status, 401);
    EXPECT_EQ(ledger.balance(theirs), start - 1);
    // Only the hash of a token is stored.
    EXPECT_EQ(ledger.db().must("SELECT count(*) FROM session WHERE token_hash = $1", {mine}).integer(0, 0), 0);
}

TEST_F(ServerApi, HostileBodiesAreRefusedWithA4xxAndChangeNothing) {
    const std::string token = newDevice();
    const struct {
        std::string name, body;
    } cases[] = {
        {"not JSON", "coinsAdd please"},
        {"100,000 deep", std::string(100000, '[') + std::string(100000, ']')},
        {"deep within the size limit", std::string(30000, '[') + std::string(30000, ']')},
        {"10 MB", "{\"eventKey\":\"errorLog\",\"attributes\":{\"m\":\"" + std::string(10 * 1024 * 1024, 'x') + "\"}}"},
        {"an array", "[]"},
        {"eventKey a number", R"({"eventKey":7,"requestId":"h1"})"},
        {"amount a text", R"({"eventKey":"coinsAdd","attributes":{"amount":"-1"},"requestId":"h2"})"},
        {"amount a decimal", R"({"eventKey":"coinsAdd","attributes":{"amount":-0.5},"requestId":"h3"})"},
        {"attributes an array", R"({"eventKey":"coinsAdd","attributes":[-1],"requestId":"h4"})"},
        {"requestId a number", R"({"eventKey":"coinsAdd","attributes":{"amount":-1},"requestId":4})"},
        {"an unknown member", R"({"eventKey":"coinsAdd","attributes":{"amount":-1},"requestId":"h5","x":1})"},
        {"a bad request id", R"({"eventKey":"coinsAdd","attributes":{"amount":-1},"requestId":"a b"})"},
        {"a nested attribute", R"({"eventKey":"coinsAdd","attributes":{"amount":{"n":-1}},"requestId":"h6"})"},
        {"invalid UTF-8", "{\"eventKey\":\"errorLog\",\"attributes\":{\"m\":\"\xff\"}}"},
    };
    for (const auto& c : cases) {
        HttpAnswer a = event(token, c.body);
        EXPECT_GE(a.status, 400) << c.name;
        EXPECT_LT(a.status, 500) << c.name << ": " << a.body;
    }
    const std::string loginCases[] = {"", "{}", R"({"deviceId":""})", R"({"deviceId":5})", "[", R"({"deviceId":"a b"})"};
    for (const auto& body : loginCases)
        EXPECT_EQ(request(server.url(), "POST", "/v1/auth/device", body).status, 400) << body;
    EXPECT_EQ(ledger.balance(token), start);
    EXPECT_EQ(ledger.rows(token, "spend"), 0);
    // The server is still there.
    EXPECT_EQ(request(server.url(), "GET", "/v1/health").status, 200);
}

TEST_F(ServerApi, TheDatabaseItselfRefusesABalanceChangeOutsideTheLedgerAndAnyLedgerEdit) {
    const std::string token = newDevice();
    const std::string hash = server::sha256Hex(token);
    // A spend beyond the balance, and a spend that adds coins.
    const std::string overdraft = std::to_string(-(start + 10));
    const std::string refused[] = {
        "UPDATE account SET hintcoin = 1000 WHERE id = (SELECT account_id FROM session WHERE token_hash = $1)",
        "UPDATE ledger SET amount = 1000 WHERE account_id = (SELECT account_id FROM session WHERE token_hash = $1)",
        "DELETE FROM ledger WHERE account_id = (SELECT account_id FROM session WHERE token_hash = $1)",
        "INSERT INTO ledger(account_id, amount, reason) SELECT account_id, " + overdraft +
            ", 'spend' FROM session WHERE token_hash = $1",
        "INSERT INTO ledger(account_id, amount, reason) SELECT account_id, 10, 'spend' FROM session WHERE token_hash = $1",
    };
    for (const std::string& sql : refused)
        EXPECT_FALSE(ledger.db().run(sql.c_str(), {hash}).ok()) << sql;
    EXPECT_EQ(ledger.balance(token), start);
    EXPECT_EQ(ledger.db().must("SELECT max(version) FROM schema_version").integer(0, 0),
              server::migrations().back().version);
}

TEST(ServerDrain, OnSigtermTheHealthCheckFailsWhileRequestsAreStillServedAndASecondSignalEndsIt) {
    QUARRO_NEEDS_OWN_SERVER("one to send SIGTERM to");
    ServerProcess server(clusterConninfo(), R"({"drainSeconds":60})");
    const std::string token = login(server.url(), uniqueName("device"));
    ASSERT_EQ(request(server.url(), "GET", "/v1/health").status, 200);
    server.signal(SIGTERM);
    ASSERT_TRUE(eventually([&] { return request(server.url(), "GET", "/v1/health").status == 503; }));
    httplib::Client http(server.url());
    auto health = http.Get("/v1/health");
    ASSERT_TRUE(health);
    EXPECT_NE(health->body.find("DRAINING"), std::string::npos) << health->body;
    EXPECT_EQ(health->get_header_value("Connection"), "close");
    // The load balancer takes it out; until then what reaches it is served.
    EXPECT_EQ(request(server.url(), "POST", "/v1/events", spendBody(-1, "while-draining"), token).status, 200);
    EXPECT_EQ(request(server.url(), "GET", "/v1/account", "", token).status, 200);
    server.stop(SIGTERM);
    EXPECT_EQ(request(server.url(), "GET", "/v1/health").status, 0);
}

TEST(ServerRateLimit, RequestsBeyondADevicesAllowanceAreRefusedAndChangeNothing) {
    QUARRO_NEEDS_OWN_SERVER("one with a low rate limit");
    ServerProcess server(clusterConninfo(), R"({"startingCoins":100,"requestsPerSecond":1,"requestBurst":3})");
    Ledger ledger;
    const std::string token = login(server.url(), uniqueName("device"));
    int refused = 0;
    for (int i = 0; i < 20; ++i) {
        const HttpAnswer a = request(server.url(), "POST", "/v1/events", spendBody(-1, "r" + std::to_string(i)), token);
        if (a.status == 429) {
            ++refused;
            EXPECT_NE(a.body.find("LIMIT_EXCEEDED"), std::string::npos);
        } else {
            EXPECT_EQ(a.status, 200) << a.body;
        }
    }
    EXPECT_GT(refused, 0);
    // Only the spends that were let through are in the ledger.
    EXPECT_EQ(ledger.rows(token, "spend"), 20 - refused);
    EXPECT_EQ(ledger.balance(token), 100 - (20 - refused));
    EXPECT_EQ(ledger.unbalancedAccounts(), 0);
}

TEST_F(ServerApi, ThePackageSetIsTheServersOwn) {
    const std::string token = newDevice();
    HttpAnswer a = request(server.url(), "GET", "/v1/properties/packages", "", token);
    ASSERT_EQ(a.status, 200);
    std::string error;
    auto set = protocol::readPropertyAnswer(a.body, error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->property.size(), 4u);
    // Each property value is JSON kept as text, hence the search inside it.
    EXPECT_NE(set->property["p4"].find("\"amount\":100"), std::string::npos);
    // Sent with a valid session, so the answer is about the unknown name and not about
    // authorization.
    EXPECT_EQ(request(server.url(), "GET", "/v1/properties/other", "", token).status, 404);
}

} // namespace
} // namespace quarro
