// The local backend client: request queue, frame-delayed answers, availability and the outbox resend.
#include "services/local_backend_client.h"

#include "engine/engine.h"

namespace quarro {

namespace {

BackendErrors unreachableErrors() {
    return {{kConnectionError, "UNAVAILABLE"}};
}

} // namespace

LocalBackendClient::LocalBackendClient(LocalBackendConfig config, BackendMode mode, Log& log,
                                       const Time& time)
    : backend_(std::move(config), log), time_(time), reachable_(mode == BackendMode::Local) {}

void LocalBackendClient::queue(std::function<void()> deliver) {
    deliveries_.push_back({time_.frameCount, std::move(deliver)});
}

void LocalBackendClient::poll() {
    // What is delivered now may send more; that goes out with a later frame.
    while (!deliveries_.empty() && deliveries_.front().frame < time_.frameCount) {
        auto deliver = std::move(deliveries_.front().deliver);
        deliveries_.pop_front();
        deliver();
    }
}

void LocalBackendClient::listen(BackendReports reports) {
    reports_ = std::move(reports);
    // Requests left unanswered by an earlier run go first, so the first balance read already has them.
    if (reachable_) sendWaitingRequests();
    reportAvailability();
}

void LocalBackendClient::reportAvailability() {
    queue([this, available = reachable_] {
        if (reports_.availability) reports_.availability(available);
    });
}

void LocalBackendClient::setReachable(bool reachable) {
    if (reachable == reachable_) return;
    reachable_ = reachable;
    if (reachable_) sendWaitingRequests();
    reportAvailability();
}

void LocalBackendClient::sendWaitingRequests() {
    for (auto& entry : backend_.outbox()) {
        if (inFlight_.count(entry.id)) continue;
        Reply<BackendAnswer> reply;
        if (auto it = waiting_.find(entry.id); it != waiting_.end()) {
            reply = std::move(it->second);
            waiting_.erase(it);
        }
        send(std::move(entry), std::move(reply));
    }
}

void LocalBackendClient::deviceAuthentication(Reply<BackendAnswer> reply) {
    queue([this, reply = std::move(reply)] {
        const BackendAnswer answer = reachable_ ? backend_.authenticateDevice(backend_.deviceId())
                                                : BackendAnswer{unreachableErrors()};
        // Durable requests that came before the account go out now that it is there.
        if (!answer.hasErrors()) sendWaitingRequests();
        if (reply) reply(answer);
    });
}

void LocalBackendClient::accountDetails(Reply<AccountDetailsAnswer> reply) {
    queue([this, reply = std::move(reply)] {
        AccountDetailsAnswer answer;
        if (reachable_)
            answer = backend_.accountDetails(backend_.deviceId());
        else
            answer.errors = unreachableErrors();
        if (reply) reply(answer);
    });
}

void LocalBackendClient::propertySet(std::string shortCode, Reply<PropertySetAnswer> reply) {
    queue([this, shortCode = std::move(shortCode), reply = std::move(reply)] {
        PropertySetAnswer answer;
        if (reachable_)
            answer = backend_.propertySet(shortCode);
        else
            answer.errors = unreachableErrors();
        if (reply) reply(answer);
    });
}

void LocalBackendClient::logEvent(LogEventRequest request, Reply<BackendAnswer> reply) {
    if (request.durable) {
        if (auto entry = backend_.keep(request)) {
            if (reachable_)
                send(std::move(*entry), std::move(reply));
            else
                waiting_[entry->id] = std::move(reply);
            return;
        }
        // Not kept (the file failed): it still goes out once, with nothing to make a resend safe.
    }
    send({0, {}, std::move(request)}, std::move(reply));
}

void LocalBackendClient::send(LocalBackend::OutboxEntry entry, Reply<BackendAnswer> reply) {
    if (entry.id) inFlight_.insert(entry.id);
    queue([this, entry = std::move(entry), reply = std::move(reply)]() mutable {
        if (entry.id) inFlight_.erase(entry.id);
        if (!reachable_) {
            if (entry.id) {
                waiting_[entry.id] = std::move(reply);
                return;
            }
            if (reply) reply(BackendAnswer{unreachableErrors()});
            return;
        }
        std::optional<AchievementEarnedMessage> earned;
        const BackendAnswer answer =
            backend_.logEvent(backend_.deviceId(), entry.request, entry.requestId, earned);
        if (entry.id) {
            // Sent before the device has an account: it waits for the login, as a real client's queue would.
            auto auth = answer.errors.find(kAuthenticationError);
            if (auth != answer.errors.end() && auth->second == kNotAuthorized) {
                waiting_[entry.id] = std::move(reply);
                return;
            }
            // A failure of the backend file is no answer: the request stays for the next start.
            if (!answer.errors.count("backend")) backend_.forget(entry.id);
        }
        if (reply) reply(answer);
        if (earned)
            queue([this, message = std::move(*earned)] {
                if (reports_.achievementEarned) reports_.achievementEarned(message);
            });
    });
}

void LocalBackendClient::sendScriptMessage(ScriptMessage message) {
    queue([this, message = std::move(message)] {
        if (reports_.scriptMessage) reports_.scriptMessage(message);
    });
}

std::unique_ptr<BackendClient> createGameBackendClient(BackendMode mode, const std::string& dataDir,
                                                       Engine& engine, std::string receiptKey) {
    LocalBackendConfig config;
    config.receiptKey = std::move(receiptKey);
    config.databasePath = LocalBackend::fileIn(dataDir).string();
    config.packagesFile = LocalBackend::packagesFileIn(engine.resources().root());
    return std::make_unique<LocalBackendClient>(std::move(config), mode, engine.log(), engine.time());
}

} // namespace quarro
