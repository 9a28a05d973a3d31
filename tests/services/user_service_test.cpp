// Tests of the account service over the local backend: login, coins, packages, messages, offline and
// restarts.
#include "app/options.h"
#include "backend_test_support.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "services/backend_receivers.h"
#include "services/gs_connection_test_controller.h"
#include "engine/json_writer.h"
#include "services/local_backend_client.h"
#include "services/user_service.h"

#include "store/settings_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quarro {
namespace {

using testing::RawDatabase;
using ScratchFolder = testing::BackendFolder;

// Runs the account service in a small scene against a real backend file in a scratch folder.
// Requests go from the service to the client, and their answers come back through polling in later
// frames, so the tests step frames between an action and its check. Game builds the scene and
// keeps pointers to its parts; some tests drive the client or the backend directly to control a
// single frame or a lost answer. A second connection reads the same file, so what the player sees
// and what is stored are checked separately.
constexpr float kDt = 1.0f / 60.0f;

// Stands in for the scene controller on the main camera: counts coin refreshes, keeps message panels.
class CoinScreen : public Component, public UserCreditReceiver, public MessagePanelReceiver {
  public:
    explicit CoinScreen(const UserDO& user) : user_(user) {}
    // Reading the balance at the moment of the call keeps passing values visible, such as a local
    // -1 that the backend's answer soon replaces.
    std::vector<int32_t> shown; // the balance at each "userCredit"
    std::vector<SimpleMessage> messages;
    void userCredit() override { shown.push_back(user_.getCoinNumber()); }
    void showMessagePanel(const SimpleMessage& m) override { messages.push_back(m); }

  private:
    // Held by reference, so the record has to outlive this component.
    const UserDO& user_;
};

// Counts the notices that packages have arrived: at least one after a good load, none when the
// package file is refused.
class PurchaseProbe : public Component, public BackendPackagesReceiver {
  public:
    int updates = 0;
    void updateBackendPackages() override { ++updates; }
};

// A game scene with the coin screen, the purchase controller's object, the connection panel and the
// backend service, over the backend file of `config`.
class Game {
  public:
    // Registers a builder for the scene and runs it at once. The builder runs again whenever
    // "game" is loaded, so it copies config and mode, and it sets the pointers below anew each
    // time. It also captures this, so a Game must stay where it was constructed.
    Game(LocalBackendConfig config, BackendMode mode = BackendMode::Local) {
        engine.scenes().add("game", [this, config, mode](Scene& s) {
            GameObject& camera = s.createObject(kMainCameraName);
            screen = &camera.addComponent<CoinScreen>(user);
            user.mainCamera = &camera;
            purchases = &s.createObject(kIapControllerName).addComponent<PurchaseProbe>();
            GameObject& panel = s.createObject("GSConnectionTestPanel");
            connection = &panel.addComponent<GSConnectionTestController>();
            connection->okButton = &s.createObject("okButton", &panel);
            connection->waitingForConnection = &s.createObject("waitingForConnection", &panel);
            GameObject& header = s.createObject("header", &panel);
            connection->header = &header.addComponent<Text>();
            connection->message = &s.createObject("message", &panel).addComponent<Text>();
            // The panel starts hidden; tests open it themselves, as a coin feature would.
            panel.setShown(false);
            // The plain pointer is taken before ownership moves to the service, so that tests can
            // still reach the client afterwards.
            auto made = std::make_unique<LocalBackendClient>(config, mode, engine.log(), engine.time());
            client = made.get();
            service = &s.createObject("backend").addComponent<UserService>(user, std::move(made));
            service->gSConnectionTest = connection;
        });
        engine.scenes().loadNow("game");
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine.step(kDt);
    }
    // Moves time on in half-second frames, which floats hold exactly: 59 seconds are 118 frames,
    // with no rounding drift near the one-minute limit.
    void runSeconds(float seconds) {
        for (float t = 0; t < seconds; t += 0.5f)
            engine.step(0.5f);
    }
    GameObject& panel() { return connection->object(); }

    // Declared before the engine and therefore destroyed after it, because the screen in the
    // engine's scene refers to this record.
    UserDO user{0};
    Engine engine;
    CoinScreen* screen = nullptr;
    PurchaseProbe* purchases = nullptr;
    GSConnectionTestController* connection = nullptr;
    LocalBackendClient* client = nullptr;
    UserService* service = nullptr;
};

// Reads the reported errors from the file itself, oldest first, through a connection of its own.
// The result is empty when nothing was reported.
std::string recordedErrors(const std::string& file) {
    RawDatabase raw(file);
    return raw.rows("SELECT attributes FROM event_log WHERE event_key = 'errorLog' ORDER BY id");
}

// Builds the text an error report is expected to have. It is compared as text, so the order of the
// three fields matters. The system message is itself JSON, carried here as a string value.
std::string errorLogText(const char* method, const char* message, const char* system) {
    return JsonObjectWriter()
        .text("manuelMessage", message)
        .text("methodName", method)
        .text("systemMessage", system)
        .str();
}

// Two frames bring the availability report, and six more carry the chain of requests, each of
// which starts from the answer before it.
TEST(UserService, FirstStartLogsTheDeviceInShowsTheBalanceAndLoadsPackages) {
    ScratchFolder folder;
    Game game(folder.config());
    game.step();
    EXPECT_FALSE(game.service->gsAvailable) << "availability comes as a report, not at once";
    game.step();
    EXPECT_TRUE(game.service->gsAvailable);
    // account details refused -> device login -> account details -> balance -> packages
    game.step(6);
    EXPECT_EQ(game.user.getCoinNumber(), 3);
    // Exactly one refresh: the screen never shows a balance from before the login.
    EXPECT_EQ(game.screen->shown, (std::vector<int32_t>{3}));
    ASSERT_GE(game.service->productSourceList.size(), 4u);
    EXPECT_EQ(game.service->productSourceList[1].eventName, "coinPackage2");
    EXPECT_GE(game.purchases->updates, 1);
    // A device the backend does not know yet is not an error worth reporting.
    EXPECT_EQ(recordedErrors(folder.backendFile()), "");
    // One account with the three starting coins, read from the file and not from the game's own
    // record.
    RawDatabase raw(folder.backendFile());
    EXPECT_EQ(raw.rows("SELECT count(*), hintcoin FROM account"), "1|3");
}

// Another process holds the backend file for a while: the spends made meanwhile are neither answered
// with an error nor dropped; once the file is free each is applied once, in the order made.
TEST(UserService, SpendsWaitForABusyFileAndAreAppliedOnceInOrder) {
    ScratchFolder folder;
    Log log;
    Time time;
    LocalBackendClient client(folder.config(), BackendMode::Local, log, time);
    // Advances the frame count before polling, because the client does not answer a request in the
    // frame it was made in.
    const auto frame = [&] {
        ++time.frameCount;
        client.poll();
    };
    // The login creates the account with its three coins and has to finish before the file is
    // locked; the answer itself is not needed.
    client.deviceAuthentication({});
    frame();
    frame();
    RawDatabase holder(folder.backendFile());
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first write, so the
    // client cannot write until the COMMIT.
    holder.exec("BEGIN IMMEDIATE");
    std::vector<std::string> answers;
    // The amounts tell the order apart: -1 and -2 use up the three coins, so the second -1 can
    // only be refused if it really comes last.
    for (int64_t amount : {-1, -2, -1})
        client.logEvent({kCoinsAddEvent, {{"amount", amount}}, true}, [&answers, amount](const BackendAnswer& a) {
            answers.push_back(std::to_string(amount) + (a.hasErrors() ? " refused" : " taken"));
        });
    // Thirty frames of trying must give no answer at all, not even an error.
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_TRUE(answers.empty());
    holder.exec("COMMIT");
    for (int i = 0; i < 10; ++i)
        frame();
    // 3 coins: 1 and 2 are taken, the last finds none left.
    EXPECT_EQ(answers, (std::vector<std::string>{"-1 taken", "-2 taken", "-1 refused"}));
    EXPECT_EQ(holder.rows("SELECT hintcoin FROM account"), "0");
    EXPECT_EQ(holder.rows("SELECT count(*) FROM outbox"), "0");
    // Only the accepted spends are in the event log; the refused one leaves no coin event behind.
    EXPECT_EQ(holder.rows("SELECT group_concat(attributes, ' ') FROM event_log"),
              "{\"amount\":-1} {\"amount\":-2}");
    // The message after << is evaluated only when the check fails, and then there is a first line
    // to print.
    EXPECT_TRUE(log.lines().empty()) << log.lines()[0];
}

// Simultaneous first starts on one empty folder: each ends with the file, not a store in memory, and
// all of them with the same device and one account.
TEST(UserService, FirstStartsAtOnceShareOneFileAndOneAccount) {
    // Whether the starts really collide depends on thread timing, so several rounds give a
    // collision more chances.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        ScratchFolder folder;
        constexpr int starts = 4;
        std::vector<std::string> devices(starts);
        // One int per thread and not vector<bool>, which packs its flags into shared words:
        // threads writing neighbouring flags would race. With ints, each thread writes only to its
        // own element.
        std::vector<int> persistent(starts, 0);
        std::vector<std::string> logs(starts);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        // The index is captured by value because the loop changes it while the threads run;
        // everything else is shared by reference and outlives the joins.
        for (int i = 0; i < starts; ++i)
            threads.emplace_back([&, i] {
                // Each thread reports in and then spins until all four have, so that they open the
                // files as nearly together as possible.
                ++ready;
                while (ready < starts) std::this_thread::yield();
                Log log;
                SettingsStore settings(SettingsStore::fileIn(folder.path()).string(), log);
                LocalBackend backend(folder.config(), log);
                backend.authenticateDevice(backend.deviceId());
                devices[i] = backend.deviceId();
                // Both the settings and the backend must have their file; falling back to memory
                // in either one fails the round.
                persistent[i] = settings.persistent() && backend.persistent();
                for (const auto& line : log.lines())
                    logs[i] += line + "\n";
            });
        // The results are read only after all threads have ended, so they need no lock.
        for (auto& t : threads)
            t.join();
        for (int i = 0; i < starts; ++i) {
            EXPECT_TRUE(persistent[i]) << logs[i];
            EXPECT_EQ(devices[i], devices[0]);
            EXPECT_EQ(logs[i], "");
        }
        RawDatabase raw(folder.backendFile());
        // Four logins with one device id must leave a single account, with the starting coins
        // granted once.
        EXPECT_EQ(raw.rows("SELECT count(*), hintcoin FROM account"), "1|3");
    }
}

// Sets the frame count by hand to pin the rule down: the login asked in frame 5 is answered in
// frame 6, and the account request sent from that answer in frame 7. Polling twice in one frame
// brings nothing new.
TEST(UserService, AnswersArriveInAFrameAfterTheRequest) {
    ScratchFolder folder;
    Log log;
    Time time;
    time.frameCount = 5;
    LocalBackendClient client(folder.config(), BackendMode::Local, log, time);
    std::vector<std::string> seen;
    client.deviceAuthentication([&](const BackendAnswer& a) {
        seen.push_back(a.hasErrors() ? "auth failed" : "auth");
        client.accountDetails([&](const AccountDetailsAnswer& d) {
            // An answer without currencies would read "balance -1", so the test fails with a clear
            // text and does not read an empty value.
            seen.push_back("balance " +
                           std::to_string(d.currencies ? d.currencies->at(kHintcoinCurrency) : -1));
        });
    });
    client.poll();
    EXPECT_TRUE(seen.empty()) << "answered in the frame it was asked in";
    time.frameCount = 6;
    client.poll();
    EXPECT_EQ(seen, (std::vector<std::string>{"auth"}))
        << "a request sent from an answer waits for the next frame";
    // Still frame 6: the request sent from the login's answer has to wait.
    client.poll();
    EXPECT_EQ(seen.size(), 1u);
    time.frameCount = 7;
    client.poll();
    EXPECT_EQ(seen, (std::vector<std::string>{"auth", "balance 3"}));
}

TEST(UserService, SpendingShowsTheLocalBalanceThenTheBackendsAndRefusesGoingBelowZero) {
    ScratchFolder folder;
    Game game(folder.config());
    game.step(10);
    ASSERT_EQ(game.user.getCoinNumber(), 3);

    // A hint: the record first, then the event; the account answer confirms the balance.
    for (int i = 0; i < 3; ++i) {
        // The game's own order: the record changes first so that the player sees the coin go, then
        // the service tells the backend.
        game.user.credit(-1);
        game.service->addCoin(-1);
        game.step(3);
    }
    EXPECT_EQ(game.user.getCoinNumber(), 0);
    RawDatabase raw(folder.backendFile());
    EXPECT_EQ(raw.rows("SELECT hintcoin FROM account"), "0");

    // A spend the backend refuses: the local -1 is replaced by the backend's 0, and the refusal is reported.
    game.screen->shown.clear();
    game.user.credit(-1);
    game.service->addCoin(-1);
    game.step(4);
    // The first value is the local guess, 0 - 1; the second is the backend's balance, which wins.
    EXPECT_EQ(game.screen->shown, (std::vector<int32_t>{-1, 0}));
    EXPECT_EQ(raw.rows("SELECT hintcoin FROM account"), "0");
    EXPECT_EQ(recordedErrors(folder.backendFile()),
              errorLogText("addCoin", "Coin ekleme sırasında hata", "{\"hintcoin\":\"INSUFFICIENT_FUNDS\"}"));
    EXPECT_EQ(raw.rows("SELECT count(*) FROM outbox"), "0") << "answered requests leave the outbox";
}

// The 15 coins are credited locally first. The 18 in the file is the real proof, since only the
// backend writes there: 3 + 15, granted for the signed receipt.
TEST(UserService, BoughtPackageGrantsItsAmount) {
    ScratchFolder folder;
    Game game(folder.config());
    game.step(10);
    game.user.credit(15);
    game.service->buyCoinRequest("coinPackage2",
                                 testing::signedReceipt("net.halvedge.quarrovessa.iap.coins15", "t-1"));
    game.step(3);
    EXPECT_EQ(game.user.getCoinNumber(), 18);
    RawDatabase raw(folder.backendFile());
    EXPECT_EQ(raw.rows("SELECT hintcoin FROM account"), "18");
}

// Same purchase without a receipt: the local record goes to 18 and falls back to 3 once the
// account answer arrives.
TEST(UserService, APackageWithoutAReceiptGrantsNothingAndTheBackendBalanceWins) {
    ScratchFolder folder;
    Game game(folder.config());
    game.step(10);
    game.user.credit(15);
    game.service->buyCoinRequest("coinPackage2");
    game.step(3);
    EXPECT_EQ(game.user.getCoinNumber(), 3);
    RawDatabase raw(folder.backendFile());
    EXPECT_EQ(raw.rows("SELECT hintcoin FROM account"), "3");
}

TEST(UserService, ErrorAnswersOfTheRealBackendAreLoggedBackWithTheirFixedMessages) {
    ScratchFolder folder;
    // One package in this fixture lacks its p3 field. That fails the whole set, so the product
    // list stays empty and is not filled with the remaining packages.
    const auto packages = testing::fixture("packages_missing_p3.json");
    Game game(folder.config(packages));
    game.step(10);
    // An unknown package and an empty achievement name each draw a different refusal, which the
    // service must report under its own method name.
    game.service->buyCoinRequest("coinPackage9");
    game.service->addAchievement("");
    game.step(4);
    // The path goes through jsonQuoted because it may hold characters JSON must escape, such as
    // the backslashes of Windows paths.
    const std::string missing = "{\"packages\":" + jsonQuoted(packages.string() + ": p3: missing") + "}";
    const std::string packagesError =
        errorLogText("initializePackages", "IAP paketleri getirme sırasında hata", missing.c_str());
    const std::string recorded = recordedErrors(folder.backendFile());
    // Searches within the recorded text, as several reports are stored together and their order is
    // not part of this test.
    EXPECT_NE(recorded.find(packagesError), std::string::npos) << recorded;
    EXPECT_NE(recorded.find(errorLogText("buyCoinRequest", "Coin paketi ekleme sırasında hata",
                                         "{\"eventKey\":\"UNRECOGNISED\"}")),
              std::string::npos)
        << recorded;
    EXPECT_NE(recorded.find(errorLogText("addAchievement", "Achievement ekleme sırasında hata",
                                         "{\"name\":\"REQUIRED\"}")),
              std::string::npos)
        << recorded;
    EXPECT_TRUE(game.service->productSourceList.empty());
    EXPECT_EQ(game.purchases->updates, 0);
    EXPECT_EQ(game.user.getCoinNumber(), 3);
}

TEST(UserService, MessagesOpenTheMessagePanel) {
    ScratchFolder folder;
    Game game(folder.config());
    game.step(10);
    // Sent from the backend's side, without any request by the game.
    game.client->sendScriptMessage({"news", {{"title", "Hello"}, {"summary", "Two new levels"}}});
    game.service->addAchievement("firstWin");
    game.step(4);
    // Stops the test here on a wrong count, before the elements are read.
    ASSERT_EQ(game.screen->messages.size(), 2u);
    EXPECT_EQ(game.screen->messages[0].title, "Hello");
    EXPECT_EQ(game.screen->messages[0].body, "Two new levels");
    EXPECT_EQ(game.screen->messages[0].type, MessageType::MESSAGE);
    // An achievement arrives without a title; its name is used as the body.
    EXPECT_EQ(game.screen->messages[1].title, "");
    EXPECT_EQ(game.screen->messages[1].body, "firstWin");
    EXPECT_EQ(game.screen->messages[1].type, MessageType::ACHIEVEMENT);
}

TEST(UserService, OfflineTheConnectionPanelWaitsAMinuteAndClosesWhenTheBackendComes) {
    ScratchFolder folder;
    Game game(folder.config(), BackendMode::Offline);
    game.step(10);
    EXPECT_FALSE(game.service->gsAvailable);
    EXPECT_EQ(game.user.getCoinNumber(), 0);

    // Opened by a coin feature: ready, retry button shown.
    game.panel().setShown(true);
    EXPECT_TRUE(game.connection->okButton->shown());
    EXPECT_FALSE(game.connection->waitingForConnection->shown());

    // Retry while offline: the waiting indicator for 60 s, then the retry button again.
    game.connection->closeGsConnectionTestPanel();
    EXPECT_TRUE(game.connection->startWaitingTime);
    EXPECT_FALSE(game.connection->okButton->shown());
    EXPECT_TRUE(game.connection->waitingForConnection->shown());
    // 59 seconds are still inside the wait; the next 1.5 bring it to 60.5, just past the end.
    game.runSeconds(59);
    EXPECT_TRUE(game.connection->startWaitingTime);
    game.runSeconds(1.5f);
    EXPECT_FALSE(game.connection->startWaitingTime);
    EXPECT_TRUE(game.connection->okButton->shown());
    EXPECT_FALSE(game.connection->waitingForConnection->shown());
    // Running out of time only brings the button back. The panel stays open for another try.
    EXPECT_TRUE(game.panel().shown());

    // A spend made offline waits for the backend.
    game.service->addCoin(-1);
    game.step(3);
    RawDatabase raw(folder.backendFile());
    EXPECT_EQ(raw.rows("SELECT event_key FROM outbox"), "coinsAdd");

    // Waiting again, the backend comes: the panel closes at once, the account loads and the spend goes out.
    game.connection->closeGsConnectionTestPanel();
    // Ten seconds are well within the minute, so the panel's closing below can only come from the
    // backend's return.
    game.runSeconds(10);
    game.client->setReachable(true);
    // Two frames, as at a first start, for the availability report to arrive.
    game.step(2);
    EXPECT_TRUE(game.service->gsAvailable);
    EXPECT_FALSE(game.panel().shown());
    EXPECT_FALSE(game.connection->startWaitingTime);
    game.step(8);
    EXPECT_EQ(raw.rows("SELECT count(*) FROM outbox"), "0");
    // The spend reached the backend before this device had an account; it went out again after the login.
    EXPECT_EQ(game.user.getCoinNumber(), 2);
    // 3 - 1: the waiting spend was applied once, although it was sent twice.
    EXPECT_EQ(raw.rows("SELECT hintcoin FROM account"), "2");
    // The first try, made before the login, is not reported as an error.
    EXPECT_EQ(recordedErrors(folder.backendFile()), "");

    // With the backend there, retry just closes the panel.
    game.panel().setShown(true);
    game.connection->closeGsConnectionTestPanel();
    EXPECT_FALSE(game.panel().shown());
}

TEST(UserService, UnansweredCoinChangesAreSentAgainAfterARestartAndAppliedOnce) {
    ScratchFolder folder;
    {
        // The inner block ends this game before the second one starts on the same file, which
        // stands for a restart.
        Game first(folder.config());
        first.step(10);
        ASSERT_EQ(first.user.getCoinNumber(), 3);
        // Two spends leave; the game stops before any answer. The backend got the first one, but its
        // answer was lost on the way.
        first.service->addCoin(-1);
        first.service->addCoin(-1);
        auto kept = first.client->backend().outbox();
        ASSERT_EQ(kept.size(), 2u);
        std::optional<AchievementEarnedMessage> earned;
        LocalBackend& backend = first.client->backend();
        // Hands the first request straight to the backend under its own request id. The coin is
        // taken, but the service is not told, just as when an answer gets lost.
        ASSERT_FALSE(
            backend.logEvent(backend.deviceId(), kept[0].request, kept[0].requestId, earned).hasErrors());
    }
    RawDatabase raw(folder.backendFile());
    // One spend applied, two still waiting: the state the restart has to sort out.
    EXPECT_EQ(raw.rows("SELECT hintcoin FROM account"), "2");
    EXPECT_EQ(raw.rows("SELECT count(*) FROM outbox"), "2");

    Game second(folder.config());
    // Both requests go out again with their old ids. The backend knows the first id and does not
    // charge it twice, so the balance goes from 2 to 1 and not to 0.
    second.step(10);
    EXPECT_EQ(raw.rows("SELECT count(*) FROM outbox"), "0");
    EXPECT_EQ(raw.rows("SELECT hintcoin FROM account"), "1") << "each spend applied exactly once";
    EXPECT_EQ(second.user.getCoinNumber(), 1);
    EXPECT_EQ(second.screen->shown.front(), 1) << "the first balance shown already has the resent spends";
}

TEST(UserService, ACorruptBackendFileIsMovedAsideAndTheGameStartsAFreshAccount) {
    ScratchFolder folder;
    // Plain text is no SQLite database, so opening it as one fails.
    testing::writeFile(folder.backendFile(), "not a database at all");
    Game game(folder.config());
    game.step(10);
    EXPECT_TRUE(game.engine.log().contains(folder.backendFile() + ".corrupt-1"));
    // The old content must survive unchanged under the new name; nothing is overwritten or
    // deleted.
    EXPECT_EQ(testing::readFile(folder.backendFile() + ".corrupt-1"), "not a database at all");
    EXPECT_EQ(game.user.getCoinNumber(), 3);
}

TEST(UserService, OneServiceSurvivesSceneChanges) {
    ScratchFolder folder;
    Game game(folder.config());
    // Kept apart from game.service, because loading the scene again points that member at the
    // newer service, which does not stay.
    UserService* first = game.service;
    game.step(10);
    EXPECT_EQ(UserService::instance.get(), first);
    // The scene is built again, with a service of its own: that one goes, the first stays and works.
    game.engine.scenes().loadNow("game");
    game.step(2);
    EXPECT_EQ(UserService::instance.get(), first);
    // The surviving service lives in the persistent scene, which is why loading "game" again does
    // not take it away.
    EXPECT_EQ(game.engine.persistentScene().findComponents<UserService>().size(), 1u);
    EXPECT_EQ(game.engine.activeScene()->findComponents<UserService>().size(), 0u);
    // A spend through the first service still reaches the backend and the balance, 3 - 1, so its
    // connection outlived the old scene.
    first->addCoin(-1);
    game.step(3);
    EXPECT_EQ(game.user.getCoinNumber(), 2);
}

TEST(UserService, GameClientKeepsItsFileInTheDataFolderAndFollowsTheMode) {
    for (BackendMode mode : {BackendMode::Local, BackendMode::Offline}) {
        const bool local = mode == BackendMode::Local;
        ScratchFolder folder;
        Engine engine;
        auto client = createGameBackendClient(mode, folder.path().string(), engine);
        std::optional<bool> available;
        size_t packages = 0;
        // Only the availability listener is given; the other two are left empty.
        client->listen({[&](bool a) { available = a; }, {}, {}});
        client->propertySet(kPackagesShortCode,
                            [&](const PropertySetAnswer& a) { packages = a.property.size(); });
        // The step moves the frame count on, so that the poll below may answer what was asked
        // before it.
        engine.step(kDt);
        client->poll();
        ASSERT_TRUE(available.has_value());
        EXPECT_EQ(*available, local);
        EXPECT_EQ(packages, local ? 4u : 0u) << "the shipped package set";
        // The file is created offline too, since waiting requests are stored in it.
        EXPECT_TRUE(std::filesystem::exists(folder.backendFile()));
    }
}

TEST(UserService, BackendOptionChoosesTheMode) {
    EXPECT_EQ(parseOptions({}).options.backend, BackendMode::Local);
    EXPECT_EQ(parseOptions({"--backend", "offline"}).options.backend, BackendMode::Offline);
    EXPECT_EQ(parseOptions({"--backend=local"}).options.backend, BackendMode::Local);
    // The value is matched exactly: a capital letter, an empty value or an unknown word is an
    // error and does not fall back to the default.
    for (const char* bad : {"Offline", "", "net"}) {
        const std::string error = parseOptions({"--backend", bad}).error;
        EXPECT_NE(error.find("--backend must be 'local' or 'offline'"), std::string::npos) << error;
    }
}

} // namespace
} // namespace quarro
