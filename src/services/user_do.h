// The coin record the game shows: the balance, and the scene object told when it changes.
#pragma once

#include "engine/handle.h"

#include <cstdint>
#include <string>

namespace quarro {

class GameObject;

class UserDO {
  public:
    explicit UserDO(int32_t coinNumber = 0) : coin(coinNumber) {}

    std::string key; // a user identifier; nothing in the game sets or reads it
    int32_t coin = 0;
    // The main camera object of the scene that shows this record; its `UserCreditReceiver` components
    // get "userCredit" after every change. The scene's controller sets it; a destroyed one is skipped.
    Handle<GameObject> mainCamera;

    void setUserID(std::string userID) { key = std::move(userID); }
    const std::string& getUserID() const { return key; }
    void setCoinNumber(int32_t coinNumber);
    int32_t getCoinNumber() const { return coin; }
    // A negative value spends. The sum is held to 32 bits, so a huge grant cannot wrap to a debt.
    void credit(int32_t val);

  private:
    void sendUserCredit();
};

} // namespace quarro
