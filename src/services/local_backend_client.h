// The default backend client: the embedded local backend, answering as a network client would.
#pragma once

#include "protocol/backend_client.h"
#include "services/backend_mode.h"
#include "services/local_backend.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace quarro {

class Engine;
struct Time;

// Every request reaches the backend, and its answer reaches the game, in a frame after the one it was
// sent in, from `poll()`. While the backend is unreachable, requests are answered with the error
// {"connection": "UNAVAILABLE"}, except durable ones, which wait in the outbox and go out when the
// backend is reachable again or at the next start; one that reaches the backend before the device has
// an account waits for the device login. While another process holds the backend file, nothing is
// answered: the request is tried again in the next frames, in the order the requests were made, so a
// request is neither dropped nor applied twice and no frame waits for the file.
class LocalBackendClient : public BackendClient {
  public:
    // `time` is the engine's frame clock. `BackendMode::Offline` starts unreachable.
    LocalBackendClient(LocalBackendConfig config, BackendMode mode, Log& log, const Time& time);

    void listen(BackendReports reports) override;
    void deviceAuthentication(Reply<BackendAnswer> reply) override;
    void accountDetails(Reply<AccountDetailsAnswer> reply) override;
    void logEvent(LogEventRequest request, Reply<BackendAnswer> reply) override;
    void propertySet(std::string shortCode, Reply<PropertySetAnswer> reply) override;
    void poll() override;

    // The connection comes or goes; the change is reported, and on coming back the waiting durable
    // requests are sent.
    void setReachable(bool reachable);
    bool reachable() const { return reachable_; }
    // A server-side script sends the player a message; it arrives like any report.
    void sendScriptMessage(ScriptMessage message);

    LocalBackend& backend() { return backend_; }

  private:
    void queue(std::function<void()> deliver);
    // A delivery that answers false found the backend file busy and is tried again in the next frame.
    void queueRetried(std::function<bool()> deliver);
    // Keeps a durable request in the outbox and sends it; false while the file is busy.
    bool keepAndSend(LogEventRequest& request, Reply<BackendAnswer>& reply);
    void send(LocalBackend::OutboxEntry entry, Reply<BackendAnswer> reply);
    void sendWaitingRequests();
    void reportAvailability();

    LocalBackend backend_;
    const Time& time_;
    bool reachable_;
    BackendReports reports_;
    struct Delivery {
        uint64_t frame;
        std::function<bool()> deliver;
    };
    std::deque<Delivery> deliveries_;
    // Outbox entries on their way, and the answer handlers of this run's entries that wait for the backend.
    std::set<int64_t> inFlight_;
    std::map<int64_t, Reply<BackendAnswer>> waiting_;
};

// The game's backend client for the `--backend` choice: the backend file in `dataDir`, the package set
// from the engine's assets, receipts checked with `receiptKey` and claimed in the store account's
// ledger `storeAccount` (none when empty).
std::unique_ptr<BackendClient> createGameBackendClient(BackendMode mode, const std::string& dataDir,
                                                       Engine& engine, std::string receiptKey = {},
                                                       std::string storeAccount = {});

} // namespace quarro
