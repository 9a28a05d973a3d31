// The network client's request queue, worker thread, availability, outbox resends and message polling.
#include "netclient/http_backend_client.h"

#include "engine/command_line.h"
#include "engine/json.h"
#include "engine/log.h"
#include "protocol/backend_protocol.h"

#include <httplib.h>

#include <chrono>
#include <cctype>

namespace quarro {

namespace {

// Carries the game's backend calls over HTTP. A call on the main thread becomes a job, the worker
// performs it and queues the result, and poll() runs the callback back on the main thread, so only
// the two queues and the stop flag need the mutex. Calls made without a session token are refused,
// held for the next login or, if durable, left in the outbox. Every answer first updates the
// availability, and a return to reachable, a login or a probe sends the outbox entries that are
// still waiting.
BackendErrors unreachableErrors() {
    return {{kConnectionError, "UNAVAILABLE"}};
}

BackendErrors notAuthorized() {
    return {{kAuthenticationError, kNotAuthorized}};
}

// What the server sends as the request id: the outbox id without the device id in front, so that the
// device's secret never travels beyond the device login.
std::string wireRequestId(const std::string& outboxId, const std::string& deviceId) {
    // The slash is part of the prefix: with device id "abc", "abc/17" becomes "17", while
    // "abcd/17" is left whole.
    const std::string prefix = deviceId + "/";
    if (outboxId.rfind(prefix, 0) == 0) return outboxId.substr(prefix.size());
    return outboxId;
}

} // namespace

std::string checkBackendUrl(const std::string& url) {
    const std::string refused =
        "--backend must be 'local' or 'offline', or a server address such as http://127.0.0.1:8380, not " +
        quotedValue(url);
    std::string_view rest = url;
    if (rest.rfind("http://", 0) == 0)
        rest.remove_prefix(7);
    else if (rest.rfind("https://", 0) == 0)
        rest.remove_prefix(8);
    else
        return refused;
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    std::string_view host = rest, port;
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        if (close == std::string_view::npos) return refused;
        host = rest.substr(1, close - 1);
        rest.remove_prefix(close + 1);
        if (!rest.empty() && rest.front() != ':') return refused;
        if (!rest.empty()) port = rest.substr(1);
        for (char c : host)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':') return refused;
    } else {
        const size_t colon = rest.find(':');
        if (colon != std::string_view::npos) {
            host = rest.substr(0, colon);
            port = rest.substr(colon + 1);
            if (port.empty()) return refused;
        }
        for (char c : host)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return refused;
    }
    if (host.empty()) return refused;
    if (!port.empty() || rest.find(':') != std::string_view::npos) {
        if (port.empty() || port.size() > 5) return refused;
        for (char c : port)
            if (!std::isdigit(static_cast<unsigned char>(c))) return refused;
        if (std::stoi(std::string(port)) > 65535) return "--backend: port " + std::string(port) + " is above 65535";
    }
    return "";
}

HttpBackendClient::HttpBackendClient(HttpBackendConfig config, Log& log)
    : config_(std::move(config)), log_(log), local_(config_.local, log) {
    while (!config_.url.empty() && config_.url.back() == '/')
        config_.url.pop_back();
    // Started last, because the worker reads `config_` without the lock; the address must not
    // change from here on.
    worker_ = std::thread([this] { workerLoop(); });
}

HttpBackendClient::~HttpBackendClient() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // A request under way (a server that drips its answer) is cut, so the join below does not wait
        // on the network.
        if (http_) http_->stop();
    }
    wake_.notify_all();
    worker_.join();
}

// ---- Worker thread ----

void HttpBackendClient::workerLoop() {
    httplib::Client http(config_.url);
    const auto seconds = [](double s) { return std::chrono::microseconds(int64_t(s * 1e6)); };
    http.set_connection_timeout(seconds(config_.connectTimeoutSeconds));
    http.set_read_timeout(seconds(config_.readTimeoutSeconds));
    http.set_write_timeout(seconds(config_.readTimeoutSeconds));
    http.set_keep_alive(true);
    http.set_tcp_nodelay(true);
    {
        std::lock_guard lock(mutex_);
        http_ = &http;
    }
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) break;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            jobStarted_ = std::chrono::steady_clock::now();
            cut_ = false;
        }
        Response response = perform(http, job);
        std::lock_guard lock(mutex_);
        jobStarted_.reset();
        results_.push_back([done = std::move(job.done), response = std::move(response)] { done(response); });
    }
    std::lock_guard lock(mutex_);
    http_ = nullptr;
}

HttpBackendClient::Response HttpBackendClient::perform(httplib::Client& http, const Job& job) {
    httplib::Request request;
    request.method = job.method;
    request.path = job.path;
    if (!job.token.empty()) request.set_header("Authorization", "Bearer " + job.token);
    if (job.method == "POST") {
        request.body = job.body;
        request.set_header("Content-Type", "application/json");
    }
    std::string body;
    bool tooLarge = false;
    request.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t) {
        if (body.size() + length > config_.maxAnswerBytes) {
            tooLarge = true;
            return false;
        }
        body.append(data, length);
        return true;
    };
    httplib::Result result = http.send(request);
    Response response;
    if (tooLarge) {
        std::lock_guard lock(mutex_);
        results_.push_back([this, path = job.path] {
            log_.write("backend: the answer to " + path + " is larger than " + std::to_string(config_.maxAnswerBytes) +
                       " bytes and was refused");
        });
        return response;
    }
    if (result) {
        response.reached = true;
        response.status = result->status;
        response.body = std::move(body);
    }
    return response;
}

void HttpBackendClient::cutLateRequest() {
    std::lock_guard lock(mutex_);
    if (!http_ || !jobStarted_ || cut_) return;
    const auto deadline = std::chrono::microseconds(int64_t(config_.requestDeadlineSeconds * 1e6));
    if (std::chrono::steady_clock::now() - *jobStarted_ <= deadline) return;
    cut_ = true;
    http_->stop();
    results_.push_back([this] {
        log_.write("backend: a request took longer than " + std::to_string(int(config_.requestDeadlineSeconds)) +
                   " s and was given up");
    });
}

// ---- Main thread ----

void HttpBackendClient::submit(std::string method, std::string path, std::string body,
                               std::function<void(const Response&)> done, bool withToken) {
    // The token is copied now, on the main thread, so the worker never reads `token_`. A job
    // already queued keeps its old token even if a later answer clears or replaces the current
    // one.
    Job job{std::move(method), std::move(path), std::move(body), withToken ? token_ : std::string(),
            [this, done = std::move(done)](const Response& r) {
                // Availability comes first, so `done` sees the state this very answer established.
                noteReach(r);
                done(r);
            }};
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

// Lets an answer known at once still arrive from poll(), never from inside the call that asked for
// it.
void HttpBackendClient::deliverLater(std::function<void()> deliver) {
    std::lock_guard lock(mutex_);
    results_.push_back(std::move(deliver));
}

void HttpBackendClient::poll() {
    cutLateRequest();
    std::deque<std::function<void()>> due;
    {
        std::lock_guard lock(mutex_);
        due.swap(results_);
    }
    for (auto& deliver : due)
        deliver();
    // Probes start with listen(), so that the first availability is reported to its handler.
    if (listening_ && !probing_ && std::chrono::steady_clock::now() - lastProbe_ >
                         std::chrono::microseconds(int64_t(config_.probeSeconds * 1e6)))
        probe();
}

void HttpBackendClient::noteReach(const Response& response) {
    // A server whose database is gone answers 503: the coin account is not there either.
    const bool reached = response.reached && response.status != 503;
    // An empty optional equals neither true nor false, so the first answer is always reported, and
    // after that only changes are.
    if (available_ == reached) return;
    available_ = reached;
    if (reports_.availability) reports_.availability(reached);
    if (reached) sendWaitingRequests();
}

// Also ends the session on a 401, so later calls see no token and take their no-session path.
// Errors named in the body win; a body without any gives the bare status, such as "http": "500".
BackendErrors HttpBackendClient::errorsOf(const Response& response) {
    if (!response.reached) return unreachableErrors();
    if (response.status == 401) token_.clear();
    BackendErrors errors = protocol::readErrors(response.body);
    if (errors.empty() && response.status != 200)
        errors["http"] = std::to_string(response.status);
    return errors;
}

bool HttpBackendClient::serversOwn(const Response& response) {
    if (!response.reached) return false;
    const json::Result parsed = json::parse(response.body);
    if (!parsed.ok() || parsed.value->type() != json::Type::Object) return false;
    // A refusal of the server names what it refuses; a page of anyone else does not.
    return response.status == 200 || !protocol::readErrors(response.body).empty();
}

template <class Answer>
Answer HttpBackendClient::answerOf(const Response& response,
                                   std::optional<Answer> (*read)(std::string_view, std::string&)) {
    Answer answer;
    if (!response.reached || response.status != 200) {
        answer.errors = errorsOf(response);
        return answer;
    }
    std::string error;
    if (auto got = read(response.body, error))
        answer = std::move(*got);
    else
        answer.errors = {{"protocol", error}};
    return answer;
}

void HttpBackendClient::listen(BackendReports reports) {
    reports_ = std::move(reports);
    listening_ = true;
    // The first probe finds out whether the server is there and reports it.
    probe();
}

// Doubles as the connection check and the message fetch. `probing_` stays set until the answer is
// delivered, so slow probes never overlap, and the interval counts from the start of a probe.
void HttpBackendClient::probe() {
    probing_ = true;
    lastProbe_ = std::chrono::steady_clock::now();
    if (token_.empty()) {
        submit("GET", protocol::kHealthPath, "", [this](const Response&) {
            probing_ = false;
            // noteReach() resends only when availability changes; this also retries entries that
            // were left undecided while the server stayed reachable.
            if (available_.value_or(false)) sendWaitingRequests();
        }, false);
        return;
    }
    submit("GET", std::string(protocol::kMessagesPath) + "?after=" + std::to_string(messageCursor_), "",
           [this](const Response& r) {
               probing_ = false;
               readMessages(r);
               if (available_.value_or(false)) sendWaitingRequests();
           });
}

void HttpBackendClient::readMessages(const Response& response) {
    if (!response.reached || response.status != 200) {
        if (response.status == 401) token_.clear();
        return;
    }
    std::string error;
    auto messages = protocol::readMessagesAnswer(response.body, error);
    if (!messages) {
        log_.write("backend: the server's messages cannot be read: " + error);
        return;
    }
    for (auto& queued : *messages) {
        // Skips messages already handed over: with the cursor at 7, ids 7 and 8 deliver only 8.
        // The cursor moves before the handler runs, and a message without a handler is passed over
        // for good.
        if (queued.id <= messageCursor_) continue;
        messageCursor_ = queued.id;
        if (const auto* a = std::get_if<AchievementEarnedMessage>(&queued.message)) {
            if (reports_.achievementEarned) reports_.achievementEarned(*a);
        } else if (reports_.scriptMessage) {
            reports_.scriptMessage(std::get<ScriptMessage>(queued.message));
        }
    }
}

void HttpBackendClient::authenticate(std::function<void(const BackendAnswer&)> done) {
    // Stays set until the callback below runs. noteReach() comes before that callback and may call
    // sendWaitingRequests(), which must not start a second login.
    authenticating_ = true;
    submit("POST", protocol::kAuthPath, protocol::writeAuthRequest({local_.deviceId()}),
           [this, done = std::move(done)](const Response& r) {
               authenticating_ = false;
               BackendAnswer answer;
               if (r.reached && r.status == 200) {
                   std::string error;
                   if (auto auth = protocol::readAuthAnswer(r.body, error))
                       token_ = auth->token;
                   else
                       answer.errors = {{"protocol", error}};
               } else {
                   answer.errors = errorsOf(r);
               }
               // The login's own reply goes first (the game asks for its balance there); then the requests
               // that waited for a session.
               if (done) done(answer);
               if (!answer.hasErrors()) {
                   std::deque<Held> held;
                   // Swapped out first because a held request can be held again, which would
                   // change the queue during the loop. After a failed login the queue is left as
                   // it is, for the next one.
                   held.swap(afterLogin_);
                   for (auto& h : held)
                       h.send();
                   sendWaitingRequests();
               }
           }, false);
}

void HttpBackendClient::deviceAuthentication(Reply<BackendAnswer> reply) {
    authenticate([reply = std::move(reply)](const BackendAnswer& answer) {
        if (reply) reply(answer);
    });
}

void HttpBackendClient::accountDetails(Reply<AccountDetailsAnswer> reply) {
    if (token_.empty()) {
        // No session yet: the game's own login chain takes it from here.
        deliverLater([reply = std::move(reply)] {
            AccountDetailsAnswer answer;
            answer.errors = notAuthorized();
            if (reply) reply(answer);
        });
        return;
    }
    submit("GET", protocol::kAccountPath, "", [this, reply = std::move(reply)](const Response& r) {
        if (reply) reply(answerOf<AccountDetailsAnswer>(r, protocol::readAccountAnswer));
    });
}

// Exactly one of the two callbacks is used: `send` after a login, or `refuse` if the request is
// pushed out. With 64 held, the next request drops the first.
void HttpBackendClient::holdForLogin(std::function<void()> send, std::function<void()> refuse) {
    // A game that never logs in does not pile requests up: the oldest is answered NOTAUTHORIZED.
    constexpr size_t kMostHeld = 64;
    if (afterLogin_.size() >= kMostHeld) {
        Held oldest = std::move(afterLogin_.front());
        afterLogin_.pop_front();
        deliverLater(std::move(oldest.refuse));
    }
    afterLogin_.push_back({std::move(send), std::move(refuse)});
}

void HttpBackendClient::propertySet(std::string shortCode, Reply<PropertySetAnswer> reply) {
    if (token_.empty()) {
        // Both closures copy the reply, as either may be the one to answer. The held call enters
        // this method again, now with a token.
        holdForLogin([this, shortCode, reply] { propertySet(shortCode, reply); },
                     [reply] {
                         PropertySetAnswer answer;
                         answer.errors = notAuthorized();
                         if (reply) reply(answer);
                     });
        return;
    }
    submit("GET", protocol::kPropertiesPath + shortCode, "", [this, reply = std::move(reply)](const Response& r) {
        if (reply) reply(answerOf<PropertySetAnswer>(r, protocol::readPropertyAnswer));
    });
}

void HttpBackendClient::logEvent(LogEventRequest request, Reply<BackendAnswer> reply) {
    if (request.durable) {
        if (auto entry = local_.keep(request)) {
            // Before the first answer availability is unknown and taken as reachable, so the event
            // is tried at once. Otherwise only the reply is parked under the entry's id, as the
            // outbox already holds the event.
            if (available_.value_or(true) && !token_.empty())
                send(std::move(*entry), std::move(reply));
            else
                waiting_[entry->id] = std::move(reply);
            return;
        }
        // Not kept (the file failed): it still goes out once, with nothing to make a resend safe.
    }
    // Id 0 marks a request outside the outbox: it has no request id, is never resent and gets its
    // reply whatever the outcome.
    send({0, {}, std::move(request)}, std::move(reply));
}

void HttpBackendClient::send(LocalBackend::OutboxEntry entry, Reply<BackendAnswer> reply) {
    if (token_.empty()) {
        if (entry.id) {
            waiting_[entry.id] = std::move(reply);
            return;
        }
        holdForLogin([this, entry, reply] { send(entry, reply); },
                     [reply] {
                         if (reply) reply(BackendAnswer{notAuthorized()});
                     });
        return;
    }
    if (entry.id) inFlight_.insert(entry.id);
    const std::string requestId = entry.id ? wireRequestId(entry.requestId, local_.deviceId()) : std::string();
    submit("POST", protocol::kEventsPath, protocol::writeEventRequest(entry.request, requestId),
           [this, id = entry.id, reply = std::move(reply)](const Response& r) mutable {
               if (id) inFlight_.erase(id);
               // Not delivered, not the server's own answer (a portal, a proxy), or not decided (no session,
               // rate limit, database gone): it stays and goes out again with the same request id.
               const bool own = serversOwn(r);
               const bool undecided = !own || r.status == 401 || r.status == 429 || r.status >= 500;
               BackendAnswer answer{!own ? unreachableErrors() : r.status == 200 ? BackendErrors{} : errorsOf(r)};
               if (id && undecided) {
                   waiting_[id] = std::move(reply);
                   return;
               }
               if (id) local_.forget(id);
               if (reply) reply(answer);
           });
}

// Safe to call repeatedly: entries in flight are skipped, and without a token it starts at most
// one login, whose success calls it again.
void HttpBackendClient::sendWaitingRequests() {
    if (token_.empty()) {
        // Kept requests need a session: the device logs itself in for them.
        if (!authenticating_ && !local_.outbox().empty()) authenticate({});
        return;
    }
    for (auto& entry : local_.outbox()) {
        if (inFlight_.count(entry.id)) continue;
        // Stays empty for an entry with no caller waiting, such as one kept from an earlier run;
        // it is still sent, and the answer goes to nobody.
        Reply<BackendAnswer> reply;
        if (auto it = waiting_.find(entry.id); it != waiting_.end()) {
            reply = std::move(it->second);
            waiting_.erase(it);
        }
        send(std::move(entry), std::move(reply));
    }
}

} // namespace quarro
