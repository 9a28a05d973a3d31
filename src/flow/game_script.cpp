// The game scene's controller: starting a level, its win and loss, the board's hooks, sounds and panels.
#include "flow/game_script.h"

#include "engine/engine.h"
#include "play/game_scene_services.h"
#include "flow/panel_transition.h"
#include "store/player_controller.h"
#include "level/hint_narrowing.h"
#include "level/level_controller.h"
#include "level/prefab_objects.h"
#include "play/hints.h"
#include "play/joystick.h"
#include "play/player.h"
#include "presentation/game_intro_animation.h"
#include "rules/cube.h"
#include "services/consent_and_messages.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace quarro {

namespace {

// An empty text counts as blank too, since all_of over no characters is true. The unsigned char
// parameter keeps isspace defined for the bytes of accented letters, which can be negative as
// plain char.
bool blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// A handle with no object behind it is skipped, so a scene may leave a text out and callers need
// no test of their own.
void setText(const Handle<Text>& text, const std::string& value) {
    if (text) text->text = value;
}

void setMuted(const Handle<AudioSource>& source, bool mute) {
    if (source) source->mute = mute;
}

} // namespace

// ---- Scene start ----

void GameScript::awake() {
    // Broken pieces stay (hidden) so that undo can bring them back.
    keepsVanishedPieces = true;
    LevelController loader(engine().resources(), engine().log());
    // When the language can't be loaded, selectedLanguage keeps what it held before and the start
    // goes on with that.
    if (std::optional<LanguageDO> language = loader.LoadLanguageData(languageName))
        selectedLanguage = std::move(*language);
    panelTransition_ = object().getComponent<PanelTransition>();
    vessaAdvertisement_ = scene().findComponent<LevelAdPolicy>();
    tutorialController_ = scene().findComponent<GameTutorialPrompts>();
    menu_ = scene().findComponent<GameMenuControls>();
    hints_ = scene().findComponent<HintDisplay>();
    prompts_ = scene().findComponent<GamePromptPanels>();
    ivp_ = scene().findComponent<IntroVideo>();
    appEvents_ = scene().findComponent<AppEvents>();
    credits_ = scene().findComponent<GameCredits>();
    // Has to follow both the language load and the search for the tutorial prompts: it copies
    // words from the one into the other.
    fillTexts();
    if (appEvents_) appEvents_->activateApp();
}

void GameScript::fillTexts() {
    setText(gameOverText, selectedLanguage.gameover);
    setText(videoTitleText, selectedLanguage.videoTitle);
    if (tutorialController_) tutorialController_->setTexts(selectedLanguage.tutorialPanel);
}

void GameScript::start() {
    takeSoundSources(object());
    if (settingsStore) {
        PlayerController pc(*settingsStore);
        setMusicStatus(pc.getMusicStatus());
        setSoundStatus(pc.getSoundStatus());
    }
    // The width comes from the level panel, then the game panel, then the reference screen; a
    // missing rectangle or a width of 0 or less passes on to the next. setGameBackground uses it
    // to limit how far the picture slides.
    screenWidth = 0;
    if (levelObject)
        if (auto* rect = levelObject->getComponent<RectTransform>()) screenWidth = rect->sizeDelta.x;
    if (screenWidth <= 0 && gamePanel)
        if (auto* rect = gamePanel->getComponent<RectTransform>()) screenWidth = rect->sizeDelta.x;
    if (screenWidth <= 0) screenWidth = engine().screen().referenceWidth;

    // Must be set before lastLevelFromStore, which limits the stored level to this count.
    numberOfLevels = static_cast<int32_t>(levelButtons.size());
    lastLevel = lastLevelFromStore();
    // A count of levels won, while lastLevel is the zero-based index of the newest open button.
    // They are equal until the end: with 50 levels and 50 stored, levelsFinished is 50 but
    // lastLevel is 49.
    levelsFinished = settingsStore ? std::clamp(PlayerController(*settingsStore).getLastLevel(), 0, numberOfLevels) : 0;
    createLevelNumbers();
    setLevelBackgroundToLastLevel();
    playGirisMusic();
    if (panelTransition_) panelTransition_->lobbyToLevelAnimation(1.0f, 1.5f);
    if (vessaAdvertisement_) vessaAdvertisement_->initializeQuarroAdvertisement();
}

void GameScript::update(float dt) {
    if (!scrollPlayAnimation || !levelScrollRect) return;
    const Vec2 p = levelScrollRect->contentPosition();
    // Each frame covers a share of the distance still left, so the list slows down as it nears
    // scrollEnd. A frame of 0.02 s moves it a tenth of the way; from 0.2 s up the share is capped
    // at 1 and it lands at once.
    const float f = clamp01(5 * dt);
    const Vec2 next = p + (scrollEnd - p) * f;
    levelScrollRect->setContentPosition(next);
    const Vec2 left = scrollEnd - levelScrollRect->contentPosition();
    if (std::sqrt(left.x * left.x + left.y * left.y) < 0.04f) scrollPlayAnimation = false;
}

// ---- Levels ----

std::string GameScript::entryOf(const std::vector<std::string>& list, int32_t level) {
    // Level 1 is entry 0. A level below 1 or past the end of the list gives an empty text, which
    // introductionTextBlank then treats as no introduction.
    if (level < 1 || static_cast<size_t>(level) > list.size()) return {};
    return list[static_cast<size_t>(level - 1)];
}

void GameScript::prepareLevel(int32_t level) {
    selectedLevel = level;
    isGameOver = false;
    setText(levelNumberText, std::to_string(level));
    setText(introductionText, entryOf(selectedLanguage.introduction, level));
    setText(watchVideoText, entryOf(selectedLanguage.watchVideo, level));
    // Comes after the texts are set, because beginAttempt decides from the new introduction
    // whether the info button shows.
    beginAttempt();
    loadLevel(level);
}

void GameScript::beginAttempt() {
    // Saved boards belong to the attempt that made them, so undo can't reach back past a restart
    // or into another level.
    undoHistory_.clear();
    levelWon_ = false;
    // These two counters are raised and not reset here, so a reader that remembers a value from an
    // earlier attempt sees that it has changed. The count of moves starts again from 0.
    ++attempts_;
    ++boardChanges_;
    movesIntoAttempt_ = 0;
    clearLossReason();
    if (levelCompleteObject) levelCompleteObject->setShown(false);
    if (levelInfoPanel) levelInfoPanel->setShown(false);
    if (infoButton) infoButton->setShown(!introductionTextBlank());
}

void GameScript::selectLevel(int32_t level) {
    if (panelTransition_ && panelTransition_->anyAnimation) return;
    playButtonClickSound();
    prepareLevel(level);
    if (!panelTransition_) return;
    // The level is already built at this point. One without an introduction comes in with the
    // animated change of panels, one with a text without it.
    if (introductionTextBlank())
        panelTransition_->levelToGameAnimation(1.0f, 1.0f);
    else
        panelTransition_->levelToGameWithoutAnimation();
}

// Prepares the level after the selected one, whatever the name suggests: nextLevel leaves
// selectedLevel on the level just won, and this call moves it on. It starts no panel transition
// itself.
void GameScript::selectLastLevel() {
    if (panelTransition_ && panelTransition_->anyAnimation) return;
    prepareLevel(selectedLevel + 1);
}

// Builds the same level again. The number and introduction texts are left alone, since
// selectedLevel does not change.
void GameScript::restartGame() {
    isGameOver = false;
    beginAttempt();
    loadLevel(selectedLevel);
    showGamePanel();
    if (introductionTextBlank()) unlockPlayerForIntroAnimation();
}

void GameScript::levelWon() {
    levelWon_ = true;
    // The flourish shows while the cover darkens; the next level is built behind the cover without it.
    if (levelCompleteObject) levelCompleteObject->setShown(true);
    setNewLevel(selectedLevel);
    setLevelBackgroundToPlayedLevel();
}

// Takes the number of the level just won. Winning a level that was already passed (lastLevel not
// below it) skips the progress part and only runs the transition, the particles and the sound.
void GameScript::setNewLevel(int32_t level) {
    if (lastLevel < level) {
        // The last level has no next button to open, so this branch leaves early with its own
        // closing animation. lastLevel stays one below the count, so winning the last level again
        // comes through here again.
        if (level >= numberOfLevels) {
            playFinishParticle();
            if (settingsStore) PlayerController(*settingsStore).raiseLastLevel(numberOfLevels, numberOfLevels);
            levelsFinished = numberOfLevels;
            showLevelProgress();
            if (panelTransition_) panelTransition_->gameFinishAnimation();
            return;
        }
        openNewLevel(level);
        // The store may hold more progress than this scene started with (another copy of the game won
        // levels meanwhile): the win only ever raises it.
        if (settingsStore) PlayerController(*settingsStore).raiseLastLevel(level, numberOfLevels);
        lastLevel = level;
        levelsFinished = std::max(levelsFinished, level);
        showLevelProgress();
    }
    if (panelTransition_) panelTransition_->gameToGameAnimation(1.0f);
    playFinishParticle();
    playBolumGecmeSound();
}

void GameScript::showGameOverText() {
    // While the notice is on show its reason is not rewritten, so the first one stays.
    if (!gameOverTextObject || gameOverTextObject->shown()) return;
    disableRecordPanel();
    setText(gameOverReasonText, lossReasonText());
    gameOverTextObject->setShown(true);
}

std::string GameScript::lossReasonText() const {
    const GamePanelLang& words = selectedLanguage.gamePanel;
    switch (lossReason()) {
    case LossReason::FellIntoGap: return words.fellIntoGap;
    case LossReason::FellOffBoard: return words.fellOffBoard;
    case LossReason::PiecesLeft: return words.piecesLeft;
    case LossReason::LastCharacterLost: return words.lastCharacterLost;
    case LossReason::None: break;
    }
    return {};
}

void GameScript::hideGameOverText() {
    if (gameOverTextObject && gameOverTextObject->shown()) gameOverTextObject->setShown(false);
}

void GameScript::goGameToLevel(float delay) {
    if (panelTransition_) panelTransition_->gameToLevelAnimation(1.0f, 1.0f, delay);
}

void GameScript::pauseGame() {
    if (gamePanel && gamePanel->shown()) setBoardPaused(true);
}
void GameScript::unPauseGame() {
    if (gamePanel && gamePanel->shown()) setBoardPaused(false);
}

// ---- Board hooks ----

void GameScript::logAchieveLevelEvent(int32_t levelNumber) {
    if (appEvents_) appEvents_->logAchieveLevelEvent(levelNumber);
}

void GameScript::makeHintButtonPressable() {
    if (hints_) hints_->makeHintButtonPressable();
}

void GameScript::setGameBackground(int32_t levelNumber) {
    if (!bgAnimatedImage || numberOfLevels <= 0) return;
    auto* rect = bgAnimatedImage->getComponent<RectTransform>();
    if (!rect) return;
    const float w = rect->sizeDelta.x;
    // Each level shifts the picture left by an equal share of its width, up to the point where its
    // right edge meets the screen's. With a width of 3000, a screen of 1000 and 50 levels the
    // share is 60: level 11 gives 600, and level 40 would give 2340 but stops at 2000.
    const float x = std::min(w - screenWidth,
                             w / static_cast<float>(numberOfLevels) * static_cast<float>(levelNumber - 1));
    rect->anchoredPosition = {-x, 0};
}

bool GameScript::introductionTextBlank() const {
    return !introductionText || blank(introductionText->text);
}

void GameScript::hideIntroductionPicture() {
    // Only the picture's alpha goes to 0; its object stays shown.
    if (introductionTextImage) introductionTextImage->color.a = 0;
}

void GameScript::startIntroAnimation() {
    if (gameIntroAnimation) gameIntroAnimation->startAnimation();
}

void GameScript::setLastLoadedLevel(const LevelDO& level) {
    if (panelTransition_) panelTransition_->setLastLoadedLevel(level);
}

void GameScript::checkHintButtonActive() {
    setText(hintCount, std::to_string(user.getCoinNumber()));
}

void GameScript::userCredit() {
    checkHintButtonActive();
    setText(iapCoinText, std::to_string(user.getCoinNumber()));
}

void GameScript::checknewCubeButtonActive() {
    // Needs a loaded level, so it belongs after loadLevel has filled loadedLevel.
    if (newCubeButtonPanel) newCubeButtonPanel->setShown(loadedLevel->introVideo);
}

void GameScript::startFirstTutorialOnLevelOne() {
    if (selectedLevel == 1 && tutorialController_) tutorialController_->startFirstTutorial();
}

void GameScript::openNewCubePanelWhenShown() {
    // Goes by whether the button panel shows, which checknewCubeButtonActive sets from the loaded
    // level, so that has to run first.
    if (newCubeButtonPanel && newCubeButtonPanel->shown()) openNewCubePanel();
}

void GameScript::playerMoved(const PlayerMove& pm) {
    followMoveInHints(*this, pm, hints_.get(), hintButton.get());
    checkHintButtonActive();
}

TutorialPrompts* GameScript::getTutorialController() {
    return tutorialController_.get();
}

void GameScript::createFirstFallPlayerObject(Vec3 playerPosition, Vec3 dir) {
    if (!platform) return;
    GameObject* ghost =
        engine().templates().instantiate(scene(), PrefabObjects().getPlayerVessaFallObject(), platform.get());
    if (!ghost) return;
    // Keeps the place on the board but puts the ghost at a fixed height of 0.5, whatever height
    // was passed in.
    ghost->localPosition = {playerPosition.x, 0.5f, playerPosition.z};
    ghost->localEuler = {0, 0, 0};
    playersFalling.emplace_back(ghost);
    if (auto* fall = ghost->getComponent<PlayerFallTutorial>()) {
        // The controller and the direction are set before the walk starts.
        fall->gameScript = this;
        fall->setDirection(dir);
        fall->startWalking();
    }
}

void GameScript::startOpenJoystickTutorial() {
    if (!loadedHint.empty() && tutorialController_) tutorialController_->openJoystickTutorial();
}

void GameScript::endOpenJoystickTutorial() {
    if (tutorialController_) tutorialController_->joysticHandClick();
}

void GameScript::startUseHintTutorial() {
    if (loadedHint.empty() || !tutorialController_) return;
    // With two characters arriving in the same frame, a pause at the first arrival would hold the
    // other one mid-step for good, and the hint could never be asked for: the last arrival starts it.
    for (const auto& character : playerCubes)
        if (const auto* player = character ? character->getComponent<PlayerBase>() : nullptr; player && player->walking)
            return;
    // A player who has used a hint before is not stopped for this lesson. Without a settings store
    // that can't be known, and the lesson opens.
    if (settingsStore && PlayerController(*settingsStore).playerUsedHintBefore()) return;
    pauseGame();
    tutorialController_->openUseHintTutorial();
}

void GameScript::nextLevelAdvertiseMain() {
    if (!vessaAdvertisement_) return;
    // Expects selectedLevel to have moved on to the next level already: after winning level 5 it
    // is 6, and the record asked for is 5. The loss call below uses selectedLevel as it is, since
    // a loss does not move it.
    if (std::optional<LevelDO> level = levelRecord(selectedLevel - 1))
        vessaAdvertisement_->nextLevelAdvertise(*level);
}

void GameScript::gameOverAdvertiseMain() {
    if (!vessaAdvertisement_) return;
    if (std::optional<LevelDO> level = levelRecord(selectedLevel))
        vessaAdvertisement_->gameOverAdvertise(*level);
}

std::optional<LevelDO> GameScript::levelRecord(int32_t level) const {
    // Reads the record from the resources on each call. When there is none the result is empty and
    // the callers leave the ad out.
    return LevelController(engine().resources(), engine().log()).LoadLevelData(level);
}

// ---- Audio ----

void GameScript::setSoundStatus(bool flag) {
    // Ambience is muted or unmuted at once, while the short sounds below are handed this flag each
    // time they are asked for.
    audioSoundOpen = flag;
    for (const auto& ambience : ambienceSounds)
        setMuted(ambience, !flag);
}

void GameScript::playRandomMusic() {
    playRandomTrack(engine().random());
}

void GameScript::playOlumYukariSound() {
    playBoardLossSound(audioSoundOpen);
}

void GameScript::playOlumAsagiSound() {
    playFallSound(audioSoundOpen);
}

void GameScript::playBolumGecmeSound() {
    playLevelWonSound(audioSoundOpen);
}

void GameScript::playButtonClickSound() {
    playClickSound(audioSoundOpen);
}

// ---- Panels ----

void GameScript::showGamePanel() {
    if (gamePanel) gamePanel->setShown(true);
}
void GameScript::hideGamePanel() {
    if (gamePanel) gamePanel->setShown(false);
}
void GameScript::showLevelPanel() {
    if (levelObject) levelObject->setShown(true);
}
void GameScript::hideLevelPanel() {
    if (levelObject) levelObject->setShown(false);
}

void GameScript::goLevelPanel() {
    // The board is cleared as well as hidden, so coming back to it needs a level to be loaded
    // again.
    clearPlatform();
    hideGamePanel();
    showLevelPanel();
}

void GameScript::goLobbyPanel() {
    hideGamePanel();
    hideLevelPanel();
}

void GameScript::goGameOverPanel() {
    hideLevelPanel();
    showGamePanel();
}

void GameScript::enableRecodPanel() {
    // Switches the panel over rather than only on: a second call hides it again.
    // disableRecordPanel is the one that only hides.
    if (recordPanel) recordPanel->setShown(!recordPanel->shown());
}

void GameScript::disableRecordPanel() {
    if (recordPanel && recordPanel->shown()) recordPanel->setShown(false);
}

void GameScript::showMainMenuButton(int32_t levelNumber) {
    // Acts on the last level alone, and only ever shows the panel; hiding it is left to others.
    if (levelNumber == numberOfLevels && menuPanel && !menuPanel->shown()) menuPanel->setShown(true);
}

void GameScript::openNewCubePanel() {
    // Without an intro video the board must not be paused, as no video would follow to end the
    // pause.
    if (!ivp_) return;
    pauseGame();
    ivp_->play(selectedLevel);
}

void GameScript::startCreditsAnimation() {
    if (credits_) {
        credits_->startAnimation();
        return;
    }
    // Without credits the game ends where the credits would: on the level selection.
    goLevelPanel();
    setLevelBackgroundToLastLevel();
}

void GameScript::showRateUsPanel() {
    if (prompts_) prompts_->showRateUsPanel();
}

void GameScript::checkGDPR() {
    if (prompts_) prompts_->checkGDPR();
}

void GameScript::showMessagePanel(const SimpleMessage& message) {
    if (!messageController) return;
    // An achievement takes its title from the language file and ignores the one in the message;
    // the body comes from the message for every type.
    const std::string& title =
        message.type == MessageType::ACHIEVEMENT ? selectedLanguage.iapPanel.messageTitle : message.title;
    messageController->setPanelTemplate(title, message.body);
    messageController->object().setShown(true);
}

// ---- Joystick ----

void GameScript::joystickLeft() {
    joystickLeftPress(*this);
}
void GameScript::joystickRight() {
    joystickRightPress(*this);
}
void GameScript::joystickUp() {
    joystickUpPress(*this);
}
void GameScript::joystickDown() {
    joystickDownPress(*this);
}

// ---- Hints ----

void GameScript::useHint() {
    // In a scene without a hint display the press has no effect.
    if (hints_) hints_->useHint();
}

void GameScript::giveHintTutorial() {
    if (hints_) hints_->giveHintTutorial();
}

} // namespace quarro
