// Tests of the embedded backend: accounts, the balance rules, packages, idempotent resends, bad files.
#include "backend_test_support.h"
#include "engine/log.h"
#include "services/local_backend.h"

#include <gtest/gtest.h>

namespace quarro {
namespace {

using testing::RawDatabase;
using ScratchFolder = testing::BackendFolder;

// Gives nullopt when the account request is refused or carries no currencies, so a comparison with
// a number fails instead of reading a balance that is not there.
std::optional<int64_t> balance(LocalBackend& backend) {
    const AccountDetailsAnswer answer = backend.accountDetails(backend.deviceId());
    if (answer.hasErrors() || !answer.currencies) return std::nullopt;
    return answer.currencies->at(kHintcoinCurrency);
}

// An empty request id is the default for tests that do not look at resends. The earned achievement
// is dropped here; the achievement test calls logEvent() directly to see it.
BackendAnswer event(LocalBackend& backend, LogEventRequest request, std::string requestId = {}) {
    std::optional<AchievementEarnedMessage> earned;
    return backend.logEvent(backend.deviceId(), request, requestId, earned);
}

LogEventRequest coinsAdd(int64_t amount) {
    return {kCoinsAddEvent, {{"amount", amount}}, true};
}

// A package bought through the store: its event with a receipt signed for that package's product,
// a new transaction each time.
LogEventRequest bought(const char* eventKey) {
    // Shared by all calls in the process, giving "bought-1", "bought-2" and so on, so two
    // purchases against one database do not collide as ALREADY_USED.
    static int transaction = 0;
    const std::map<std::string, std::string> products = {
        {"coinPackage1", "net.halvedge.quarrovessa.iap.coins5"},
        {"coinPackage2", "net.halvedge.quarrovessa.iap.coins15"},
        {"coinPackage4", "net.halvedge.quarrovessa.iap.coins100"}};
    // A key outside the table makes at() throw, so a new package must be added to products before
    // this helper can buy it.
    return {eventKey,
            {{"receipt", testing::signedReceipt(products.at(eventKey), "bought-" + std::to_string(++transaction))}},
            true};
}

TEST(LocalBackend, UnknownDeviceIsNotAuthorizedUntilItAuthenticates) {
    ScratchFolder folder;
    Log log;
    LocalBackend backend(folder.config(), log);
    // The device id exists as soon as the backend is built; it is the account that waits for
    // authentication.
    EXPECT_EQ(backend.deviceId().size(), 32u);

    const AccountDetailsAnswer before = backend.accountDetails(backend.deviceId());
    EXPECT_EQ(before.errors, (BackendErrors{{"authentication", "NOTAUTHORIZED"}}));
    // Changing the balance needs an account just as reading it does. A refused spend must leave no
    // trace either: the balance after the login is the full 3.
    EXPECT_EQ(event(backend, coinsAdd(-1)).errors, (BackendErrors{{"authentication", "NOTAUTHORIZED"}}));

    EXPECT_FALSE(backend.authenticateDevice(backend.deviceId()).hasErrors());
    EXPECT_EQ(balance(backend), 3);
    // Logging in again keeps the account as it is.
    ASSERT_FALSE(event(backend, coinsAdd(-1)).hasErrors());
    EXPECT_FALSE(backend.authenticateDevice(backend.deviceId()).hasErrors());
    EXPECT_EQ(balance(backend), 2);
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST(LocalBackend, DeviceAndBalanceOutliveTheRun) {
    ScratchFolder folder;
    Log log;
    std::string device;
    {
        // The inner scope destroys the first backend before the second opens the file, so the
        // balance of 3 - 1 = 2 can come only from what was stored.
        LocalBackend backend(folder.config(), log);
        device = backend.deviceId();
        backend.authenticateDevice(device);
        event(backend, coinsAdd(-1));
    }
    LocalBackend again(folder.config(), log);
    EXPECT_EQ(again.deviceId(), device);
    EXPECT_EQ(balance(again), 2);
    EXPECT_TRUE(again.persistent());
}

// The amounts sit on the edges of the rules. From 3, spending 3 leaves exactly 0 and passes, while
// 4 is refused and leaves 3. The order of checks shows too: a credit of 2^40 is refused as a
// credit, not for its size, and a spend of 2^40 is reported as out of range, not as lacking funds.
TEST(LocalBackend, BalanceChangesAndTheirLimits) {
    struct Case {
        const char* what;
        LogEventRequest request;
        BackendErrors errors;
        int64_t balanceAfter; // from 3
    } cases[] = {
        {"a spend", coinsAdd(-1), {}, 2},
        {"spending everything", coinsAdd(-3), {}, 0},
        {"a spend below zero", coinsAdd(-4), {{"hintcoin", "INSUFFICIENT_FUNDS"}}, 3},
        // Whoever can write the outbox could mint coins: the client only ever spends.
        {"a grant", coinsAdd(10), {{"amount", "CREDIT_REFUSED"}}, 3},
        {"a grant past 32 bits", coinsAdd(INT32_MAX), {{"amount", "CREDIT_REFUSED"}}, 3},
        {"a grant beyond 32 bits", coinsAdd(int64_t(1) << 40), {{"amount", "CREDIT_REFUSED"}}, 3},
        {"a spend beyond 32 bits", coinsAdd(-(int64_t(1) << 40)), {{"amount", "OUT_OF_RANGE"}}, 3},
        {"a spend of nothing", coinsAdd(0), {}, 3},
        {"no amount", {kCoinsAddEvent, {}, false}, {{"amount", "REQUIRED"}}, 3},
        {"an amount as text",
         {kCoinsAddEvent, {{"amount", std::string("5")}}, false},
         {{"amount", "REQUIRED"}},
         3},
        {"package 1 with its receipt",
         {"coinPackage1", {{"receipt", testing::signedReceipt("net.halvedge.quarrovessa.iap.coins5", "t1")}}, true},
         {},
         8},
        {"package 4 with its receipt",
         {"coinPackage4", {{"receipt", testing::signedReceipt("net.halvedge.quarrovessa.iap.coins100", "t1")}}, true},
         {},
         103},
        {"an unknown event", {"coinPackage9", {}, true}, {{"eventKey", "UNRECOGNISED"}}, 3},
        {"an error report", {kErrorLogEvent, {{"methodName", std::string("m")}}, false}, {}, 3},
    };
    for (const auto& c : cases) {
        // A new database for each case keeps the starting balance at 3 and lets two cases use
        // transaction "t1" without one spending the other's.
        ScratchFolder folder;
        Log log;
        LocalBackend backend(folder.config(), log);
        backend.authenticateDevice(backend.deviceId());
        EXPECT_EQ(event(backend, c.request).errors, c.errors) << c.what;
        EXPECT_EQ(balance(backend), c.balanceAfter) << c.what;
    }
}

// A coin package is granted only for a receipt the store signed for that very package, once per
// transaction, in the amount of the backend's own package list.
TEST(LocalBackend, PackagesAreGrantedOnlyForVerifiedReceiptsOncePerTransaction) {
    const std::string coins5 = "net.halvedge.quarrovessa.iap.coins5";
    const std::string good = testing::signedReceipt(coins5, "t-good");
    std::string forged = testing::signedReceipt(coins5, "t-forged");
    // The receipt text ends with the last signature digit, a quote and a brace, so the third
    // character from the end is that digit. Swapping it for another hex digit, 'b' if it was 'a'
    // and 'a' otherwise, keeps the receipt well formed: it must fail on the signature and not as
    // MALFORMED.
    forged[forged.size() - 3] = forged[forged.size() - 3] == 'a' ? 'b' : 'a';
    const auto package1 = [](std::map<std::string, EventAttribute> attributes) {
        return LogEventRequest{"coinPackage1", std::move(attributes), true};
    };
    // Each refusal must come from its own check. A valid receipt for the small package is still
    // WRONG_PRODUCT for the large one, and an event key outside the package list is refused as
    // such although its receipt is properly signed. A client's amount of 1000 has no effect: 3 + 5
    // = 8.
    struct Case {
        const char* what;
        std::vector<LogEventRequest> requests; // sent in order; the last one's answer is checked
        BackendErrors errors;
        int64_t balanceAfter; // from 3
    } cases[] = {
        {"a verified receipt", {package1({{"receipt", good}})}, {}, 8},
        {"no receipt", {package1({})}, {{"receipt", "REQUIRED"}}, 3},
        {"a receipt as a number", {package1({{"receipt", int64_t(5)}})}, {{"receipt", "REQUIRED"}}, 3},
        {"a forged signature", {package1({{"receipt", forged}})}, {{"receipt", "INVALID_SIGNATURE"}}, 3},
        {"signed with another key",
         {package1({{"receipt", testing::signedReceipt(coins5, "t-other", "another-key")}})},
         {{"receipt", "INVALID_SIGNATURE"}},
         3},
        {"a receipt that is not one", {package1({{"receipt", std::string("{\"store\":1}")}})},
         {{"receipt", "MALFORMED"}}, 3},
        {"the same receipt again", {package1({{"receipt", good}}), package1({{"receipt", good}})},
         {{"receipt", "ALREADY_USED"}}, 8},
        {"a receipt of the small package for the large one",
         {{"coinPackage4", {{"receipt", good}}, true}},
         {{"receipt", "WRONG_PRODUCT"}},
         3},
        {"an amount the client asks for",
         {package1({{"receipt", good}, {"amount", int64_t(1000)}})},
         {},
         8},
        {"a receipt for a product the backend does not sell",
         {{"coinPackage9", {{"receipt", testing::signedReceipt("net.halvedge.quarrovessa.iap.coins9", "t9")}}, true}},
         {{"eventKey", "UNRECOGNISED"}},
         3},
    };
    for (const auto& c : cases) {
        // The receipt "good" appears in several cases. With a shared database its transaction
        // would be used up after the first one, and the later cases would answer ALREADY_USED.
        ScratchFolder folder;
        Log log;
        LocalBackend backend(folder.config(), log);
        backend.authenticateDevice(backend.deviceId());
        BackendAnswer last;
        // Earlier requests of a case only prepare the state. For the repeated receipt the first
        // request grants 5 and the second is refused, so the balance stays at 8 rather than
        // reaching 13.
        for (const auto& request : c.requests)
            last = event(backend, request);
        EXPECT_EQ(last.errors, c.errors) << c.what;
        EXPECT_EQ(balance(backend), c.balanceAfter) << c.what;
    }
}

TEST(LocalBackend, WithoutAKeyNoPackageIsGranted) {
    Log log;
    // The last configuration member, the receipt key, is left unset. A backend that cannot check
    // signatures must refuse the purchase with its own error instead of granting it unchecked.
    LocalBackend backend({LocalBackend::memoryPath, testing::shippedPackages(), 3, {}}, log);
    backend.authenticateDevice(backend.deviceId());
    const LogEventRequest request{
        "coinPackage1", {{"receipt", testing::signedReceipt("net.halvedge.quarrovessa.iap.coins5", "t")}}, true};
    EXPECT_EQ(event(backend, request).errors, (BackendErrors{{"receipt", "NO_KEY"}}));
    EXPECT_EQ(balance(backend), 3);
}

// A missing table is treated as an older file and added in place. A table with the wrong columns
// is a different matter: there the whole file is moved aside, as the test of unusable files shows.
TEST(LocalBackend, AGrantedTransactionIsRecordedAndAnOlderFileGainsTheTable) {
    ScratchFolder folder;
    Log log;
    {
        // Builds a complete file with an account in it, then closes it, so that the tables can be
        // dropped while no backend has it open.
        LocalBackend backend(folder.config(), log);
        backend.authenticateDevice(backend.deviceId());
    }
    {
        RawDatabase raw(folder.backendFile());
        raw.exec("DROP TABLE purchase; DROP TABLE app_event");
    }
    LocalBackend backend(folder.config(), log);
    EXPECT_EQ(balance(backend), 3) << "the account of the older file is kept";
    const LogEventRequest request{
        "coinPackage2", {{"receipt", testing::signedReceipt("net.halvedge.quarrovessa.iap.coins15", "t-15")}}, true};
    EXPECT_FALSE(event(backend, request).hasErrors());
    // Uses the second dropped table, so both are shown to be back and writable, not just the one
    // that purchases need.
    EXPECT_TRUE(backend.recordAppEvent(backend.deviceId(), "activateApp", "{}", 1700000001));
    // A second connection reads the file while the backend is still open, so the rows must already
    // be committed. It joins columns with '|' and rows with a line break.
    RawDatabase raw(folder.backendFile());
    EXPECT_EQ(raw.rows("SELECT transaction_id, product_id, amount FROM purchase"),
              "t-15|net.halvedge.quarrovessa.iap.coins15|15");
    EXPECT_EQ(raw.rows("SELECT name, parameters, at FROM app_event"), "activateApp|{}|1700000001");
    // The account's 3 coins plus the 15 of the package; the purchase row above records the same
    // 15.
    EXPECT_EQ(balance(backend), 18);
}

// No client-side event credits coins: not a positive "coinsAdd", not a package's bare event key.
TEST(LocalBackend, ClientCreditsWithoutAVerifiedPurchaseAreRefused) {
    ScratchFolder folder;
    Log log;
    LocalBackend backend(folder.config(), log);
    backend.authenticateDevice(backend.deviceId());
    EXPECT_EQ(event(backend, {"coinPackage1", {}, true}).errors, (BackendErrors{{"receipt", "REQUIRED"}}));
    EXPECT_EQ(event(backend, coinsAdd(5)).errors, (BackendErrors{{"amount", "CREDIT_REFUSED"}}));
    EXPECT_EQ(balance(backend), 3);
    // A balance near the top cannot be pushed past 32 bits by a verified purchase either.
    LocalBackend& checked = backend;
    {
        RawDatabase raw(folder.backendFile());
        // Leaves room for 2 more coins below 2147483647. Package 1 would bring the balance to
        // 2147483650, so the whole grant is refused rather than cut to fit. The change is made
        // behind the backend's back, so the next event must read the balance from the file and not
        // from memory.
        raw.exec("UPDATE account SET hintcoin = 2147483645");
    }
    EXPECT_EQ(event(checked, bought("coinPackage1")).errors, (BackendErrors{{"hintcoin", "LIMIT_EXCEEDED"}}));
}

TEST(LocalBackend, ARequestIdIsAppliedOnceAndItsAnswerRepeated) {
    ScratchFolder folder;
    Log log;
    LocalBackend backend(folder.config(), log);
    backend.authenticateDevice(backend.deviceId());
    EXPECT_FALSE(event(backend, coinsAdd(-2), "r1").hasErrors());
    // The repeat reports success without spending again: 3 - 2 = 1. Applied a second time, it
    // would have needed 2 coins with only 1 left and been refused.
    EXPECT_FALSE(event(backend, coinsAdd(-2), "r1").hasErrors());
    EXPECT_EQ(balance(backend), 1);
    // A refusal is remembered too: once coins arrive, the old refused spend must not go through.
    EXPECT_TRUE(event(backend, coinsAdd(-5), "r2").hasErrors());
    // Raises the balance from 1 to 6, enough for the refused spend of 5. If the repeat of "r2"
    // were judged afresh it would pass and leave 1; the remembered refusal keeps 6.
    event(backend, bought("coinPackage1"));
    EXPECT_EQ(event(backend, coinsAdd(-5), "r2").errors, (BackendErrors{{"hintcoin", "INSUFFICIENT_FUNDS"}}));
    EXPECT_EQ(balance(backend), 6);
    RawDatabase raw(folder.backendFile());
    // The repeat adds no second row. Events sent without a request id are not matched with one
    // another, as the achievement test shows with two identical rows.
    EXPECT_EQ(raw.rows("SELECT count(*) FROM event_log WHERE request_id = 'r1'"), "1");
}

TEST(LocalBackend, AchievementsAreRecordedAndEarnedOnce) {
    ScratchFolder folder;
    Log log;
    LocalBackend backend(folder.config(), log);
    backend.authenticateDevice(backend.deviceId());
    std::optional<AchievementEarnedMessage> earned;
    const LogEventRequest request{kAddAchievementEvent, {{"name", std::string("firstWin")}}, false};
    EXPECT_FALSE(backend.logEvent(backend.deviceId(), request, {}, earned).hasErrors());
    ASSERT_TRUE(earned);
    EXPECT_EQ(earned->title, "firstWin");
    // Emptied by hand so that the next check sees what the second call did and not the first
    // call's message.
    earned.reset();
    backend.logEvent(backend.deviceId(), request, {}, earned);
    EXPECT_FALSE(earned);
    RawDatabase raw(folder.backendFile());
    // Both events are logged although only the first one earned the achievement: the log records
    // requests, and whether something was earned is decided apart from it.
    EXPECT_EQ(raw.rows("SELECT event_key, attributes FROM event_log"),
              "addAchievement|{\"name\":\"firstWin\"}\naddAchievement|{\"name\":\"firstWin\"}");
}

TEST(LocalBackend, ShippedPackagesAreServedInOrder) {
    Log log;
    // The database lives in memory, so the test needs no scratch folder. The package list still
    // comes from the shipped file.
    LocalBackend backend({LocalBackend::memoryPath, testing::shippedPackages(), 3, {}}, log);
    EXPECT_EQ(backend.packagesError(), "");
    const PropertySetAnswer answer = backend.propertySet(kPackagesShortCode);
    ASSERT_FALSE(answer.hasErrors());
    ASSERT_EQ(answer.property.size(), 4u);
    std::string error;
    // Each package is held as JSON text under its short name and parsed by the reader. The event
    // name and amount checked here are what ties the event "coinPackage1" to its 5 coins.
    auto p1 = json::parseInto<ProductSource>(answer.property.at("p1"), error);
    ASSERT_TRUE(p1) << error;
    EXPECT_EQ(p1->eventName, "coinPackage1");
    EXPECT_EQ(p1->amount, 5);
    EXPECT_EQ(backend.propertySet("levels").errors, (BackendErrors{{"shortCode", "UNKNOWN"}}));
}

// A bad package file must not stop the backend from starting. It is reported in three places,
// packagesError(), the log and the property answer, and accounts keep working without it.
TEST(LocalBackend, MalformedPackageFileIsNamedAndTheSetAnswersWithAnError) {
    struct Case {
        const char* file;
        // A fragment of the expected message. Where the file is valid JSON it names the package
        // and, for a wrong value, the member as well, such as p2.amount.
        const char* reason;
    } cases[] = {
        {"packages_not_json.json", "line 2"},
        {"packages_missing_p3.json", "p3: missing"},
        {"packages_amount_text.json", "p2.amount: expected an integer, found a string"},
        {"packages_spends_coins.json", "p4.amount: must be above 0"},
        {"packages_steals_coins_add.json", "p2.eventName: \"coinsAdd\" is already another event's key"},
        {"no_such_file.json", "cannot be read"},
    };
    for (const auto& c : cases) {
        Log log;
        const auto file = testing::fixture(c.file);
        LocalBackend backend({LocalBackend::memoryPath, file, 3, {}}, log);
        EXPECT_NE(backend.packagesError().find(file.string()), std::string::npos) << backend.packagesError();
        EXPECT_NE(backend.packagesError().find(c.reason), std::string::npos) << backend.packagesError();
        EXPECT_TRUE(log.contains(file.string())) << c.file;
        const PropertySetAnswer answer = backend.propertySet(kPackagesShortCode);
        EXPECT_TRUE(answer.property.empty()) << c.file;
        ASSERT_EQ(answer.errors.count("packages"), 1u) << c.file;
        // No package event is known without a package list.
        backend.authenticateDevice(backend.deviceId());
        // The key is looked up before the receipt. With no list loaded the answer is UNRECOGNISED,
        // where a known package would have asked for its receipt.
        EXPECT_EQ(event(backend, {"coinPackage1", {}, true}).errors,
                  (BackendErrors{{"eventKey", "UNRECOGNISED"}}));
    }
}

TEST(LocalBackend, UnusableFileIsMovedAsideAndAFreshAccountStarted) {
    struct Case {
        const char* what;
        // Receives the path at which the backend will look for its database, and must leave the
        // file closed, since the backend has to rename it.
        std::function<void(const std::string&)> spoil;
    } cases[] = {
        {"text that is no database", [](const std::string& f) { testing::writeFile(f, "hintcoin=999\n"); }},
        {"a database of another program",
         [](const std::string& f) {
             RawDatabase raw(f);
             raw.exec("CREATE TABLE notes(x)");
         }},
        {"a backend table of another shape",
         [](const std::string& f) {
             {
                 Log quiet;
                 // Starts from a file the backend made itself and closed again, so the outbox
                 // table is the single thing wrong with it. One table of another shape is enough
                 // to give up the file.
                 LocalBackend made({f, {}, 3, {}}, quiet);
             }
             RawDatabase raw(f);
             raw.exec("DROP TABLE outbox; CREATE TABLE outbox(id INTEGER PRIMARY KEY, body TEXT)");
         }},
        {"a newer schema",
         [](const std::string& f) {
             RawDatabase raw(f);
             // The table carries a name the backend also uses, so a familiar name alone does not
             // make the file acceptable; the higher schema number rules it out.
             raw.exec("CREATE TABLE account(x); PRAGMA user_version = 2");
         }},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        c.spoil(folder.backendFile());
        // Read after spoiling and before the backend opens the file, so the comparison below shows
        // that the old contents were moved byte for byte and not altered on the way.
        const std::string before = testing::readFile(folder.backendFile());
        Log log;
        LocalBackend backend(folder.config(), log);
        EXPECT_TRUE(backend.persistent()) << c.what;
        EXPECT_TRUE(log.contains("moved it to " + folder.backendFile() + ".corrupt-1")) << c.what;
        EXPECT_EQ(testing::readFile(folder.backendFile() + ".corrupt-1"), before) << c.what;
        // The replacement has no account, even where the old file held tables of the same names.
        // The device must log in again and starts from 3.
        EXPECT_TRUE(backend.accountDetails(backend.deviceId()).hasErrors()) << c.what;
        backend.authenticateDevice(backend.deviceId());
        EXPECT_EQ(balance(backend), 3) << c.what;
    }
}

TEST(LocalBackend, OutboxKeepsRequestsUntilForgotten) {
    ScratchFolder folder;
    Log log;
    int64_t first = 0;
    std::string firstId;
    {
        LocalBackend backend(folder.config(), log);
        // No login comes first: requests can be kept before the device has an account. keep()
        // returns an optional, so both results are checked before they are used.
        auto a = backend.keep(coinsAdd(-1));
        auto b = backend.keep({"coinPackage2", {}, true});
        ASSERT_TRUE(a && b);
        EXPECT_NE(a->requestId, b->requestId);
        // rfind() with position 0 looks only at the start, which makes this a prefix test: an id
        // is the device id, a slash and a part that differs between requests.
        EXPECT_EQ(a->requestId.rfind(backend.deviceId() + "/", 0), 0u);
        first = a->id;
        firstId = a->requestId;
    }
    LocalBackend backend(folder.config(), log);
    // Comes back oldest first, which lets requests be sent again in the order they were made. The
    // request ids must survive the restart unchanged, because a resend is recognised by its id.
    auto kept = backend.outbox();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].requestId, firstId);
    EXPECT_EQ(kept[0].request.eventKey, "coinsAdd");
    // The amount must return as an integer with its sign. Had storage turned it into text,
    // std::get would throw and the resent event would be refused as having no amount.
    EXPECT_EQ(std::get<int64_t>(kept[0].request.attributes.at("amount")), -1);
    EXPECT_TRUE(kept[0].request.durable);
    EXPECT_EQ(kept[1].request.eventKey, "coinPackage2");
    // Takes the row id, not the request id. The other request must stay, so a confirmed one can be
    // removed without losing those still waiting.
    backend.forget(first);
    EXPECT_EQ(backend.outbox().size(), 1u);
}

} // namespace
} // namespace quarro
