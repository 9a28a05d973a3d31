// The one component that talks to the backend: login, the coin balance, coin events, packages, messages.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "protocol/backend_client.h"
#include "protocol/product_source.h"
#include "services/user_do.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quarro {

class GSConnectionTestController;

// Lives on an object of its own that survives scene changes; a second one made by a later scene removes
// itself. It writes the balance into the game scene's shared coin record.
class UserService : public Component {
  public:
    UserService(UserDO& user, std::unique_ptr<BackendClient> client);

    // Appended on every package load, never cleared; the purchase side only asks whether it is empty.
    std::vector<ProductSource> productSourceList;
    static inline Handle<UserService> instance;
    bool gsAvailable = false;                            // the backend's last reported availability
    Handle<GSConnectionTestController> gSConnectionTest; // set by the game scene

    void awake() override;
    void start() override;
    void update(float dt) override;

    void accountDetailRequest();
    void authDevice();
    void initializePackages();
    // Durable: a spend reaches the backend once, even across a restart. `answered` hears the backend's
    // answer to it (no errors: the spend was accepted) before the balance is read again.
    void addCoin(int32_t amount, BackendClient::Reply<BackendAnswer> answered = {});
    // `receipt` is the store's receipt of the purchase, sent as the attribute "receipt" when given: a
    // server grants a package only for a receipt it can verify.
    void buyCoinRequest(const std::string& eventkey, const std::string& receipt = "");
    // A purchase's delivery: sent once, not kept, since the store keeps the sale until the backend has
    // applied it and sends it again. `answered` hears the answer; a refusal of the receipt is reported
    // as an error, a backend that was not reached is not (the store tries again).
    void deliverPurchase(const std::string& eventkey, const std::string& receipt,
                         BackendClient::Reply<BackendAnswer> answered);
    void addAchievement(const std::string& name);
    void errorLog(const std::string& methodName, const std::string& manuelMessage,
                  const std::string& systemMessage);

    void HandleBackendAvailable(bool available);
    void HandleAchievementEarnedMessage(const AchievementEarnedMessage& message);
    void HandleCustomScriptMessage(const ScriptMessage& message);

    BackendClient& client() { return *client_; }

  private:
    void reportError(const char* methodName, const char* manuelMessage, const BackendErrors& errors);
    // A coin event's answer: the backend's balance replaces the local one, whatever the answer.
    BackendClient::Reply<BackendAnswer> coinEventReply(const char* methodName, const char* manuelMessage,
                                                       BackendClient::Reply<BackendAnswer> answered = {});
    GameObject* activeSceneObject(const char* name) const;

    UserDO& user_;
    std::unique_ptr<BackendClient> client_;
    bool duplicate_ = false;
};

} // namespace quarro
