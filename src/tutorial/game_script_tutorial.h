// The tutorial scene's board controller: one fixed board on the shared rules, with its own loss, restart
// and a coin account of its own.
#pragma once

#include "engine/handle.h"
#include "engine/ui.h"
#include "flow/scene_sounds.h"
#include "level/level_data.h"
#include "rules/board_rules.h"
#include "services/backend_receivers.h"
#include "services/user_do.h"

#include <string>

namespace quarro {

class GameHints;
class HintPanelController;
class RestartLevelController;
class TutorialActionListener;
class TutorialIntro;

// Sits on the tutorial scene's main camera beside the action script, with the eight sound sources of
// the game scene's controller. No level is won here: the script follows the board and decides.
class GameScriptTutorial : public BoardRules, public UserCreditReceiver, public SceneSounds {
  public:
    GameScriptTutorial() : BoardRules(BoardScene::Tutorial) {}

    // ---- Scene wiring ----
    Handle<GameObject> gamePanel;
    Handle<GameObject> bgAnimatedImage;
    Handle<GameObject> gameOverTextObject;
    Handle<Text> gameOverText;
    Handle<GameObject> joystickContainer;
    Handle<RestartLevelController> restartLevelContainer;
    Handle<Text> iapCoinText;
    Handle<Button> hintButton;
    Handle<Text> hintCount;
    Handle<HintPanelController> hintContainerPanel;
    Handle<GameObject> buyHintQuestionPanel;
    Handle<GameObject> noHintPanel;
    Handle<GameObject> menuPanel;
    Handle<GameObject> recordPanel;
    Handle<GameObject> messagePanel;
    Handle<TutorialIntro> tutorialIntro;
    std::string languageName = "English";

    // ---- State ----
    LanguageDO selectedLanguage;
    // The tutorial's own coins: one, so that its hint step can be paid for.
    UserDO user{1};

    void awake() override;
    void start() override;
    void userCredit() override;

    // ---- The board ----
    void restartGame();
    void pauseGame();
    void unPauseGame();
    // The board wins no level here (`winsLevels`), and a loss has nothing to add to the board's.
    void levelWon() override {}
    void levelLost() override {}
    void showGameOverText() override;
    void hideGameOverText();
    // There is no level selection to go back to.
    void goGameToLevel(float /*delay*/) override {}
    void playerMoved(const PlayerMove& pm) override;
    void enableRecodPanel() override;
    void disableRecordPanel() override;
    int32_t getSelectedLevel() const override { return 0; }
    TutorialPrompts* getTutorialController() override { return nullptr; }
    void createFirstFallPlayerObject(Vec3 /*playerPosition*/, Vec3 /*dir*/) override {}
    void startOpenJoystickTutorial() override {}
    void startUseHintTutorial() override {}

    // ---- Panels ----
    void showGamePanel();
    void hideGamePanel();

    // ---- Input and hints ----
    void joystickLeftPress();
    void joystickRightPress();
    void joystickUpPress();
    void joystickDownPress();
    void joystickOpened();
    void joystickClosed();
    // The hint button: the question, paid with the tutorial's coin.
    void useHint();
    // The question's "yes": one coin, then the ghosts.
    void giveHint();

    // ---- Audio ----
    // Only the shared flag: the tutorial has no ambient sounds.
    void setSoundStatus(bool flag) { audioSoundOpen = flag; }
    void playRandomMusic();
    void playOlumYukariSound() override;
    void playOlumAsagiSound();
    void playBolumGecmeSound();
    void playButtonClickSound();

  protected:
    void checkHintButtonActive() override;

  private:
    void fillTexts();
    GameHints* hints() const;
};

} // namespace quarro
