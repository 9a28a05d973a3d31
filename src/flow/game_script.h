// The game scene's controller: the level selection, starting, winning and losing levels, the board's
// pause, the scene's music and sound switches, and the panels around the board.
#pragma once

#include "engine/audio.h"
#include "engine/handle.h"
#include "board/board_state.h"
#include "engine/ui.h"
#include "flow/scene_sounds.h"
#include "level/level_data.h"
#include "rules/board_rules.h"
#include "services/backend_receivers.h"
#include "services/user_do.h"
#include "presentation/game_scene_cues.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarro {

class AppEvents;
class GameCredits;
class GameMenuControls;
class GamePromptPanels;
class GameTutorialPrompts;
class HintDisplay;
class IntroVideo;
class LevelAdPolicy;
class MessageController;
class PanelTransition;
class UserService;
class GameIntroAnimation;
class ButtonShake;

// Sits on the scene's main camera object, with the panel transitions beside it and the eight sound
// sources (board loss, fall, level won, button click, level-selection music, three in-game tracks).
class GameScript : public BoardRules,
                   public UserCreditReceiver,
                   public SceneSounds,
                   public MessagePanelReceiver,
                   public GameSceneCues {
  public:
    GameScript() : BoardRules(BoardScene::Game) {}

    // ---- Cues from the looks and animations (the rest are the methods of the same names below) ----
    void unlockPlayerForIntroAnimation() override { BoardRules::unlockPlayerForIntroAnimation(); }
    void playGirisMusic() override { SceneSounds::playGirisMusic(); }
    const std::vector<Handle<AudioSource>>& ambience() const override { return ambienceSounds; }
    const std::vector<std::string>& videoDescriptions() const override {
        return selectedLanguage.videoDescription;
    }

    // ---- Scene wiring, set with the scene ----
    Handle<GameObject> levelObject;
    Handle<GameObject> gamePanel;
    // In level order: button k starts level k + 1; their number is the number of levels.
    std::vector<Handle<Button>> levelButtons;
    // The row of level buttons; it is also the scrolling content of the level selection.
    Handle<LayoutRow> levelButtonContainer;
    Handle<ScrollView> levelScrollRect;
    // The wide strip behind the game panel, panned with progress.
    Handle<GameObject> bgAnimatedImage;
    Handle<Text> levelNumberText;
    Handle<Text> introductionText;
    Handle<Image> introductionTextImage;
    Handle<Text> watchVideoText;
    Handle<Text> videoTitleText;
    Handle<GameObject> newCubeButtonPanel;
    Handle<GameObject> gameOverTextObject;
    Handle<Text> gameOverText;
    Handle<Button> hintButton;
    Handle<Text> hintCount;
    Handle<GameObject> menuPanel;
    Handle<GameObject> recordPanel;
    Handle<GameObject> quitGamePanel;
    Handle<GameObject> joystickContainer;
    // The game panel's undo button and its refusal shake; the info button (shown for levels with an
    // introduction), the panel that shows the introduction again and its text; the win caption; the
    // line under "Game Over" that says why.
    Handle<Button> undoButton;
    Handle<ButtonShake> undoShake;
    Handle<GameObject> infoButton;
    Handle<GameObject> levelInfoPanel;
    Handle<Text> levelInfoText;
    Handle<GameObject> levelCompleteObject;
    Handle<Text> gameOverReasonText;
    // The intro of a level with an introduction text.
    Handle<GameIntroAnimation> gameIntroAnimation;
    std::vector<Handle<AudioSource>> ambienceSounds;
    // The interface language's name ("English" ...); its file is read when the scene starts.
    std::string languageName = "English";

    // ---- State ----
    LanguageDO selectedLanguage;
    int32_t numberOfLevels = 0;
    // Index of the newest unlocked level button.
    int32_t lastLevel = 0;
    // How many levels have been won, from the first: their buttons carry the finished mark.
    int32_t levelsFinished = 0;
    // The level being played, from 1.
    int32_t selectedLevel = 0;
    float screenWidth = 0;
    // A glide of the level selection's content toward `scrollEnd`.
    bool scrollPlayAnimation = false;
    Vec2 scrollEnd{};
    // The player's coin account, shared by the whole scene; the backend service writes its balance.
    static inline UserDO user{0};
    Handle<UserService> userService;
    // The coin count in the coin shop.
    Handle<Text> iapCoinText;
    // The panel of the backend's messages.
    Handle<MessageController> messageController;

    void awake() override;
    void start() override;
    void update(float dt) override;
    // The coin record changed: the hint button's count and the shop's.
    void userCredit() override;

    // ---- Levels ----
    void selectLevel(int32_t level);
    void selectLastLevel();
    void restartGame();
    // The win's part of the scene: the flourish, the progress, the way on, the level selection behind.
    void levelWon() override;
    void levelLost() override {}
    void showGameOverText() override;
    void hideGameOverText() override;
    void goGameToLevel(float delay) override;
    void pauseGame();
    void unPauseGame() override;

    // ---- Undo, restart at once, the level's introduction again ----
    // The level is being played: its panel is up, it is neither won nor lost (no character falls), no
    // panel transition runs and nothing has paused the board.
    bool levelInPlay() const;
    // The level is won or lost: what is left of the attempt is its ending.
    bool levelDecided() const { return isGameOver || levelWon_; }
    // Counts the starts of the level's play (a new level, a restart): an attempt is one such start.
    uint64_t attemptNumber() const { return attempts_; }
    // Counts every change the player made to the board: a move accepted, a step taken back.
    uint64_t boardChanges() const { return boardChanges_; }
    // Moves of this attempt not taken back: none means the board is where the level starts.
    int32_t movesIntoAttempt() const { return movesIntoAttempt_; }
    // No character walks, has a step queued or rides, and no piece travels (hidden characters wait).
    bool boardAtRest() const;
    // Takes back the last step of every character. Refused, with a shake of the undo button, while
    // the board moves, when there is nothing to take back, and when the level is not in play.
    bool undoMove();
    // Steps that can be taken back now.
    size_t undoSteps() const { return undoHistory_.size(); }
    bool undoEnabled() const;
    // The restart button and key: the level starts again at once, while it is in play.
    bool restartLevelNow();
    // Shows the level's introduction text again over the paused board; closing resumes it.
    void openLevelInfo();
    void closeLevelInfo();
    bool levelInfoOpen() const { return levelInfoPanel && levelInfoPanel->shown(); }

    // ---- Level selection ----
    void createLevelNumbers();
    void openNewLevel(int32_t levelNumber);
    void setLevelBackgroundToLastLevel() override;
    void setLevelBackgroundToPlayedLevel();
    void levelScrollRight();

    // ---- Audio ----
    void setSoundStatus(bool flag);
    void playRandomMusic() override;
    void playOlumYukariSound() override;
    void playOlumAsagiSound();
    void playBolumGecmeSound();
    void playButtonClickSound();

    // ---- Panels ----
    void showGamePanel();
    void hideGamePanel();
    void showLevelPanel();
    void hideLevelPanel();
    void goLevelPanel() override;
    void goLobbyPanel();
    void goGameOverPanel();
    void enableRecodPanel() override;
    void disableRecordPanel() override;
    void showMainMenuButton(int32_t levelNumber) override;
    void openNewCubePanel();
    void startCreditsAnimation() override;
    void showRateUsPanel();
    void checkGDPR();
    // A backend text or an achievement notice; an achievement gets the panel's fixed title.
    void showMessagePanel(const SimpleMessage& message) override;

    // ---- Joystick ----
    void joystickLeft();
    void joystickRight();
    void joystickUp();
    void joystickDown();

    // ---- Hints ----
    void useHint();
    void giveHintTutorial();

    // ---- Calls into the ad policy at the ends of the transitions ----
    void nextLevelAdvertiseMain();
    void gameOverAdvertiseMain();

    // ---- Board hooks and reads ----
    void playerMoved(const PlayerMove& pm) override;
    void beforeMoveAccepted() override;
    int32_t getSelectedLevel() const override { return selectedLevel; }
    TutorialPrompts* getTutorialController() override;
    void createFirstFallPlayerObject(Vec3 playerPosition, Vec3 dir) override;
    void startOpenJoystickTutorial() override;
    void endOpenJoystickTutorial();
    void startUseHintTutorial() override;
    void endUseHintTutorial() {}
    PanelTransition* panelTransition() const { return panelTransition_.get(); }
    GameTutorialPrompts* tutorialPrompts() const { return tutorialController_.get(); }
    GameMenuControls* menu() const { return menu_.get(); }

  protected:
    void logAchieveLevelEvent(int32_t levelNumber) override;
    void makeHintButtonPressable() override;
    void setGameBackground(int32_t levelNumber) override;
    bool introductionTextBlank() const override;
    void hideIntroductionPicture() override;
    void startIntroAnimation() override;
    void setLastLoadedLevel(const LevelDO& level) override;
    void checkHintButtonActive() override;
    void checknewCubeButtonActive() override;
    void startFirstTutorialOnLevelOne() override;
    void openNewCubePanelWhenShown() override;

  private:
    void fillTexts();
    int32_t lastLevelFromStore() const;
    // Steps 1 to 4 of starting a level: the texts of the level and its board.
    void prepareLevel(int32_t level);
    void scrollToButton(int32_t buttonIndex);
    // The content offset `x`, or the one that puts the newest open level's button in the middle of the
    // view when `x` would show it cut or at an end.
    float keepNewestInView(float x) const;
    // The finished mark on the won levels' buttons and the next mark on the newest open one.
    void showLevelProgress();
    void setNewLevel(int32_t level);
    static std::string entryOf(const std::vector<std::string>& list, int32_t level);
    std::optional<LevelDO> levelRecord(int32_t level) const;
    // A fresh start of the selected level's play: no history, no decision, no captions of the last try.
    void beginAttempt();
    std::string lossReasonText() const;

    // One step that can be taken back: the board before it and the record panel with it.
    struct UndoStep {
        BoardState board;
        bool recordPanelShown = false;
    };
    std::vector<UndoStep> undoHistory_;
    bool levelWon_ = false;
    uint64_t attempts_ = 0;
    uint64_t boardChanges_ = 0;
    int32_t movesIntoAttempt_ = 0;

    Handle<PanelTransition> panelTransition_;
    Handle<LevelAdPolicy> vessaAdvertisement_;
    Handle<GameTutorialPrompts> tutorialController_;
    Handle<GameMenuControls> menu_;
    Handle<HintDisplay> hints_;
    Handle<GamePromptPanels> prompts_;
    Handle<IntroVideo> ivp_;
    Handle<AppEvents> appEvents_;
    Handle<GameCredits> credits_;
};

} // namespace quarro
