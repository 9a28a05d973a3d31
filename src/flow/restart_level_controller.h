// The restart question of the game and tutorial scenes: its texts, and the on-screen joystick kept out of
// its way while it is shown.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "store/player_controller.h"
#include "level/level_data.h"

#include <optional>

namespace quarro {

class SettingsStore;

// Sits on the question itself, so showing and hiding the question runs its enable and disable hooks.
class RestartLevelController : public Component {
  public:
    SettingsStore* settingsStore = nullptr;
    Handle<GameObject> restartLevelContainer;
    Handle<Text> header, question, yes, no;
    Handle<GameObject> joystick;
    std::optional<PlayerController> pc;

    void setTexts(const RestartPanelLang& texts);

    void awake() override;
    void onEnable() override;
    void onDisable() override;

  private:
    bool joystickSwitchedOn() const { return pc && pc->getJoystickVisible(); }
};

} // namespace quarro
