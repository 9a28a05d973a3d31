// The menu both play scenes share: its main and settings pages, the music and sound switches, the
// background under the pages and the restart question.
#pragma once

#include "engine/handle.h"
#include "play/game_scene_services.h"
#include "store/player_controller.h"

#include <optional>

namespace quarro {

class SettingsStore;

// One panel over a play scene. Its pages are its children "MainMenu" and "Settings"; the crosses of
// the switches, the background and the question are wired by the scene. What a press changes in the
// scene itself (pausing, the music, a restart) goes to the scene's controller through the hooks below,
// which each menu answers for its own scene.
class SceneMenu : public GameMenuControls {
  public:
    // ---- Scene wiring ----
    SettingsStore* settingsStore = nullptr;
    Handle<GameObject> gamePanel;
    // Shown under the pages while the menu is open.
    Handle<GameObject> bgCloud;
    Handle<GameObject> joystickOffCross;
    Handle<GameObject> joystickButtonContainer;
    Handle<GameObject> musicOffCross;
    Handle<GameObject> soundOffCross;
    Handle<GameObject> restartGameContainer;
    Handle<GameObject> restartPanel;

    // ---- State ----
    std::optional<PlayerController> playerController;
    bool isMenuOpen = false;
    bool isSettingsOpen = false;

    void awake() override;

    // ---- Pages ----
    void openCloseMenu();
    void openMenu();
    void closeMenu() override;
    virtual void openCloseSettings();
    virtual void openSettings();
    virtual void closeSettings();
    bool menuOpened() const override { return isMenuOpen; }

    // ---- Switches ----
    void musicButtonClick();
    void soundButtonClick();

    // ---- Questions ----
    void restartButtonClick();
    void restartClickYes();
    void restartClickNo();

  protected:
    GameObject* page(const char* name) const;
    bool gamePanelShown() const { return gamePanel && gamePanel->shown(); }

    // The background under the pages, shown as the menu opens and hidden as it closes.
    virtual void showBackground(bool shown);
    // What the menu asks of the scene's controller; nothing happens while the scene has none.
    virtual void pauseScene(bool paused) = 0;
    virtual void setSceneMusic(bool on) = 0;
    virtual void setSceneSound(bool on) = 0;
    // The restart question's yes: the record panel goes before the menu closes, the restart after.
    virtual void hideRecordPanel() = 0;
    virtual void restartScene() = 0;
};

} // namespace quarro
