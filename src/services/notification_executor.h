// Sets up the device's notifications for players who have got past the first levels.
#pragma once

#include "engine/object.h"

#include <string>

namespace quarro {

class NotificationService;
class SettingsStore;

// Once when its object starts: with a stored last level of 4 or more, the notification service is set up
// with the game's identifier at that service; below that, nothing happens in this run.
class NotificationExecutor : public Component {
  public:
    static constexpr int32_t kFirstLevel = 4;

    SettingsStore* settingsStore = nullptr;
    NotificationService* notifications = nullptr;
    // The game's identifier at the notification service (a UUID, configuration).
    std::string appId;

    void start() override;
};

} // namespace quarro
