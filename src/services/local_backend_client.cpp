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
    queueRetried([deliver = std::move(deliver)] {
        deliver();
        return true;
    });
}

void LocalBackendClient::queueRetried(std::function<bool()> deliver) {
    deliveries_.push_back({time_.frameCount, std::move(deliver)});
}

void LocalBackendClient::poll() {
    // What is delivered now may send more; that goes out with a later frame.
    while (!deliveries_.empty() && deliveries_.front().frame < time_.frameCount) {
        Delivery next = std::move(deliveries_.front());
        deliveries_.pop_front();
        // The file is busy: this and everything after it waits for the next frame, in order.
        if (!next.deliver()) {
            deliveries_.push_front(std::move(next));
            return;
        }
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
    queueRetried([this, reply = std::move(reply)] {
        const BackendAnswer answer = reachable_ ? backend_.authenticateDevice(backend_.deviceId())
                                                : BackendAnswer{unreachableErrors()};
        if (isBusyAnswer(answer.errors)) return false;
        // Durable requests that came before the account go out now that it is there.
        if (!answer.hasErrors()) sendWaitingRequests();
        if (reply) reply(answer);
        return true;
    });
}

void LocalBackendClient::accountDetails(Reply<AccountDetailsAnswer> reply) {
    queueRetried([this, reply = std::move(reply)] {
        AccountDetailsAnswer answer;
        if (reachable_)
            answer = backend_.accountDetails(backend_.deviceId());
        else
            answer.errors = unreachableErrors();
        if (isBusyAnswer(answer.errors)) return false;
        if (reply) reply(answer);
        return true;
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
    if (!request.durable) {
        send({0, {}, std::move(request)}, std::move(reply));
        return;
    }
    if (keepAndSend(request, reply)) return;
    // The file is busy: the request is kept as soon as it is free, before any later request goes out.
    queueRetried([this, request = std::move(request), reply = std::move(reply)]() mutable {
        return keepAndSend(request, reply);
    });
}

bool LocalBackendClient::keepAndSend(LogEventRequest& request, Reply<BackendAnswer>& reply) {
    if (auto entry = backend_.keep(request)) {
        if (reachable_)
            send(std::move(*entry), std::move(reply));
        else
            waiting_[entry->id] = std::move(reply);
        return true;
    }
    if (backend_.busy()) return false;
    // Not kept (the file failed): it still goes out once, with nothing to make a resend safe.
    send({0, {}, std::move(request)}, std::move(reply));
    return true;
}

void LocalBackendClient::send(LocalBackend::OutboxEntry entry, Reply<BackendAnswer> reply) {
    if (entry.id) inFlight_.insert(entry.id);
    queueRetried([this, entry = std::move(entry), reply = std::move(reply)]() mutable {
        if (!reachable_) {
            if (entry.id) inFlight_.erase(entry.id);
            if (entry.id) {
                waiting_[entry.id] = std::move(reply);
                return true;
            }
            if (reply) reply(BackendAnswer{unreachableErrors()});
            return true;
        }
        std::optional<AchievementEarnedMessage> earned;
        const BackendAnswer answer =
            backend_.logEvent(backend_.deviceId(), entry.request, entry.requestId, earned);
        if (isBusyAnswer(answer.errors)) return false;
        if (entry.id) {
            inFlight_.erase(entry.id);
            // Sent before the device has an account: it waits for the login, as a real client's queue would.
            auto auth = answer.errors.find(kAuthenticationError);
            if (auth != answer.errors.end() && auth->second == kNotAuthorized) {
                waiting_[entry.id] = std::move(reply);
                return true;
            }
            // A failure of the backend file is no answer: the request stays for the next start. An
            // answered one whose removal meets a busy file is answered again, from its first answer, at
            // the next start.
            if (!answer.errors.count(kBackendFileError)) backend_.forget(entry.id);
        }
        if (reply) reply(answer);
        if (earned)
            queue([this, message = std::move(*earned)] {
                if (reports_.achievementEarned) reports_.achievementEarned(message);
            });
        return true;
    });
}

void LocalBackendClient::sendScriptMessage(ScriptMessage message) {
    queue([this, message = std::move(message)] {
        if (reports_.scriptMessage) reports_.scriptMessage(message);
    });
}

std::unique_ptr<BackendClient> createGameBackendClient(BackendMode mode, const std::string& dataDir,
                                                       Engine& engine, std::string receiptKey,
                                                       std::string storeAccount) {
    LocalBackendConfig config;
    config.receiptKey = std::move(receiptKey);
    config.databasePath = LocalBackend::fileIn(dataDir).string();
    config.packagesFile = LocalBackend::packagesFileIn(engine.resources().root());
    auto client = std::make_unique<LocalBackendClient>(std::move(config), mode, engine.log(), engine.time());
    if (!storeAccount.empty() && storeAccount != SqliteFile::memoryPath)
        client->backend().claimReceiptsIn(std::move(storeAccount));
    return client;
}

} // namespace quarro
