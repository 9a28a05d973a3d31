// The hint display's charge, paid from a coin record: through the backend for the game's account, or
// from the record alone for a scene that keeps coins of its own (the tutorial's).
#pragma once

#include "play/hint_payment.h"

#include <memory>

namespace quarro {

class UserDO;

class AccountHintPayment : public HintPayment {
  public:
    explicit AccountHintPayment(UserDO& user) : user_(user) {}

    int32_t coins() const override;
    void credit(int32_t delta) override;
    // The backend is the running `UserService`, when there is one.
    bool hasBackend() const override;
    bool backendAvailable() const override;
    void spend(std::function<void(Spend)> answered) override;
    void spendQueued() override;

  private:
    UserDO& user_;
};

} // namespace quarro
