// The in-game menu of the game scene: its main, settings and shop pages, the music, sound and joystick
// switches, and the restart and quit questions.
#pragma once

#include "engine/animation.h"
#include "engine/handle.h"
#include "engine/ui.h"
#include "play/game_scene_services.h"
#include "store/player_controller.h"

#include <optional>
#include <string>
#include <vector>

namespace quarro {

class GameScript;
class SettingsStore;
class UserService;

// One panel over the level selection and the game panel. Its pages are its children "MainMenu" and
// "Settings"; the shop, the crosses of the switches and the questions are wired by the scene.
class Menu : public GameMenuControls {
  public:
    // ---- Scene wiring ----
    SettingsStore* settingsStore = nullptr;
    Handle<GameObject> gamePanel;
    Handle<GameObject> levelPanel;
    // The parent of the level-button slots; each slot's child "P_ButtonLevel" (or "P_ButtonLevel_W")
    // carries the animation that draws the button back and forward.
    Handle<GameObject> levelButton;
    // Its animation has the trigger "moveCloud".
    Handle<GameObject> bgCloud;
    Handle<GameObject> iapStore;
    Handle<GameObject> joystickOffCross;
    Handle<GameObject> joystickButtonContainer;
    Handle<GameObject> musicOffCross;
    Handle<GameObject> soundOffCross;
    Handle<GameObject> reducedMotionOffCross;
    Handle<GameObject> undoOffCross;
    Handle<GameObject> deadEndOffCross;
    // The language button's label (the chosen language in its own words) and the line under it: the
    // word for language, or, while the choice is not the language the scene speaks, that it applies
    // after a restart, in the chosen language.
    Handle<Text> languageChoiceText;
    Handle<Text> languageNoteText;
    Handle<GameObject> restartGameContainer;
    Handle<GameObject> restartPanel;
    // The shop needs the backend; while it cannot be reached its connection panel is shown instead.
    // Left unset, they are the running backend service and the connection panel it reports to.
    Handle<UserService> userService;
    Handle<GameObject> gsConnectionTestPanel;

    // ---- State ----
    std::optional<PlayerController> playerController;
    Handle<GameScript> gameScript;
    bool isMenuOpen = false;
    bool isSettingsOpen = false;
    bool isMarketOpen = false;
    bool isLevelButtonsOpened = true;
    std::vector<Handle<Animator>> levelButtonAnimatorList;

    void awake() override;
    void start() override;
    void onEnable() override;

    // ---- Pages ----
    void openCloseMenu();
    void openMenu();
    void closeMenu() override;
    void openCloseSettings();
    void openSettings();
    void closeSettings();
    void openCloseMarket();
    void openMarket();
    void closeMarket();
    void drawLevelButton();
    void drawBackward();
    bool menuOpened() const override { return isMenuOpen; }

    // ---- Switches ----
    void joystickButtonClick() override;
    void musicButtonClick();
    void soundButtonClick();
    // Calm presentation on or off: stored, and applied to the scene at once.
    void reducedMotionButtonClick();
    // The undo switch: whether steps can be taken back during a level.
    void undoButtonClick();
    // The dead-end switch: whether a note says so once a level can no longer be won.
    void deadEndButtonClick();
    // The next language the game has, stored as the player's choice; the scenes built from then on speak it.
    void languageButtonClick();
    // The language the settings page shows as chosen.
    const std::string& languageChoice() const { return languageChoice_; }

    // ---- Questions ----
    void restartButtonClick();
    void restartClickYes();
    void restartClickNo();
    void quitGameButtonClick();
    void quitGameClickYes();
    void quitGameClickNo();

  private:
    GameObject* page(const char* name) const;
    void putCloudBack();
    void setLevelButtonTrigger(const char* trigger);
    bool levelSelectionShown() const { return levelPanel && levelPanel->shown(); }
    bool gamePanelShown() const { return gamePanel && gamePanel->shown(); }
    bool backendAvailable() const;
    void showLanguageChoice();
    std::string languageChoice_;
};

} // namespace quarro
