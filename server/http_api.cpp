// The routes of the API and what each checks before the store sees a request.
#include "http_api.h"

#include "protocol/backend_protocol.h"

#include <httplib.h>

#include <charconv>
#include <cstdio>

namespace quarro::server {

namespace {

constexpr const char* kJson = "application/json";

void send(httplib::Response& res, const Reply& reply) {
    res.status = reply.status;
    res.set_content(reply.body, kJson);
}

PgConnection& threadConnection(const ServerConfig& config) {
    thread_local PgConnection db(config.database);
    return db;
}

// Runs `work` on this thread's connection; a lost connection is made again and the work tried once
// more (a change that did commit is then found by its request id). Still failing: 503, nothing done.
template <class Work> Reply withDatabase(const ServerConfig& config, Work work) {
    PgConnection& db = threadConnection(config);
    for (int attempt = 0;; ++attempt) {
        try {
            return work(db);
        } catch (const PgFailure& failure) {
            std::fprintf(stderr, "quarro-server: database: %s\n", failure.message.c_str());
            if (!failure.connectionLost || attempt == 1)
                return refusal(503, {{"backend", "UNAVAILABLE"}});
        }
    }
}

std::optional<std::string> bearerToken(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view prefix = "Bearer ";
    if (header.size() != prefix.size() + 64 || header.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    std::string token = header.substr(prefix.size());
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    return token;
}

Reply notAuthorized() {
    return refusal(401, {{kAuthenticationError, kNotAuthorized}});
}

Reply rateLimited() {
    return refusal(429, {{"rate", "LIMIT_EXCEEDED"}});
}

// The session's account, or the refusal to send instead.
using Authorised = std::function<Reply(PgConnection&, int64_t)>;

} // namespace

bool RateLimiter::allow(const std::string& key) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    if (buckets_.size() > 100000) {
        // A bucket that has filled up again says nothing a fresh one would not.
        for (auto it = buckets_.begin(); it != buckets_.end();)
            it = std::chrono::duration<double>(now - it->second.last).count() * perSecond_ + it->second.tokens >= burst_
                     ? buckets_.erase(it)
                     : std::next(it);
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
        const double elapsed = std::chrono::duration<double>(now - b.last).count();
        b.tokens = std::min(burst_, b.tokens + elapsed * perSecond_);
        b.last = now;
    }
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

void installRoutes(httplib::Server& http, const ServerConfig& config, BackendStore& store, RateLimiter& limiter) {
    // Runs `work` for the account of the request's session, after its rate limit.
    auto authorised = [&config, &store, &limiter](const httplib::Request& req, httplib::Response& res, Authorised work) {
        auto token = bearerToken(req);
        if (!token) return send(res, notAuthorized());
        send(res, withDatabase(config, [&](PgConnection& db) {
                 auto account = store.sessionAccount(db, *token);
                 if (!account) return notAuthorized();
                 if (!limiter.allow("account:" + std::to_string(*account))) return rateLimited();
                 return work(db, *account);
             }));
    };

    http.Post(protocol::kAuthPath, [&](const httplib::Request& req, httplib::Response& res) {
        std::string error;
        auto request = protocol::readAuthRequest(req.body, error);
        if (!request) return send(res, refusal(400, {{"request", error}}));
        if (!limiter.allow("device:" + sha256Hex(request->deviceId))) return send(res, rateLimited());
        send(res, withDatabase(config, [&](PgConnection& db) { return store.authenticate(db, request->deviceId); }));
    });

    http.Get(protocol::kAccountPath, [&, authorised](const httplib::Request& req, httplib::Response& res) {
        authorised(req, res, [&](PgConnection& db, int64_t account) { return store.account(db, account); });
    });

    http.Post(protocol::kEventsPath, [&, authorised](const httplib::Request& req, httplib::Response& res) {
        // The body is checked before the session so that a malformed one costs no database work.
        std::string error;
        auto request = protocol::readEventRequest(req.body, error);
        if (!request) return send(res, refusal(400, {{"request", error}}));
        authorised(req, res, [&](PgConnection& db, int64_t account) { return store.logEvent(db, account, *request); });
    });

    http.Get(std::string(protocol::kPropertiesPath) + "([A-Za-z0-9_]{1,64})",
             [&, authorised](const httplib::Request& req, httplib::Response& res) {
                 const std::string shortCode = req.matches[1];
                 authorised(req, res, [&](PgConnection&, int64_t) { return store.propertySet(shortCode); });
             });

    http.Get(protocol::kMessagesPath, [&, authorised](const httplib::Request& req, httplib::Response& res) {
        int64_t after = 0;
        if (req.has_param("after")) {
            const std::string text = req.get_param_value("after");
            auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), after);
            if (ec != std::errc() || ptr != text.data() + text.size() || after < 0)
                return send(res, refusal(400, {{"after", "must be a whole number from 0 up"}}));
        }
        authorised(req, res, [&](PgConnection& db, int64_t account) { return store.messages(db, account, after); });
    });

    http.Get(protocol::kHealthPath, [&](const httplib::Request&, httplib::Response& res) {
        send(res, withDatabase(config, [](PgConnection& db) {
                 db.must("SELECT 1");
                 return Reply{200, "{\"status\":\"ok\"}"};
             }));
    });

    // Answers the library makes itself (no such path, body too large ...) carry an error object too.
    http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        const char* what = res.status == 404   ? "path"
                           : res.status == 413 ? "body"
                                               : "request";
        const char* reason = res.status == 404   ? "UNKNOWN"
                             : res.status == 413 ? "TOO_LARGE"
                                                 : "REFUSED";
        res.set_content(protocol::writeErrors({{what, reason}}), kJson);
        return httplib::Server::HandlerResponse::Handled;
    }));
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(protocol::writeErrors({{"server", "INTERNAL"}}), kJson);
    });
}

} // namespace quarro::server
