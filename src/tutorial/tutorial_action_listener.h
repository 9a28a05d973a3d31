// The tutorial's script of eighteen actions: one instruction panel each, only that action accepted, and the
// fade into the game scene at the end.
#pragma once

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/scene_manager.h"
#include "engine/ui.h"
#include "store/player_controller.h"
#include "level/level_data.h"
#include "play/player.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quarro {

class GameScriptTutorial;
class MenuTutorial;

enum class ActionType : int32_t {
    EMPTY = 0,
    MOVE_LEFT = 1,
    MOVE_RIGHT = 2,
    MOVE_UP = 3,
    MOVE_DOWN = 4,
    JOYSTICT_MOVE_LEFT = 5,
    JOYSTICT_MOVE_RIGHT = 6,
    JOYSTICT_MOVE_UP = 7,
    JOYSTICT_MOVE_DOWN = 8,
    OPEN_MAIN_MENU = 9,
    CLOSE_MAIN_MENU = 10,
    OPEN_SETTINGS_MENU = 11,
    ENABLE_JOYSTICK = 12,
    OPEN_USE_HINT_PANEL = 13,
    USE_HINT = 14,
};

// Sits on the tutorial scene's main camera beside the board controller. Swipes are recognised here;
// the characters only walk what this script presses for them.
class TutorialActionListener : public WalkingListener {
  public:
    static constexpr size_t kSteps = 18;

    std::shared_ptr<SceneLoad> asyncLoad;
    std::optional<PlayerController> playerController;
    SettingsStore* settingsStore = nullptr;

    // ---- Scene wiring ----
    Handle<Text> staticTitle, finishDescription, ok;
    // panel1Description … panel18Description: the text of instruction panel N at index N - 1.
    std::array<Handle<Text>, kSteps> panelDescription;
    // The instruction panels in step order, the finish panel last.
    std::vector<Handle<GameObject>> guiList;
    Handle<GameObject> menuPanel;
    Handle<Button> mainMenuButton, menuBackgroundObject, settingsMenuButton, joystickMenuButton,
        joystickLeftButton, joystickRightButton, joystickUpButton, joystickDownButton, useHintPanelButton,
        useHintYesButton;
    Handle<GameObject> joystickHandLeft, joystickHandRight, joystickHandUp, joystickHandDown;
    // Full-screen cover of the fades.
    Handle<Image> gameBlock;

    // ---- State ----
    std::vector<ActionType> actionsList;
    int32_t currentActionIndex = 0;
    int32_t currentGuiIndex = 0;
    ActionType userDoneAction = ActionType::EMPTY;
    bool joystickVisible = false;
    Vec3 startPosition{};
    Vec3 endPosition{};
    float touchTolerance = 10;
    Vec3 dir{};
    Handle<GameScriptTutorial> gameScriptTutorial;
    bool walking = false;
    float walkingTime = 0.8f;
    float menuOpenTime = 0.5f;
    bool swipeMove = true;
    bool exitFromScene = false;
    bool enterToScene = false;
    float blockSpeed = 1;
    // Swipes are ignored until the intro has gone.
    bool paused = true;

    TutorialActionListener();

    void setTexts(const TutorialPanelLang& texts);
    void awake() override;
    void start() override;
    void update(float dt) override;

    void checkActionDone();
    void setWalking(bool value) override;
    Vec3 recognizeDirection() const;

    // ---- Click handlers, attached while their action is expected ----
    void clickMenuButtonOpen();
    void clickMenuButtonClose();
    void clickSettingsMenuButton();
    void clickJoystickMenuButton();
    void joystickPressLeft();
    void joystickPressRight();
    void joystickPressUp();
    void joystickPressDown();
    void clickUseHintButton();
    void clickUseHintYesButton();

    void tutorialFinish();
    void loadGameScene();
    // The finish panel's button: the fade into the game scene.
    void goToGame();
    void unPauseTutorial() { paused = false; }

    ActionType expectedAction() const;

  private:
    MenuTutorial* menu() const;
    void prepare(ActionType action);
    void swipeStep();
    void fadeSteps(float dt);
    void setCoverAlpha(float alpha);
    void joystickPress(Direction direction);
    void showGui(int32_t index, bool shown);
    Handle<Button>& joystickButton(Direction direction);
    Handle<GameObject>& joystickHand(Direction direction);
};

} // namespace quarro
