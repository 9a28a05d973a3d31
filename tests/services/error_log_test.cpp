// Tests that every failed request is reported back as an "errorLog" event with its fixed message.
#include "engine/engine.h"
#include "services/user_service.h"

#include <gtest/gtest.h>

namespace quarro {
namespace {

// A backend that fails exactly one kind of request with {"code": "E1"} and answers the rest; it keeps
// every event the game sends. Answers come from poll(), as any client's do.
class ScriptedClient : public BackendClient {
  public:
    // Compared as a whole string with the kind that errorsFor() is given, so one request kind
    // fails at a time. A value that matches no kind lets them all succeed.
    std::string failing;     // "accountDetails", "deviceAuthentication", "propertySet" or an event key
    bool knowsDevice = true; // false: account details answer NOTAUTHORIZED until the device logs in
    std::vector<LogEventRequest> events;

    // The availability report is queued rather than made inside the call, so the service finishes
    // registering before it hears that the backend is up.
    void listen(BackendReports reports) override {
        reports_ = std::move(reports);
        later([this] { reports_.availability(true); });
    }
    void deviceAuthentication(Reply<BackendAnswer> reply) override {
        later([this, reply] {
            const BackendAnswer a{errorsFor("deviceAuthentication")};
            // The flag flips only on a successful login. With "deviceAuthentication" failing, the
            // device stays unknown and later account requests keep answering NOTAUTHORIZED.
            if (!a.hasErrors()) knowsDevice = true;
            reply(a);
        });
    }
    void accountDetails(Reply<AccountDetailsAnswer> reply) override {
        later([this, reply] {
            AccountDetailsAnswer a;
            a.errors = errorsFor("accountDetails");
            // Replaces whatever errorsFor() gave: for an unknown device the authentication error
            // wins even when "accountDetails" is the failing kind.
            if (!knowsDevice) a.errors = {{kAuthenticationError, kNotAuthorized}};
            if (!a.hasErrors()) a.currencies = std::map<std::string, int64_t>{{kHintcoinCurrency, 5}};
            reply(a);
        });
    }
    void logEvent(LogEventRequest request, Reply<BackendAnswer> reply) override {
        // Recorded at the moment of sending, before the answer is queued. The list therefore keeps
        // the sending order and includes the error reports themselves.
        events.push_back(request);
        // The key is copied because the queued call outlives the request parameter. An event may
        // be sent without a reply handler, hence the test before calling it.
        later([this, key = request.eventKey, reply] {
            if (reply) reply(BackendAnswer{errorsFor(key)});
        });
    }
    void propertySet(std::string, Reply<PropertySetAnswer> reply) override {
        later([this, reply] {
            PropertySetAnswer a;
            a.errors = errorsFor("propertySet");
            reply(a);
        });
    }
    void poll() override {
        // Answers may send further requests, which append to queue_. Running them from a separate
        // vector keeps the loop's iterators valid and leaves the new calls for the next poll, so a
        // chain of three requests needs three polls.
        auto due = std::move(queue_);
        queue_.clear();
        for (auto& call : due)
            call();
    }

    // Flattens the reports to one comparable line apiece. A missing attribute makes at() throw and
    // a non-text one makes std::get throw, so an incomplete report fails the test instead of being
    // skipped.
    std::vector<std::string> errorLogs() const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.eventKey == kErrorLogEvent)
                out.push_back(std::get<std::string>(e.attributes.at("methodName")) + " | " +
                              std::get<std::string>(e.attributes.at("manuelMessage")) + " | " +
                              std::get<std::string>(e.attributes.at("systemMessage")));
        return out;
    }

  private:
    BackendErrors errorsFor(const std::string& kind) const {
        return kind == failing ? BackendErrors{{"code", "E1"}} : BackendErrors{};
    }
    void later(std::function<void()> call) { queue_.push_back(std::move(call)); }
    BackendReports reports_;
    std::vector<std::function<void()>> queue_;
};

struct Running {
    Running(const std::string& failing, bool knowsDevice) {
        auto made = std::make_unique<ScriptedClient>();
        made->failing = failing;
        made->knowsDevice = knowsDevice;
        // The raw pointer is taken before ownership moves into the service. The scene builder
        // captures locals by reference and moves the client out, so it has to run inside this
        // constructor, and only once.
        client = made.get();
        engine.scenes().add("game", [&](Scene& s) {
            service = &s.createObject("backend").addComponent<UserService>(user, std::move(made));
        });
        engine.scenes().loadNow("game");
        step(10);
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i)
            engine.step(1.0f / 60.0f);
    }
    // Declared before the engine so that it is destroyed after it: the service living in the
    // engine's scene writes the fetched balance into this object.
    UserDO user{0};
    Engine engine;
    ScriptedClient* client = nullptr;
    UserService* service = nullptr;
};

TEST(ErrorLog, EachFailedRequestIsReportedWithItsMethodAndFixedMessage) {
    struct Case {
        const char* failing;
        bool knowsDevice;
        // Left empty for requests that startup makes by itself; the others need a call on the
        // running service.
        std::function<void(UserService&)> act;
        const char* expected;
        size_t times = 1;
    } cases[] = {
        {"accountDetails",
         true,
         {},
         "accountDetailRequest | Kullanıcı hesabı getirme sırasında hata | {\"code\":\"E1\"}"},
        {"deviceAuthentication",
         false,
         {},
         "authDevice | Hesap oluşturma sırasında hata | {\"code\":\"E1\"}"},
        // Loaded once on the availability report and once after the balance.
        {"propertySet",
         true,
         {},
         "initializePackages | IAP paketleri getirme sırasında hata | {\"code\":\"E1\"}",
         2},
        {"coinsAdd", true, [](UserService& s) { s.addCoin(-1); },
         "addCoin | Coin ekleme sırasında hata | {\"code\":\"E1\"}"},
        {"coinPackage1", true, [](UserService& s) { s.buyCoinRequest("coinPackage1"); },
         "buyCoinRequest | Coin paketi ekleme sırasında hata | {\"code\":\"E1\"}"},
        {"addAchievement", true, [](UserService& s) { s.addAchievement("firstWin"); },
         "addAchievement | Achievement ekleme sırasında hata | {\"code\":\"E1\"}"},
    };
    for (const auto& c : cases) {
        Running run(c.failing, c.knowsDevice);
        if (c.act) {
            c.act(*run.service);
            run.step(4);
        }
        // The whole list is compared, so a duplicate or an unrelated extra report fails as surely
        // as a missing one.
        EXPECT_EQ(run.client->errorLogs(), std::vector<std::string>(c.times, c.expected)) << c.failing;
    }
}

TEST(ErrorLog, AnUnknownDeviceLogsInWithoutAReportAndAFailedReportIsNotReported) {
    {
        // The first account request is refused, the login makes the device known, and the balance
        // is then fetched as 5. That refusal is a normal step of a first run, so no report may
        // appear.
        Running unknown("", false);
        EXPECT_TRUE(unknown.client->errorLogs().empty());
        EXPECT_EQ(unknown.user.getCoinNumber(), 5);
    }
    // One game at a time: the service is the only one of its kind.
    Running failingReports(kErrorLogEvent, true);
    // If a failed report were itself reported, each answer would produce another event and the
    // count would grow with the frames. The single event also shows that a clean startup sends
    // none.
    failingReports.service->errorLog("m", "text", "{}");
    failingReports.step(4);
    EXPECT_EQ(failingReports.client->events.size(), 1u) << "the answer to an error report is ignored";
}

} // namespace
} // namespace quarro
