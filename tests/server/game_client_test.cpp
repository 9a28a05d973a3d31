// The game's account service over HttpBackendClient against quarro-server, and the faults it must
// live through: a killed server, a restarted database, two servers on one database.
#include "server_harness.h"

#include "engine/engine.h"
#include "netclient/http_backend_client.h"
#include "services/backend_receivers.h"
#include "services/gs_connection_test_controller.h"
#include "protocol/receipt.h"
#include "services/user_service.h"

#include "../support/scratch.h"

namespace quarro {
namespace {

using namespace testing;

// Stands in for the scene controller on the main camera: keeps the message panels it is asked to show.
class MessageScreen : public Component, public MessagePanelReceiver {
  public:
    // Messages are added and not replaced, so a message shown twice leaves two entries. The tests
    // rely on this when they expect a size of exactly 1.
    std::vector<SimpleMessage> messages;
    void showMessagePanel(const SimpleMessage& m) override { messages.push_back(m); }
};

// Sits on the object with the purchase controller's name and counts the calls, which gives a test
// something to wait for when the package set arrives.
class PackagesProbe : public Component, public BackendPackagesReceiver {
  public:
    int updates = 0;
    void updateBackendPackages() override { ++updates; }
};

// The times are short so that the tests with a killed server notice its loss and its return
// quickly. The database path is the outbox file, which also holds the device id.
HttpBackendConfig clientConfig(const std::string& url, const std::string& outboxFile) {
    HttpBackendConfig config;
    config.url = url;
    config.local.databasePath = outboxFile;
    config.local.packagesFile = std::filesystem::path(QUARRO_ASSETS_DIR) / "Backend" / "packages.json";
    config.probeSeconds = 0.05;
    config.connectTimeoutSeconds = 1;
    config.readTimeoutSeconds = 3;
    return config;
}

// A game scene with the account service over the network client; its outbox and device id live in
// `outboxFile`, so a second Game on the same file is the same device after a restart.
class Game {
  public:
    // The scene is built by a stored function, so it captures the address and file name by value:
    // the constructor's references may be gone by the time a scene is loaded.
    Game(const std::string& url, const std::string& outboxFile) {
        engine.scenes().add("game", [this, url, outboxFile](Scene& s) {
            GameObject& camera = s.createObject(kMainCameraName);
            screen = &camera.addComponent<MessageScreen>();
            user.mainCamera = &camera;
            purchases = &s.createObject(kIapControllerName).addComponent<PackagesProbe>();
            GameObject& panel = s.createObject("GSConnectionTestPanel");
            connection = &panel.addComponent<GSConnectionTestController>();
            connection->okButton = &s.createObject("okButton", &panel);
            connection->waitingForConnection = &s.createObject("waitingForConnection", &panel);
            // The panel starts hidden. The test that needs it shows it by hand.
            panel.setShown(false);
            // The raw pointer is taken before the client is moved into the service, which owns it
            // from then on. It is valid as long as the service lives.
            auto made = std::make_unique<HttpBackendClient>(clientConfig(url, outboxFile), engine.log());
            client = made.get();
            service = &s.createObject("backend").addComponent<UserService>(user, std::move(made));
            service->gSConnectionTest = connection;
        });
        // Until the builder has run, the pointers to the screen, client and service are null.
        engine.scenes().loadNow("game");
    }
    // The static pointer would otherwise still point at a destroyed service when the next Game of
    // the same process starts, as happens in the test that restarts the game. This body runs
    // before the engine and its scene are destroyed.
    ~Game() { UserService::instance = nullptr; }

    // Steps the engine in frames of 1/60 second until the condition holds, and returns false if
    // the limit passes first. The engine is stepped nowhere else here, so the game stands still
    // between two calls.
    bool until(const std::function<bool()>& done, double limitSeconds = 30) {
        return eventually(done, [this] { engine.step(1.0f / 60.0f); }, limitSeconds);
    }

    // Declared before the engine and so destroyed after it, because the service in the engine's
    // scene is built on this object. It starts with 0 coins, so a balance of 3 must have come from
    // the server.
    UserDO user{0};
    Engine engine;
    MessageScreen* screen = nullptr;
    PackagesProbe* purchases = nullptr;
    GSConnectionTestController* connection = nullptr;
    HttpBackendClient* client = nullptr;
    UserService* service = nullptr;
};

std::string sessionOf(HttpBackendClient& client, const std::string& url) {
    // A login of the same device gives the test a session of the same account.
    return login(url, client.outboxFile().deviceId());
}

class GameOnServer : public ::testing::Test {
  protected:
    // Runs after the test body, when its servers and games are gone, and checks the ledger after
    // every test of this fixture, whatever else the test looked at.
    void TearDown() override { EXPECT_EQ(ledger.unbalancedAccounts(), 0); }
    // Gives the same path on each call within a test, so a second Game there is the same device.
    // GoogleTest makes a new fixture object for each test, and with it a new folder.
    std::string outbox() const { return folder.file("backend-remote.sqlite3"); }

    ScratchFolder folder;
    Ledger ledger;
    const int64_t start = startingCoins();
};

TEST_F(GameOnServer, FirstStartGoesThroughNotAuthorizedToTheBalanceAndThePackages) {
    ServerProcess server;
    Game game(server.url(), outbox());
    ASSERT_TRUE(game.until([&] { return game.purchases->updates > 0; }));
    EXPECT_TRUE(game.service->gsAvailable);
    // The balance came first: the package set asked for before the login went out after its reply.
    EXPECT_EQ(game.user.getCoinNumber(), start);
    // Each load appends the four packages; the held request and the one after the balance may both be in.
    EXPECT_GE(game.service->productSourceList.size(), 4u);
    EXPECT_EQ(game.service->productSourceList.size() % 4, 0u);
    EXPECT_EQ(game.service->productSourceList[3].amount, 100);
    // The package set asked for before the login waited for it: no request failed, nothing was reported.
    EXPECT_EQ(ledger.db()
                  .must("SELECT count(*) FROM event_log e JOIN session s ON s.account_id = e.account_id WHERE "
                        "s.token_hash = $1 AND e.event_key = 'errorLog'",
                        {server::sha256Hex(sessionOf(*game.client, server.url()))})
                  .integer(0, 0),
              0);
}

TEST_F(GameOnServer, AHintSpendReachesTheLedgerOnce) {
    ServerProcess server;
    Game game(server.url(), outbox());
    ASSERT_TRUE(game.until([&] { return game.user.getCoinNumber() == start; }));
    game.user.credit(-1);
    game.service->addCoin(-1);
    ASSERT_TRUE(game.until([&] { return game.client->outboxFile().outbox().empty() && game.client->inFlight() == 0; }));
    const std::string token = sessionOf(*game.client, server.url());
    EXPECT_EQ(ledger.rows(token, "spend"), 1);
    EXPECT_EQ(ledger.balance(token), start - 1);
    ASSERT_TRUE(game.until([&] { return game.user.getCoinNumber() == start - 1; }));
}

TEST_F(GameOnServer, AnAchievementAwardsItsCoinsAndItsMessageIsShownOnce) {
    QUARRO_NEEDS_OWN_SERVER("one with an achievement award of its own");
    ServerProcess server(clusterConninfo(), R"({"achievements":{"firstWin":{"title":"First win","hintcoin":2}}})");
    Game game(server.url(), outbox());
    ASSERT_TRUE(game.until([&] { return game.user.getCoinNumber() == 3; }));
    game.service->addAchievement("firstWin");
    game.service->addAchievement("firstWin");
    ASSERT_TRUE(game.until([&] { return game.user.getCoinNumber() == 5; }));
    ASSERT_TRUE(game.until([&] { return !game.screen->messages.empty(); }));
    // More rounds of message polling bring nothing new.
    for (int i = 0; i < 5; ++i) {
        const uint64_t before = game.engine.time().frameCount;
        game.until([&] { return game.engine.time().frameCount > before + 10; });
    }
    ASSERT_EQ(game.screen->messages.size(), 1u);
    EXPECT_EQ(game.screen->messages[0].body, "First win");
    EXPECT_EQ(game.screen->messages[0].type, MessageType::ACHIEVEMENT);
    EXPECT_EQ(ledger.rows(sessionOf(*game.client, server.url()), "achievement"), 1);
}

TEST_F(GameOnServer, ABoughtPackageIsGrantedForItsReceiptOnly) {
    ServerProcess server;
    Game game(server.url(), outbox());
    ASSERT_TRUE(game.until([&] { return game.user.getCoinNumber() == start; }));
    auto key = readReceiptKey(receiptKeyFile(), nullptr);
    ASSERT_TRUE(key);
    const Receipt receipt{kLocalStoreName, "net.halvedge.quarrovessa.iap.coins15", uniqueName("tx"), 1766620800, ""};
    game.service->buyCoinRequest("coinPackage2");                           // no receipt: nothing
    game.service->buyCoinRequest("coinPackage2", signReceipt(receipt, *key)); // 15 coins
    game.service->buyCoinRequest("coinPackage2", signReceipt(receipt, *key)); // the same purchase again
    ASSERT_TRUE(game.until([&] { return game.client->outboxFile().outbox().empty() && game.client->inFlight() == 0; }));
    ASSERT_TRUE(game.until([&] { return game.user.getCoinNumber() == start + 15; }));
    EXPECT_EQ(ledger.rows(sessionOf(*game.client, server.url()), "purchase"), 1);
}

TEST_F(GameOnServer, AScriptMessageFromTheServerIsShownOnceWithItsTexts) {
    ServerProcess server;
    Game game(server.url(), outbox());
    ASSERT_TRUE(game.until([&] { return game.user.getCoinNumber() == start; }));
    HttpAnswer account = request(server.url(), "GET", "/v1/account", "", sessionOf(*game.client, server.url()));
    std::string error;
    auto details = protocol::readAccountAnswer(account.body, error);
    ASSERT_TRUE(details) << error;
    const std::string send = std::string(QUARRO_SERVER_BIN) + " --database '" + clusterConninfo() +
                             "' --send-message " + details->userId + " --title 'Winter' --summary 'Snow on level 3'";
    ASSERT_EQ(std::system(send.c_str()), 0);
    ASSERT_TRUE(game.until([&] { return !game.screen->messages.empty(); }));
    for (int i = 0; i < 5; ++i) {
        const uint64_t before = game.engine.time().frameCount;
        game.until([&] { return game.engine.time().frameCount > before + 10; });
    }
    ASSERT_EQ(game.screen->messages.size(), 1u);
    EXPECT_EQ(game.screen->messages[0].title, "Winter");
    EXPECT_EQ(game.screen->messages[0].body, "Snow on level 3");
    EXPECT_EQ(game.screen->messages[0].type, MessageType::MESSAGE);
    // A player nobody has is refused.
    EXPECT_NE(std::system((std::string(QUARRO_SERVER_BIN) + " --database '" + clusterConninfo() +
                           "' --send-message nobody --title a --summary b 2>/dev/null")
                              .c_str()),
              0);
}

TEST_F(GameOnServer, AStoppedServerIsReportedUnavailableAndItsReturnAvailable) {
    QUARRO_NEEDS_OWN_SERVER("one to kill and start again");
    auto server = std::make_unique<ServerProcess>();
    Game game(server->url(), outbox());
    ASSERT_TRUE(game.until([&] { return game.user.getCoinNumber() == 3; }));
    server->stop(SIGKILL);
    ASSERT_TRUE(game.until([&] { return !game.service->gsAvailable; }));
    // The connection panel: retry while the server is away waits; its return closes the panel at once.
    game.connection->object().setShown(true);
    game.connection->closeGsConnectionTestPanel();
    EXPECT_TRUE(game.connection->startWaitingTime);
    EXPECT_TRUE(game.connection->waitingForConnection->shown());
    server->start();
    ASSERT_TRUE(game.until([&] { return game.service->gsAvailable; }));
    EXPECT_FALSE(game.connection->object().shown());
    EXPECT_FALSE(game.connection->startWaitingTime);
}

TEST_F(GameOnServer, SpendsKeptWhileTheServerIsKilledAreAppliedExactlyOnceAfterItsRestart) {
    QUARRO_NEEDS_OWN_SERVER("one to kill and start again");
    ServerProcess server;
    std::string token;
    {
        Game game(server.url(), outbox());
        ASSERT_TRUE(game.until([&] { return game.user.getCoinNumber() == 3; }));
        token = sessionOf(*game.client, server.url());
        // Held, the server takes the connection but cannot answer: the spend is surely on its way
        // as the server dies, however fast the machine.
        server.signal(SIGSTOP);
        game.service->addCoin(-1); // on its way as the server dies
        server.stop(SIGKILL);
        game.service->addCoin(-1); // made offline
        ASSERT_TRUE(game.until([&] { return !game.service->gsAvailable; }));
        EXPECT_EQ(game.client->outboxFile().outbox().size(), 2u);
    }
    // The game is restarted too: the requests come from its outbox file.
    server.start();
    Game again(server.url(), outbox());
    ASSERT_TRUE(again.until([&] { return again.client->outboxFile().outbox().empty(); }));
    ASSERT_TRUE(again.until([&] { return again.user.getCoinNumber() == 1; }));
    EXPECT_EQ(ledger.rows(token, "spend"), 2);
    EXPECT_EQ(ledger.balance(token), 1);
}

TEST_F(GameOnServer, EveryAcknowledgedSpendIsInTheLedgerOnceThroughAKillLoop) {
    QUARRO_NEEDS_OWN_SERVER("one to kill and start again");
    ServerProcess server(clusterConninfo(), R"({"startingCoins":100})");
    Game game(server.url(), outbox());
    ASSERT_TRUE(game.until([&] { return game.user.getCoinNumber() == 100; }));
    const std::string token = sessionOf(*game.client, server.url());
    int acknowledged = 0;
    constexpr int kSpends = 30;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < kSpends / 3; ++i)
            game.client->logEvent({kCoinsAddEvent, {{"amount", int64_t(-1)}}, true},
                                  [&](const BackendAnswer& a) { acknowledged += a.hasErrors() ? 0 : 1; });
        game.until([&] { return game.client->inFlight() < 5; });
        server.stop(SIGKILL);
        server.start();
    }
    ASSERT_TRUE(game.until([&] { return game.client->outboxFile().outbox().empty(); }, 60));
    EXPECT_EQ(ledger.rows(token, "spend"), kSpends);
    EXPECT_EQ(acknowledged, kSpends);
    EXPECT_EQ(ledger.balance(token), 100 - kSpends);
}

TEST_F(GameOnServer, TwoServersOnOneDatabaseServeOneAccount) {
    QUARRO_NEEDS_OWN_SERVER("two of its own, each reached on its own port, and three coins to start with");
    ServerProcess first, second;
    const std::string device = uniqueName("device");
    const std::string token = login(first.url(), device);
    // A session made by one server is good on the other: neither keeps any of its own.
    EXPECT_EQ(request(second.url(), "POST", "/v1/events", spendBody(-1, "one"), token).status, 200);
    EXPECT_EQ(request(first.url(), "POST", "/v1/events", spendBody(-1, "one"), token).status, 200);
    EXPECT_EQ(ledger.rows(token, "spend"), 1);
    std::atomic<int> succeeded{0};
    std::vector<std::thread> spenders;
    for (int i = 0; i < 20; ++i)
        spenders.emplace_back([&, i] {
            const std::string& url = i % 2 ? first.url() : second.url();
            if (request(url, "POST", "/v1/events", spendBody(-1, "both-" + std::to_string(i)), token).status == 200)
                ++succeeded;
        });
    for (auto& t : spenders)
        t.join();
    EXPECT_EQ(succeeded, 2);
    EXPECT_EQ(ledger.balance(token), 0);
}

TEST(ServerOnRestartedDatabase, TheServerRecoversWithoutARestartOfItsOwn) {
    QUARRO_NEEDS_OWN_SERVER("one on a PostgreSQL of its own to stop and restart");
    // A cluster of this test's own, so that restarting it disturbs no other test.
    ScratchFolder folder;
    const std::string script = std::string(QUARRO_SOURCE_DIR) + "/server/test_cluster.sh";
    const std::string state = folder.file("cluster");
    ASSERT_EQ(std::system((script + " setup " + state + " >/dev/null").c_str()), 0);
    std::ifstream in(state);
    std::string conninfo, dir;
    std::getline(in, conninfo);
    std::getline(in, dir);
    {
        ServerProcess server(conninfo);
        const std::string token = login(server.url(), uniqueName("device"));
        ASSERT_EQ(request(server.url(), "POST", "/v1/events", spendBody(-1, "before"), token).status, 200);
        const std::string pg = std::string(QUARRO_SOURCE_DIR) + "/server/pg.sh";
        ASSERT_EQ(std::system((pg + " stop " + dir + "/data").c_str()), 0);
        EXPECT_EQ(request(server.url(), "GET", "/v1/account", "", token).status, 503);
        EXPECT_EQ(request(server.url(), "GET", "/v1/health").status, 503);
        // Nothing was done: the answer says when to send the same request again.
        httplib::Client http(server.url());
        auto gone = http.Post("/v1/events", {{"Authorization", "Bearer " + token}}, spendBody(-1, "during"),
                              "application/json");
        ASSERT_TRUE(gone);
        EXPECT_EQ(gone->status, 503);
        EXPECT_EQ(gone->get_header_value("Retry-After"), "1");
        ASSERT_EQ(std::system((pg + " restart " + dir + "/data").c_str()), 0);
        EXPECT_EQ(request(server.url(), "POST", "/v1/events", spendBody(-1, "after"), token).status, 200);
        EXPECT_EQ(request(server.url(), "POST", "/v1/events", spendBody(-1, "before"), token).status, 200);
        Ledger ledger(conninfo);
        EXPECT_EQ(ledger.rows(token, "spend"), 2);
        EXPECT_EQ(ledger.balance(token), 1);
        EXPECT_EQ(ledger.unbalancedAccounts(), 0);
    }
    EXPECT_EQ(std::system((script + " cleanup " + state).c_str()), 0);
}

} // namespace
} // namespace quarro
