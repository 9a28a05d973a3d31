// The tutorial scene's board controller: the tutorial board, its loss and restart, its coin and sounds.
#include "tutorial/game_script_tutorial.h"

#include "engine/engine.h"
#include "store/player_controller.h"
#include "flow/restart_level_controller.h"
#include "level/level_controller.h"
#include "play/hints.h"
#include "play/joystick.h"
#include "tutorial/tutorial_action_listener.h"
#include "tutorial/tutorial_intro.h"

namespace quarro {

namespace {

// Runs the tutorial board for its scene: it fills the texts in the loaded language, starts music
// and board, handles a loss, restarts, and passes joystick and hint calls on to the shared code.
// awake() loads the language and fills the texts; start() then sets up sound, the coin and the
// board. A loss sets isGameOver, which blocks further loss handling until restartGame() clears it
// and loads the board again. Pausing works only while gamePanel is shown. Scene handles may be
// empty, so each is checked before use.
void setText(const Handle<Text>& text, const std::string& value) {
    if (text) text->text = value;
}

} // namespace

void GameScriptTutorial::awake() {
    LevelController loader(engine().resources(), engine().log());
    // Without language data selectedLanguage keeps the value it had, and fillTexts() still runs
    // with it.
    if (std::optional<LanguageDO> language = loader.LoadLanguageData(languageName))
        selectedLanguage = std::move(*language);
    user.mainCamera = &object();
    fillTexts();
}

void GameScriptTutorial::fillTexts() {
    setText(gameOverText, selectedLanguage.gameover);
    if (restartLevelContainer) restartLevelContainer->setTexts(selectedLanguage.restartPanel);
    if (HintPanelController* labels = hintContainerPanel.get()) {
        const ShowHintPanelLang& lang = selectedLanguage.showHintPanel;
        setText(labels->title, lang.title);
        setText(labels->question, lang.message);
        setText(labels->yes, lang.yes);
        setText(labels->no, lang.no);
        setText(labels->noHint, lang.noHintText);
        setText(labels->ok, lang.ok);
    }
    // The action script is looked up on this same object; without one its panels keep the texts
    // they have.
    if (auto* script = object().getComponent<TutorialActionListener>())
        script->setTexts(selectedLanguage.tutorialPanel);
    if (tutorialIntro) tutorialIntro->setTexts(selectedLanguage.tutorialIntro);
}

void GameScriptTutorial::start() {
    takeSoundSources(object());
    // The stored switches are applied before playGirisMusic() is called. Without a store the flags
    // keep their initial values.
    if (settingsStore) {
        PlayerController pc(*settingsStore);
        setMusicStatus(pc.getMusicStatus());
        setSoundStatus(pc.getSoundStatus());
    }
    playGirisMusic();
    user.setCoinNumber(1);
    loadLevel();
    unlockPlayerForIntroAnimation();
    // The tutorial's characters wait for this controller to let them walk.
    unPauseGame();
}

void GameScriptTutorial::userCredit() {
    checkHintButtonActive();
    setText(iapCoinText, std::to_string(user.getCoinNumber()));
}

// Only rewrites the number beside the hint button; the button itself is neither enabled nor
// disabled here.
void GameScriptTutorial::checkHintButtonActive() {
    setText(hintCount, std::to_string(user.getCoinNumber()));
}

// Looked up again on each call and null when the object has no GameHints, so useHint() and
// giveHint() check it first.
GameHints* GameScriptTutorial::hints() const {
    return object().getComponent<GameHints>();
}

// ---- The board ----

void GameScriptTutorial::restartGame() {
    isGameOver = false;
    loadLevel();
    // The panel must be shown before unPauseGame(), which does nothing while gamePanel is hidden.
    showGamePanel();
    unlockPlayerForIntroAnimation();
    unPauseGame();
}

void GameScriptTutorial::pauseGame() {
    if (gamePanel && gamePanel->shown()) setBoardPaused(true);
}

void GameScriptTutorial::unPauseGame() {
    if (gamePanel && gamePanel->shown()) setBoardPaused(false);
}

void GameScriptTutorial::showGameOverText() {
    // When the text is already up, or there is none, the record panel is left as it is too.
    if (!gameOverTextObject || gameOverTextObject->shown()) return;
    disableRecordPanel();
    gameOverTextObject->setShown(true);
}

void GameScriptTutorial::hideGameOverText() {
    if (gameOverTextObject && gameOverTextObject->shown()) gameOverTextObject->setShown(false);
}

void GameScriptTutorial::playerMoved(const PlayerMove& pm) {
    followMoveInHints(*this, pm, hints(), hintButton.get());
    checkHintButtonActive();
}

// A toggle in spite of its name: a second call hides the panel again. disableRecordPanel() only
// ever hides it.
void GameScriptTutorial::enableRecodPanel() {
    if (recordPanel) recordPanel->setShown(!recordPanel->shown());
}

void GameScriptTutorial::disableRecordPanel() {
    if (recordPanel && recordPanel->shown()) recordPanel->setShown(false);
}

void GameScriptTutorial::showGamePanel() {
    if (gamePanel) gamePanel->setShown(true);
}

void GameScriptTutorial::hideGamePanel() {
    if (gamePanel) gamePanel->setShown(false);
}

// ---- Input and hints ----

void GameScriptTutorial::joystickLeftPress() { quarro::joystickLeftPress(*this); }
// The quarro:: prefix is needed: inside the class the bare name finds this member, which takes no
// argument, and hides the free function.
void GameScriptTutorial::joystickRightPress() { quarro::joystickRightPress(*this); }
void GameScriptTutorial::joystickUpPress() { quarro::joystickUpPress(*this); }
void GameScriptTutorial::joystickDownPress() { quarro::joystickDownPress(*this); }
void GameScriptTutorial::joystickOpened() { quarro::joystickOpened(*this); }
void GameScriptTutorial::joystickClosed() { quarro::joystickClosed(*this); }

void GameScriptTutorial::useHint() {
    if (GameHints* h = hints()) h->useHint();
}

void GameScriptTutorial::giveHint() {
    if (GameHints* h = hints()) h->giveHint();
}

// ---- Audio ----

void GameScriptTutorial::playRandomMusic() { playRandomTrack(engine().random()); }
// The flag is read at each call, so a change of the sound switch counts from the next sound on.
void GameScriptTutorial::playOlumYukariSound() { playBoardLossSound(audioSoundOpen); }
void GameScriptTutorial::playOlumAsagiSound() { playFallSound(audioSoundOpen); }
void GameScriptTutorial::playBolumGecmeSound() { playLevelWonSound(audioSoundOpen); }
void GameScriptTutorial::playButtonClickSound() { playClickSound(audioSoundOpen); }

} // namespace quarro
