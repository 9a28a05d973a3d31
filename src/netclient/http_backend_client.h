// The network backend client: quarro-server over HTTP(S), with the embedded client's durable outbox.
#pragma once

#include "protocol/backend_client.h"
#include "services/local_backend.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace httplib {
class Client;
}

namespace quarro {

class Log;

struct HttpBackendConfig {
    // "http://127.0.0.1:8380" or "https://host:port".
    std::string url;
    // The device id and the outbox of durable requests live in this file, as for the embedded backend.
    LocalBackendConfig local;
    double connectTimeoutSeconds = 2;
    double readTimeoutSeconds = 5;
    // While idle the client asks for messages (and so learns whether the server is there) this often.
    double probeSeconds = 2;
    // A whole request, from connecting to the last byte of its answer, is given up after this long
    // (a server that drips its answer counts as not reached; a durable request stays in the outbox).
    double requestDeadlineSeconds = 10;
    // An answer larger than this is refused (and logged) as it arrives, not read into memory.
    size_t maxAnswerBytes = 1024 * 1024;
};

// The file of the network client's device id and outbox in the data folder.
inline constexpr const char* kRemoteOutboxFileName = "quarro-backend-remote.sqlite3";

// Checks `url` ("http://host[:port]" or "https://host[:port]", nothing after the port); the error
// names what is wrong.
std::string checkBackendUrl(const std::string& url);

// Requests go out one at a time on a worker thread; those that need a session and come before the first
// login (the package set, events) wait for it, except the account details, whose NOTAUTHORIZED starts
// the game's login. their answers, the availability reports and the
// server's messages reach the game from `poll()` on the main thread. Availability follows the real
// connection: a request or probe that cannot reach the server (or finds its database gone) reports
// unavailable, the next that gets through reports available. A durable request is kept in the outbox
// until the server has answered it and is sent again, with the same request id, whenever the server is
// reachable; the server applies it once. Only the server's own answers count: a status without the
// server's JSON (a portal's 200 page, a proxy's 302 or 404) is a request that did not reach it.
// Closing never waits on the network: the request under way is cut at once, and what the outbox holds
// goes out at the next start.
class HttpBackendClient : public BackendClient {
  public:
    HttpBackendClient(HttpBackendConfig config, Log& log);
    ~HttpBackendClient() override;

    void listen(BackendReports reports) override;
    void deviceAuthentication(Reply<BackendAnswer> reply) override;
    void accountDetails(Reply<AccountDetailsAnswer> reply) override;
    void logEvent(LogEventRequest request, Reply<BackendAnswer> reply) override;
    void propertySet(std::string shortCode, Reply<PropertySetAnswer> reply) override;
    void poll() override;

    // The last reported availability (nothing before the first answer or probe).
    std::optional<bool> available() const { return available_; }
    LocalBackend& outboxFile() { return local_; }
    // Outbox entries sent and not answered yet.
    size_t inFlight() const { return inFlight_.size(); }

  private:
    struct Response {
        bool reached = false; // an HTTP answer came back
        int status = 0;
        std::string body;
    };
    struct Job {
        std::string method; // "GET" or "POST"
        std::string path;
        std::string body;
        std::string token;
        std::function<void(const Response&)> done; // run on the main thread
    };

    void submit(std::string method, std::string path, std::string body, std::function<void(const Response&)> done,
                bool withToken = true);
    void deliverLater(std::function<void()> deliver);
    void workerLoop();
    Response perform(httplib::Client& http, const Job& job);
    void cutLateRequest();
    void noteReach(const Response& response);
    void authenticate(std::function<void(const BackendAnswer&)> done);
    void send(LocalBackend::OutboxEntry entry, Reply<BackendAnswer> reply);
    void sendWaitingRequests();
    void probe();
    void readMessages(const Response& response);
    BackendErrors errorsOf(const Response& response);
    // The answer came from the server: JSON, and a refusal names what it refuses.
    static bool serversOwn(const Response& response);
    // A 200 answer read by `read`, or the errors of any other answer (a body that cannot be read is a
    // "protocol" error).
    template <class Answer>
    Answer answerOf(const Response& response, std::optional<Answer> (*read)(std::string_view, std::string&));
    // Keeps a request that needs a session until the next login.
    void holdForLogin(std::function<void()> send, std::function<void()> refuse);

    HttpBackendConfig config_;
    Log& log_;
    LocalBackend local_; // the outbox and the device id; its own backend side is not used
    BackendReports reports_;
    std::optional<bool> available_;
    std::string token_;
    int64_t messageCursor_ = 0;
    bool listening_ = false;
    bool probing_ = false;
    std::chrono::steady_clock::time_point lastProbe_;
    bool authenticating_ = false;
    std::set<int64_t> inFlight_;
    // Requests made before the device has a session; they go out after the next login.
    struct Held {
        std::function<void()> send;
        std::function<void()> refuse; // answers NOTAUTHORIZED when it is dropped
    };
    std::deque<Held> afterLogin_;
    std::map<int64_t, Reply<BackendAnswer>> waiting_;

    // Shared with the worker thread.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::deque<std::function<void()>> results_;
    bool stopping_ = false;
    httplib::Client* http_ = nullptr;                     // the worker's, while it runs
    std::optional<std::chrono::steady_clock::time_point> jobStarted_; // of the request under way
    bool cut_ = false;                                    // the request under way was cut
    std::thread worker_;
};

} // namespace quarro
