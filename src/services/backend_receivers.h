// The by-name messages the backend service and the coin record send to scene objects.
#pragma once

#include "engine/object.h"
#include "services/simple_message.h"

namespace quarro {

// The object of a scene that receives "userCredit" and "showMessagePanel".
inline constexpr const char* kMainCameraName = "Main Camera";
// The object whose component receives "updateBackendPackages".
inline constexpr const char* kIapControllerName = "iap_controller";

// A component that shows the coin balance: refreshes its coin texts from the shared record.
class UserCreditReceiver {
  public:
    virtual ~UserCreditReceiver() = default;
    virtual void userCredit() = 0;
};

class MessagePanelReceiver {
  public:
    virtual ~MessagePanelReceiver() = default;
    virtual void showMessagePanel(const SimpleMessage& message) = 0;
};

// The purchase controller: the backend's package list has been (re)loaded.
class BackendPackagesReceiver {
  public:
    virtual ~BackendPackagesReceiver() = default;
    virtual void updateBackendPackages() = 0;
};

// Sends a by-name message: calls `call` on every live component of `target` that receives it. A missing
// target or one without such a component is skipped, as a message nobody listens to would be.
template <class Receiver, class Call> void deliverByName(GameObject* target, Call call) {
    if (!target) return;
    const auto& components = target->components();
    for (size_t i = 0; i < components.size(); ++i)
        if (!components[i]->expired())
            if (auto* receiver = dynamic_cast<Receiver*>(components[i].get())) call(*receiver);
}

} // namespace quarro
