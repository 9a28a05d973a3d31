// The cloud backdrop behind paused panels: it drifts while shown and keeps the joystick out of sight.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"

namespace quarro {

class SettingsStore;

class CloudAnimation : public Component {
  public:
    Handle<GameObject> bgCloud;
    // The on-screen joystick; may be absent.
    Handle<GameObject> joystick;
    SettingsStore* settingsStore = nullptr;

    void onEnable() override;
    void onDisable() override;

  private:
    bool joystickSettingOn() const;
};

} // namespace quarro
