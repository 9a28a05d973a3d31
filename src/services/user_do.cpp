// The coin record: balance changes and the "userCredit" message.
#include "services/user_do.h"

#include "services/backend_receivers.h"

#include <algorithm>
#include <limits>

namespace quarro {

// Changes the balance first and then tells the camera object, so receivers that read the record on
// the message find the new value.
void UserDO::setCoinNumber(int32_t coinNumber) {
    coin = coinNumber;
    sendUserCredit();
}

void UserDO::credit(int32_t val) {
    // Summed in 64 bits: 2147483000 plus 1000 is held at 2147483647.
    const int64_t sum = int64_t(coin) + val;
    coin = int32_t(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    sendUserCredit();
}

void UserDO::sendUserCredit() {
    deliverByName<UserCreditReceiver>(mainCamera.get(), [](UserCreditReceiver& r) { r.userCredit(); });
}

} // namespace quarro
