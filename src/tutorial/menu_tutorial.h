// The tutorial scene's menu: its main and settings pages, the three switches and the restart question.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "store/player_controller.h"

#include <optional>

namespace quarro {

class GameScriptTutorial;
class SettingsStore;

// Like the game scene's menu less the level selection and the shop. Its pages are its children
// "MainMenu" and "Settings". Its joystick switch only shows the joystick for this scene: the stored
// setting is the game scene's own.
class MenuTutorial : public Component {
  public:
    SettingsStore* settingsStore = nullptr;
    Handle<GameObject> gamePanel;
    Handle<GameObject> bgCloud;
    Handle<GameObject> joystickOffCross;
    Handle<GameObject> joystickButtonContainer;
    Handle<GameObject> musicOffCross;
    Handle<GameObject> soundOffCross;
    Handle<GameObject> restartGameContainer;
    Handle<GameObject> restartPanel;

    std::optional<PlayerController> playerController;
    Handle<GameScriptTutorial> gameScriptTutorial;
    bool isMenuOpen = false;
    bool isSettingsOpen = false;

    void awake() override;
    void start() override;

    void openCloseMenu();
    void openMenu();
    void closeMenu();
    void openCloseSettings();
    void openSettings();
    void closeSettings();
    bool menuOpened() const { return isMenuOpen; }

    void joystickButtonClick();
    void musicButtonClick();
    void soundButtonClick();

    void restartButtonClick();
    void restartClickYes();
    void restartClickNo();

  private:
    GameObject* page(const char* name) const;
    bool gamePanelShown() const { return gamePanel && gamePanel->shown(); }
};

} // namespace quarro
