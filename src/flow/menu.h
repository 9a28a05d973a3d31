// The in-game menu of the game scene: the shared menu with its shop page, the stored joystick, calm,
// undo, dead-end and language switches, and the quit question.
#pragma once

#include "engine/animation.h"
#include "engine/handle.h"
#include "engine/ui.h"
#include "flow/scene_menu.h"

#include <string>
#include <vector>

namespace quarro {

class GameScript;
class UserService;

// One panel over the level selection and the game panel: the shared menu with the shop, the stored
// joystick switch, the calm, undo, dead-end and language switches, the quit question, and the level
// buttons drawn back while a page covers them. The scene wires the shop and the extra crosses too.
class Menu : public SceneMenu {
  public:
    // ---- Scene wiring ----
    Handle<GameObject> levelPanel;
    // The parent of the level-button slots; each slot's child "P_ButtonLevel" (or "P_ButtonLevel_W")
    // carries the animation that draws the button back and forward.
    Handle<GameObject> levelButton;
    Handle<GameObject> iapStore;
    Handle<GameObject> reducedMotionOffCross;
    Handle<GameObject> undoOffCross;
    Handle<GameObject> deadEndOffCross;
    // The language button's label (the chosen language in its own words) and the line under it: the
    // word for language, or, while the choice is not the language the scene speaks, that it applies
    // after a restart, in the chosen language.
    Handle<Text> languageChoiceText;
    Handle<Text> languageNoteText;
    // The shop needs the backend; while it cannot be reached its connection panel is shown instead.
    // Left unset, they are the running backend service and the connection panel it reports to.
    Handle<UserService> userService;
    Handle<GameObject> gsConnectionTestPanel;

    // ---- State ----
    Handle<GameScript> gameScript;
    bool isMarketOpen = false;
    bool isLevelButtonsOpened = true;
    std::vector<Handle<Animator>> levelButtonAnimatorList;

    void awake() override;
    void start() override;
    void onEnable() override;

    // ---- Pages ----
    void closeMenu() override;
    void openCloseSettings() override;
    void openSettings() override;
    void closeSettings() override;
    void openCloseMarket();
    void openMarket();
    void closeMarket();
    void drawLevelButton();
    void drawBackward();

    // ---- Switches ----
    void joystickButtonClick() override;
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
    void quitGameButtonClick();
    void quitGameClickYes();
    void quitGameClickNo();

  protected:
    // The background is a cloud whose animation has the trigger "moveCloud"; it drifts in as the menu
    // opens and is put back as it closes.
    void showBackground(bool shown) override;
    void pauseScene(bool paused) override;
    void setSceneMusic(bool on) override;
    void setSceneSound(bool on) override;
    void hideRecordPanel() override;
    void restartScene() override;

  private:
    void putCloudBack();
    void setLevelButtonTrigger(const char* trigger);
    bool levelSelectionShown() const { return levelPanel && levelPanel->shown(); }
    bool backendAvailable() const;
    void showLanguageChoice();
    std::string languageChoice_;
};

} // namespace quarro
