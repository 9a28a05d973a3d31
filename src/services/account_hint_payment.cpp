// The hint display's charge, paid from a coin record and the running backend service.
#include "services/account_hint_payment.h"

#include "services/user_do.h"
#include "services/user_service.h"

namespace quarro {

int32_t AccountHintPayment::coins() const { return user_.getCoinNumber(); }

void AccountHintPayment::credit(int32_t delta) { user_.credit(delta); }

bool AccountHintPayment::hasBackend() const { return UserService::instance.get() != nullptr; }

bool AccountHintPayment::backendAvailable() const {
    const UserService* service = UserService::instance.get();
    return service && service->gsAvailable;
}

void AccountHintPayment::spend(std::function<void(Spend)> answered) {
    UserService* service = UserService::instance.get();
    if (!service) return;
    service->addCoin(-1, [answered = std::move(answered)](const BackendAnswer& answer) {
        if (!answered) return;
        if (!answer.hasErrors()) {
            answered(Spend::Accepted);
            return;
        }
        auto funds = answer.errors.find(kHintcoinCurrency);
        bool broke = funds != answer.errors.end() && funds->second == "INSUFFICIENT_FUNDS";
        answered(broke ? Spend::InsufficientFunds : Spend::Failed);
    });
}

void AccountHintPayment::spendQueued() {
    if (UserService* service = UserService::instance.get()) service->addCoin(-1);
}

} // namespace quarro
