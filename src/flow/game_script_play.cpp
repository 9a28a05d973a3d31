// The game scene's level in play: undo, the restart at once and the level's introduction again.
#include "flow/game_script.h"

#include "engine/engine.h"
#include "play/game_scene_services.h"
#include "flow/panel_transition.h"
#include "play/hints.h"
#include "play/player.h"
#include "presentation/button_shake.h"
#include "store/player_controller.h"

#include <algorithm>

namespace quarro {

bool GameScript::levelInPlay() const {
    if (!gamePanel || !gamePanel->activeInHierarchy() || isGameOver || levelWon_) return false;
    if (panelTransition_ && panelTransition_->anyAnimation) return false;
    if (playerCubes.empty()) return false;
    for (const auto& character : playerCubes) {
        const PlayerBase* p = character ? character->getComponent<PlayerBase>() : nullptr;
        if (!p) continue;
        if (p->falling || p->paused || p->introAnimationWaiting) return false;
    }
    return true;
}

bool GameScript::boardAtRest() const {
    if (!cubeMovingList.empty()) return false;
    for (const auto& character : playerCubes) {
        const PlayerBase* p = character ? character->getComponent<PlayerBase>() : nullptr;
        // A hidden character does not walk: a step it has queued waits until it is shown.
        if (!p || !character->activeInHierarchy()) continue;
        if (p->walking || !p->moveQueue.empty() || p->playerMovingOnCube) return false;
    }
    return true;
}

bool GameScript::undoEnabled() const {
    return !settingsStore || PlayerController(*settingsStore).getUndoEnabled();
}

void GameScript::beforeMoveAccepted() {
    // The first character to take a move saves the board; the others find it moving already.
    if (!levelInPlay() || !boardAtRest()) return;
    ++boardChanges_;
    ++movesIntoAttempt_;
    if (!undoEnabled()) return;
    undoHistory_.push_back({BoardState::capture(*this), recordPanel && recordPanel->shown()});
}

bool GameScript::undoMove() {
    const bool possible = undoEnabled() && levelInPlay() && boardAtRest() && !undoHistory_.empty();
    if (!possible || !undoHistory_.back().board.restore(*this)) {
        if (possible) {
            engine().log().write("GameScript: the saved board no longer fits this board; undo is reset");
            undoHistory_.clear();
        }
        if (undoShake) undoShake->shake();
        return false;
    }
    if (recordPanel) recordPanel->setShown(undoHistory_.back().recordPanelShown);
    undoHistory_.pop_back();
    ++boardChanges_;
    movesIntoAttempt_ = std::max(0, movesIntoAttempt_ - 1);
    // A hint shown for the step taken back no longer fits; the next one has to be asked for again.
    if (hints_) hints_->unflushHintBox();
    makeHintButtonPressable();
    if (hintButton) hintButton->interactable = true;
    checkHintButtonActive();
    for (const auto& character : playerCubes)
        if (auto* player = character ? character->getComponent<Player>() : nullptr) {
            player->resetMousePositions();
            player->stoptHintButtonHighlight();
        }
    return true;
}

bool GameScript::restartLevelNow() {
    // Unlike undo, a restart may come while characters walk or the introduction plays; not once the
    // level is decided, nor under a menu or a panel that holds the board.
    if (!gamePanel || !gamePanel->activeInHierarchy() || isGameOver || levelWon_) return false;
    if (panelTransition_ && panelTransition_->anyAnimation) return false;
    if (menu_ && menu_->menuOpened()) return false;
    for (const auto& character : playerCubes)
        if (const PlayerBase* p = character ? character->getComponent<PlayerBase>() : nullptr;
            p && (p->falling || p->paused))
            return false;
    disableRecordPanel();
    restartGame();
    if (tutorialController_) tutorialController_->resetOnEnable();
    return true;
}

void GameScript::openLevelInfo() {
    if (!levelInfoPanel || levelInfoOpen() || introductionTextBlank()) return;
    if (!gamePanel || !gamePanel->activeInHierarchy() || isGameOver || levelWon_) return;
    if (levelInfoText) levelInfoText->text = introductionText->text;
    levelInfoPanel->setShown(true);
    pauseGame();
}

void GameScript::closeLevelInfo() {
    if (!levelInfoOpen()) return;
    levelInfoPanel->setShown(false);
    unPauseGame();
}

} // namespace quarro
