// quarro-server's HTTP routes: session checks, rate limits, body checks, and the store behind them.
#pragma once

#include "backend_store.h"
#include "server_config.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace httplib {
class Server;
}

namespace quarro::server {

// A token bucket per device or account: `perSecond` requests on average, `burst` at once. It lives in
// each server process only; several servers each give a device its own allowance.
class RateLimiter {
  public:
    RateLimiter(double perSecond, double burst) : perSecond_(perSecond), burst_(burst) {}
    bool allow(const std::string& key);

  private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point last;
    };
    double perSecond_, burst_;
    std::mutex mutex_;
    std::map<std::string, Bucket> buckets_;
};

// The accounts of the session tokens (by hash) this process has seen. A session's account never changes,
// so a known one lets a spend skip the separate look-up: the spend's own statement checks that the
// session is still unexpired. Bounded: when full it starts again empty.
class SessionAccounts {
  public:
    std::optional<int64_t> find(const std::string& tokenHash);
    void remember(const std::string& tokenHash, int64_t account);
    void forget(const std::string& tokenHash);

  private:
    std::mutex mutex_;
    std::unordered_map<std::string, int64_t> accounts_;
};

// Set once the server has been asked to stop: the health check answers 503 {"server":"DRAINING"} and
// every answer asks the client to close its connection, while requests are still served.
extern std::atomic<bool> serverDraining;

// Registers every route on `http`. Each worker thread keeps one database connection of its own and
// makes it again when the database has gone away, so a restarted database needs no server restart.
void installRoutes(httplib::Server& http, const ServerConfig& config, BackendStore& store, RateLimiter& limiter,
                   SessionAccounts& sessions);

} // namespace quarro::server
