// The routes of the API and what each checks before the store sees a request.
#include "http_api.h"

#include "protocol/backend_protocol.h"
#include "request_timing.h"

#include <httplib.h>

#include <charconv>
#include <cstdio>

namespace quarro::server {

std::atomic<bool> serverDraining{false};

namespace {

constexpr const char* kJson = "application/json";

void send(httplib::Response& res, const Reply& reply) {
    res.status = reply.status;
    res.set_content(reply.body, kJson);
    // The database is gone for now (a failover, a restart): nothing was done, and the same request may
    // be sent again, with the same request id, a moment later.
    if (reply.status == 503) res.set_header("Retry-After", "1");
}

// One connection per thread, made on the thread's first call, so `config` matters only then. No
// lock is needed as long as the reference stays on the thread that asked for it.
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
            // A PgFailure has to escape `work` for the retry to happen. Since `work` may run twice
            // from the start, it must not rely on state its first run changed.
            return work(db);
        } catch (const PgFailure& failure) {
            std::fprintf(stderr, "quarro-server: database: %s\n", failure.message.c_str());
            // Two runs at most: a lost connection on attempt 0 goes round again, on attempt 1 it
            // is answered with 503. A failure with the connection still up is not retried.
            if (!failure.connectionLost || attempt == 1)
                return refusal(503, {{"backend", "UNAVAILABLE"}});
        }
    }
}

std::optional<std::string> bearerToken(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view prefix = "Bearer ";
    // Exactly 7 + 64 = 71 characters are accepted, so an absent or shortened header fails here,
    // before any hashing or database work. The scheme's spelling is matched case-sensitively.
    if (header.size() != prefix.size() + 64 || header.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    std::string token = header.substr(prefix.size());
    // Lower-case hex only: the token is hashed as text, so an upper-case spelling would give
    // another hash and match no session.
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    return token;
}

// The same answer serves a missing or malformed token and one with no session, so the caller
// cannot tell which it was.
Reply notAuthorized() {
    return refusal(401, {{kAuthenticationError, kNotAuthorized}});
}

Reply rateLimited() {
    return refusal(429, {{"rate", "LIMIT_EXCEEDED"}});
}

// A request's session: its token's hash and its account.
struct Session {
    // The hash stands in for the token from here on: it keys SessionAccounts and is what the store
    // looks up.
    std::string tokenHash;
    int64_t account = 0;
};

// The work of a request with a good session; its reply is sent.
using Authorised = std::function<Reply(PgConnection&, const Session&)>;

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
    // A new key starts with a full bucket; for a known one try_emplace changes nothing and the
    // refill below applies.
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
        const double elapsed = std::chrono::duration<double>(now - b.last).count();
        // Refills by the time passed, capped at the burst. With 2 per second and a burst of 10, a
        // bucket at 0.5 reaches 1.0 after 0.25 s, so the request passes and leaves 0.
        b.tokens = std::min(burst_, b.tokens + elapsed * perSecond_);
        // Moved on even when the request is then refused, because the time up to now has already
        // been turned into tokens; leaving it would count that time twice.
        b.last = now;
    }
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

// A hit says whose session it was, not that it is still unexpired; the caller's own statement must
// check that.
std::optional<int64_t> SessionAccounts::find(const std::string& tokenHash) {
    std::lock_guard lock(mutex_);
    auto it = accounts_.find(tokenHash);
    if (it == accounts_.end()) return std::nullopt;
    return it->second;
}

void SessionAccounts::remember(const std::string& tokenHash, int64_t account) {
    std::lock_guard lock(mutex_);
    // Dropping everything is harmless to correctness: a forgotten token costs one look-up, which
    // remembers it again.
    if (accounts_.size() >= 100000) accounts_.clear();
    accounts_[tokenHash] = account;
}

void SessionAccounts::forget(const std::string& tokenHash) {
    std::lock_guard lock(mutex_);
    accounts_.erase(tokenHash);
}

void installRoutes(httplib::Server& http, const ServerConfig& config, BackendStore& store, RateLimiter& limiter,
                   SessionAccounts& sessions) {
    // Runs `work` for the account of the request's session, after its rate limit. With `checksSession`
    // the work checks the session in its own statement, so an account this process already knows for
    // the token needs no look-up of its own.
    auto authorised = [&config, &store, &limiter, &sessions](const httplib::Request& req, httplib::Response& res,
                                                             Authorised work, bool checksSession = false) {
        auto token = bearerToken(req);
        if (!token) return send(res, notAuthorized());
        send(res, withDatabase(config, [&](PgConnection& db) {
                 RequestTiming& timing = RequestTiming::current();
                 Session session{sha256Hex(*token)};
                 std::optional<int64_t> account;
                 {
                     PhaseTimer timer(timing.auth);
                     if (checksSession) account = sessions.find(session.tokenHash);
                     if (!account) {
                         account = store.sessionAccount(db, session.tokenHash);
                         if (account) sessions.remember(session.tokenHash, *account);
                     }
                 }
                 if (!account) return notAuthorized();
                 session.account = *account;
                 if (!limiter.allow("account:" + std::to_string(*account))) return rateLimited();
                 double seconds = 0;
                 Reply reply;
                 {
                     PhaseTimer timer(seconds);
                     reply = work(db, session);
                 }
                 timing.store += seconds - timing.commit;
                 return reply;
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
        authorised(req, res, [&](PgConnection& db, const Session& session) { return store.account(db, session.account); });
    });

    http.Post(protocol::kEventsPath, [&, authorised](const httplib::Request& req, httplib::Response& res) {
        // The body is checked before the session so that a malformed one costs no database work.
        std::string error;
        std::optional<protocol::EventRequest> request;
        {
            PhaseTimer timer(RequestTiming::current().parse);
            request = protocol::readEventRequest(req.body, error);
        }
        if (!request) return send(res, refusal(400, {{"request", error}}));
        // A spend checks its session in its own statement: one round trip and one commit in all.
        if (auto amount = store.spendAmount(*request))
            return authorised(
                req, res,
                [&](PgConnection& db, const Session& session) {
                    Reply reply = store.spend(db, session.tokenHash, session.account, *request, *amount);
                    if (reply.status == 401) sessions.forget(session.tokenHash);
                    return reply;
                },
                true);
        authorised(req, res, [&](PgConnection& db, const Session& session) {
            return store.logEvent(db, session.account, *request);
        });
    });

    http.Get(std::string(protocol::kPropertiesPath) + "([A-Za-z0-9_]{1,64})",
             [&, authorised](const httplib::Request& req, httplib::Response& res) {
                 const std::string shortCode = req.matches[1];
                 authorised(req, res, [&](PgConnection&, const Session&) { return store.propertySet(shortCode); });
             });

    http.Get(protocol::kMessagesPath, [&, authorised](const httplib::Request& req, httplib::Response& res) {
        int64_t after = 0;
        if (req.has_param("after")) {
            const std::string text = req.get_param_value("after");
            auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), after);
            if (ec != std::errc() || ptr != text.data() + text.size() || after < 0)
                return send(res, refusal(400, {{"after", "must be a whole number from 0 up"}}));
        }
        authorised(req, res, [&](PgConnection& db, const Session& session) {
            return store.messages(db, session.account, after);
        });
    });

    http.Get(protocol::kHealthPath, [&](const httplib::Request&, httplib::Response& res) {
        if (serverDraining) return send(res, refusal(503, {{"server", "DRAINING"}}));
        send(res, withDatabase(config, [](PgConnection& db) {
                 db.must("SELECT 1");
                 return Reply{200, "{\"status\":\"ok\"}"};
             }));
    });

    http.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        RequestTiming::current().start();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_post_routing_handler([timing = config.timingHeader](const httplib::Request&, httplib::Response& res) {
        if (timing) res.set_header("Server-Timing", RequestTiming::current().header());
        if (serverDraining) res.set_header("Connection", "close");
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
