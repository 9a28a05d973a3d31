// The network client against a small server of the test's own that answers events the way a captive
// portal, a proxy or a broken server would: nothing it sends counts as the backend's answer, the outbox
// keeps the request, an answer too large or too slow is cut, and closing does not wait for the server.
#include "../support/scratch.h"

#include "engine/log.h"
#include "netclient/http_backend_client.h"
#include "protocol/backend_protocol.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace quarro {
namespace {

using EventAnswer = std::function<void(httplib::Response&, const std::atomic<bool>& stop)>;

// Answers the login, the health probe and the messages as the server does, and events with `events`.
class FakeServer {
  public:
    explicit FakeServer(EventAnswer answer) : events_(std::move(answer)) {
        server_.Get(protocol::kHealthPath, [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{}", "application/json");
        });
        server_.Get(protocol::kMessagesPath, [](const httplib::Request&, httplib::Response& res) {
            res.set_content(protocol::writeMessagesAnswer({}), "application/json");
        });
        server_.Post(protocol::kAuthPath, [](const httplib::Request&, httplib::Response& res) {
            res.set_content(protocol::writeAuthAnswer({"token-1", "user-1", 3600}), "application/json");
        });
        server_.Post(protocol::kEventsPath, [this](const httplib::Request&, httplib::Response& res) {
            ++events;
            events_(res, stopping_);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~FakeServer() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::atomic<int> events{0};

  private:
    EventAnswer events_;
    httplib::Server server_;
    std::atomic<bool> stopping_{false};
    int port_ = 0;
    std::thread thread_;
};

void html(httplib::Response& res, int status) {
    res.status = status;
    res.set_content("<html><body>Please sign in to the network</body></html>", "text/html");
}

TEST(FakeServer, AnswersThatAreNotTheBackendsKeepTheRequestAndSlowOrHugeOnesAreCut) {
    struct Case {
        const char* what;
        EventAnswer answer;
        const char* logged; // "" for nothing in particular
    } cases[] = {
        {"a portal's 404 page", [](httplib::Response& res, const auto&) { html(res, 404); }, ""},
        {"a proxy's 302", [](httplib::Response& res, const auto&) {
             res.status = 302;
             res.set_header("Location", "http://portal.invalid/");
         }, ""},
        {"a 200 page of HTML", [](httplib::Response& res, const auto&) { html(res, 200); }, ""},
        {"a proxy error", [](httplib::Response& res, const auto&) { html(res, 502); }, ""},
        {"a body of 8 MB", [](httplib::Response& res, const auto&) {
             res.set_content(std::string(8u << 20, ' '), "application/json");
         }, "bytes and was refused"},
        {"an answer dripped a byte at a time", [](httplib::Response& res, const std::atomic<bool>& stop) {
             res.set_chunked_content_provider("application/json", [&stop](size_t, httplib::DataSink& sink) {
                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
                 sink.write(" ", 1);
                 return !stop.load();
             });
         }, "took longer than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::ScratchFolder folder;
        FakeServer server(c.answer);
        Log log;
        HttpBackendConfig config;
        config.url = server.url();
        config.local.databasePath = folder.file("remote.sqlite3");
        config.requestDeadlineSeconds = 1;
        config.readTimeoutSeconds = 30; // the deadline of the whole request cuts first
        HttpBackendClient client(config, log);
        client.listen({});
        client.logEvent({"coinPackage1", {{"receipt", std::string("r")}}, true}, {});
        client.deviceAuthentication({});
        // Polled until the event has been sent and its answer taken in.
        for (int i = 0; i < 20000 && (server.events == 0 || client.inFlight() > 0); ++i) {
            client.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        client.poll();
        EXPECT_GE(server.events.load(), 1);
        EXPECT_EQ(client.inFlight(), 0u);
        EXPECT_EQ(client.outboxFile().outbox().size(), 1u) << "kept for the next try";
        if (*c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << c.logged;
        }
    }
}

TEST(FakeServer, ClosingDuringADrippedAnswerDoesNotWaitForIt) {
    testing::ScratchFolder folder;
    std::atomic<bool> answering{false};
    FakeServer server([&answering](httplib::Response& res, const std::atomic<bool>& stop) {
        res.set_chunked_content_provider("application/json", [&answering, &stop](size_t, httplib::DataSink& sink) {
            answering = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            sink.write(" ", 1);
            return !stop.load();
        });
    });
    Log log;
    HttpBackendConfig config;
    config.url = server.url();
    config.local.databasePath = folder.file("remote.sqlite3");
    config.requestDeadlineSeconds = 3600; // only closing can end it
    config.readTimeoutSeconds = 3600;
    {
        HttpBackendClient client(config, log);
        client.listen({});
        client.logEvent({"coinPackage1", {{"receipt", std::string("r")}}, true}, {});
        client.deviceAuthentication({});
        for (int i = 0; i < 20000 && !answering; ++i) {
            client.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(answering);
        // Leaving the scope closes the client; with the answer never ending, only cutting it returns.
    }
    HttpBackendClient again(config, log);
    EXPECT_EQ(again.outboxFile().outbox().size(), 1u) << "what was not answered goes out at the next start";
}

} // namespace
} // namespace quarro
