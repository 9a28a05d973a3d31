// The backend account service: the request chain of login and balance, coin events and report handlers.
#include "services/user_service.h"

#include "engine/engine.h"
#include "engine/json.h"
#include "services/backend_receivers.h"
#include "services/gs_connection_test_controller.h"
#include "engine/json_writer.h"

#include <algorithm>
#include <limits>

namespace quarro {

namespace {

// Keeps the coin record in step with the backend. start hands the client its message handlers and
// update polls it. accountDetailRequest is the hub: coin events, achievements and a successful
// device login lead back to it, and it writes the balance into `user_` before asking for the
// packages. Balances are thus taken from the backend, not added up here. Request errors go out as
// a log event, and messages for the panel or the shop go to objects looked up by name in the
// active scene.
int32_t toCoins(int64_t balance) {
    return int32_t(std::clamp<int64_t>(balance, 0, std::numeric_limits<int32_t>::max()));
}

} // namespace

UserService::UserService(UserDO& user, std::unique_ptr<BackendClient> client)
    : user_(user), client_(std::move(client)) {}

void UserService::awake() {
    if (UserService* other = instance.get(); other && other != this) {
        // Should start or update still run on the object being destroyed, the flag keeps them from
        // listening or polling a second time.
        duplicate_ = true;
        scene().destroy(&object());
        return;
    }
    instance = this;
    // The first service stays in `instance` and lives on through scene changes, so later ones find
    // it and give way.
    engine().keepAcrossScenes(object());
}

void UserService::start() {
    if (duplicate_) return;
    client_->listen({
        [this](bool available) { HandleBackendAvailable(available); },
        [this](const AchievementEarnedMessage& m) { HandleAchievementEarnedMessage(m); },
        [this](const ScriptMessage& m) { HandleCustomScriptMessage(m); },
    });
}

void UserService::update(float) {
    if (!duplicate_) client_->poll();
}

void UserService::reportError(const char* methodName, const char* manuelMessage,
                              const BackendErrors& errors) {
    // The error map becomes one JSON text, so that it fits into the single systemMessage
    // attribute.
    errorLog(methodName, manuelMessage, jsonObjectOfTexts(errors));
}

void UserService::accountDetailRequest() {
    client_->accountDetails([this](const AccountDetailsAnswer& answer) {
        if (answer.hasErrors()) {
            // A device that is not authorized is no failure yet: authDevice logs it in and then
            // asks for the details again. Other errors are reported and end the chain with the
            // balance left as it was.
            auto it = answer.errors.find(kAuthenticationError);
            if (it != answer.errors.end() && it->second == kNotAuthorized) {
                authDevice();
                return;
            }
            reportError("accountDetailRequest", "Kullanıcı hesabı getirme sırasında hata", answer.errors);
            return;
        }
        // An answer without currencies, or without this one, leaves the balance alone, and the
        // packages are not requested from here.
        if (!answer.currencies) return;
        auto coins = answer.currencies->find(kHintcoinCurrency);
        if (coins == answer.currencies->end()) return;
        // toCoins turns -5 into 0 and 3000000000 into 2147483647; setCoinNumber then announces the
        // result.
        user_.setCoinNumber(toCoins(coins->second));
        initializePackages();
    });
}

void UserService::authDevice() {
    client_->deviceAuthentication([this](const BackendAnswer& answer) {
        if (answer.hasErrors())
            reportError("authDevice", "Hesap oluşturma sırasında hata", answer.errors);
        else
            accountDetailRequest();
    });
}

void UserService::initializePackages() {
    client_->propertySet(kPackagesShortCode, [this](const PropertySetAnswer& answer) {
        if (answer.hasErrors()) {
            reportError("initializePackages", "IAP paketleri getirme sırasında hata", answer.errors);
            return;
        }
        for (const char* member : kPackageMembers) {
            auto it = answer.property.find(member);
            // Stands as the reason when the member is absent; parseInto is given the same string
            // for a reason of its own.
            std::string error = "missing";
            std::optional<ProductSource> package;
            if (it != answer.property.end()) package = json::parseInto<ProductSource>(it->second, error);
            // One unusable package ends the reply here, before the shop controller is told that
            // the set has arrived.
            if (!package) {
                engine().log().write(std::string("backend: package ") + member +
                                     " of the package set: " + error);
                return;
            }
            productSourceList.push_back(std::move(*package));
        }
        deliverByName<BackendPackagesReceiver>(activeSceneObject(kIapControllerName),
                                               [](BackendPackagesReceiver& r) { r.updateBackendPackages(); });
    });
}

// The shared ending of the coin events: report an error, run the caller's reply, then read the
// account again, even after a failure. The two texts are kept as bare pointers and must outlive
// the answer; the callers here pass literals.
BackendClient::Reply<BackendAnswer> UserService::coinEventReply(const char* methodName,
                                                                const char* manuelMessage,
                                                                BackendClient::Reply<BackendAnswer> answered) {
    return [this, methodName, manuelMessage, answered = std::move(answered)](const BackendAnswer& answer) {
        if (answer.hasErrors()) reportError(methodName, manuelMessage, answer.errors);
        // buyCoinRequest passes no reply, so this may be empty, and calling an empty function
        // would throw.
        if (answered) answered(answer);
        accountDetailRequest();
    };
}

void UserService::addCoin(int32_t amount, BackendClient::Reply<BackendAnswer> answered) {
    client_->logEvent({kCoinsAddEvent, {{"amount", int64_t(amount)}}, true},
                      coinEventReply("addCoin", "Coin ekleme sırasında hata", std::move(answered)));
}

// No amount is sent: the event key says what was bought. An empty receipt is left out of the
// attributes instead of being sent blank.
void UserService::buyCoinRequest(const std::string& eventkey, const std::string& receipt) {
    LogEventRequest request{eventkey, {}, true};
    if (!receipt.empty()) request.attributes["receipt"] = receipt;
    client_->logEvent(std::move(request),
                      coinEventReply("buyCoinRequest", "Coin paketi ekleme sırasında hata"));
}

void UserService::deliverPurchase(const std::string& eventkey, const std::string& receipt,
                                  BackendClient::Reply<BackendAnswer> answered) {
    client_->logEvent({eventkey, {{"receipt", receipt}}, false},
                      [this, answered = std::move(answered)](const BackendAnswer& answer) {
                          if (answer.errors.count("receipt"))
                              reportError("deliverPurchase", "Coin paketi ekleme sırasında hata", answer.errors);
                          if (answered) answered(answer);
                          accountDetailRequest();
                      });
}

// Unlike a coin event, a failed achievement is reported without reading the account again; on
// success the balance is refreshed.
void UserService::addAchievement(const std::string& name) {
    client_->logEvent({kAddAchievementEvent, {{"name", name}}, false}, [this](const BackendAnswer& answer) {
        if (answer.hasErrors())
            reportError("addAchievement", "Achievement ekleme sırasında hata", answer.errors);
        else
            accountDetailRequest();
    });
}

// Sent with an empty reply, so a failure to log goes unreported. Reporting it through reportError
// would lead straight back here and could repeat without end.
void UserService::errorLog(const std::string& methodName, const std::string& manuelMessage,
                           const std::string& systemMessage) {
    client_->logEvent(
        {kErrorLogEvent,
         {{"methodName", methodName}, {"manuelMessage", manuelMessage}, {"systemMessage", systemMessage}},
         false},
        {});
}

void UserService::HandleBackendAvailable(bool available) {
    gsAvailable = available;
    if (available)
        if (GSConnectionTestController* panel = gSConnectionTest.get())
            panel->closeGsConnectionTestPanelBasic();
    accountDetailRequest();
    initializePackages();
}

void UserService::HandleAchievementEarnedMessage(const AchievementEarnedMessage& message) {
    accountDetailRequest();
    // The achievement's own title travels as the body, because the panel puts a fixed heading over
    // notices of this type.
    const SimpleMessage shown{"", message.title, MessageType::ACHIEVEMENT};
    deliverByName<MessagePanelReceiver>(activeSceneObject(kMainCameraName),
                                        [&](MessagePanelReceiver& r) { r.showMessagePanel(shown); });
}

void UserService::HandleCustomScriptMessage(const ScriptMessage& message) {
    // A key the script left out reads as empty text, so a message with only a title still reaches
    // the panel.
    const auto text = [&](const char* key) {
        auto it = message.data.find(key);
        return it == message.data.end() ? std::string() : it->second;
    };
    const SimpleMessage shown{text("title"), text("summary"), MessageType::MESSAGE};
    deliverByName<MessagePanelReceiver>(activeSceneObject(kMainCameraName),
                                        [&](MessagePanelReceiver& r) { r.showMessagePanel(shown); });
}

// Looked up at each call, because the service outlives scenes and a kept pointer could go stale.
// Null when no scene is active.
GameObject* UserService::activeSceneObject(const char* name) const {
    Scene* active = engine().activeScene();
    return active ? active->find(name) : nullptr;
}

} // namespace quarro
