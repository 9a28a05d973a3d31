// Notifications are set up only once the player has reached level 4.
#include "services/notification_executor.h"

#include "engine/device_services.h"
#include "engine/engine.h"
#include "store/player_controller.h"

namespace quarro {

void NotificationExecutor::start() {
    if (!settingsStore || !notifications || notifications->isSetUp()) return;
    if (PlayerController(*settingsStore).getLastLevel() < kFirstLevel) return;
    if (appId.empty()) {
        engine().log().write("notifications: no app id is configured; notifications stay off");
        return;
    }
    notifications->setUp(appId);
}

} // namespace quarro
