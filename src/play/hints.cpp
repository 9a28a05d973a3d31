// Hints: the panels around the hint button, the coin charge, the ghosts and the flashing pieces.
#include "play/hints.h"

#include "engine/engine.h"
#include "engine/ui.h"
#include "level/cube_info.h"
#include "level/hint_narrowing.h"
#include "level/prefab_objects.h"
#include "play/player.h"
#include "rules/board_rules.h"
#include "rules/cube.h"

namespace quarro {

namespace {

// Takes a hint from the button press to the ghosts on the board and away again. useHint() checks
// the backend, the characters and the coins and opens a panel; giveHint() charges by one of three
// routes, and showHint() then places ghosts and flashing pieces through showGhost(). A counted
// move reaches followMoveInHints(), which has the display cleared and narrows loadedHint, the list
// the next hint is taken from. useHint() pauses the game before the question or no-hint panel
// opens, and the handlers that close these panels resume it.
void setShown(const Handle<GameObject>& o, bool shown) {
    if (o) o->setShown(shown);
}

} // namespace

void GameHints::pause() {
    if (pauseGame) pauseGame();
}

void GameHints::unPause() {
    if (unPauseGame) unPauseGame();
}

const std::vector<std::string>& GameHints::getHints() const {
    static const std::vector<std::string> none;
    return board ? board->loadedHint : none;
}

bool GameHints::playersWalking() const {
    if (!board) return false;
    for (const auto& character : board->getPlayers())
        if (character)
            if (auto* player = character->getComponent<PlayerBase>(); player && player->getPlayerIsWalking())
                return true;
    return false;
}

void GameHints::useHint() {
    if (!ownAccount && (!payment || !payment->backendAvailable())) {
        setShown(gsConnectionTestPanel, true);
        return;
    }
    if (playersWalking()) return;
    if (!payment || payment->coins() <= 0) {
        setShown(iapPanel, true);
        return;
    }
    pause();
    setShown(getHints().empty() ? noHintPanel : buyHintQuestionPanel, true);
}

void GameHints::giveHint() {
    // The balance may have dropped since the question was asked (the backend's balance always wins);
    // a hint that cannot be paid for is not given.
    if (!payment || payment->coins() <= 0) {
        hideHintPanel();
        return;
    }
    if (ownAccount) {
        // The scene's own coins (the tutorial's): no backend to ask.
        showHint();
        payment->credit(-1);
        unPause();
        return;
    }
    if (!payment->hasBackend() || awaitingSpend_) {
        hideHintPanel();
        return;
    }
    if (!payment->backendAvailable()) {
        // The backend went away while the question was open: the hint is paid from the balance last
        // heard, and the spend waits in the outbox until the backend takes it, once.
        payment->credit(-1);
        showHint();
        payment->spendQueued();
        unPause();
        return;
    }
    // Nothing is shown before the backend has taken the coin: a refused spend, a failed one or one that
    // never gets an answer gives no hint. The button stays off until the answer, so one press pays once.
    if (hintButton) hintButton->interactable = false;
    setShown(buyHintQuestionPanel, false);
    awaitingSpend_ = true;
    payment->spend([self = Handle<GameHints>(this)](HintPayment::Spend answer) {
        if (GameHints* hints = self.get()) hints->spendAnswered(answer);
    });
    unPause();
}

void GameHints::spendAnswered(HintPayment::Spend answer) {
    awaitingSpend_ = false;
    if (answer != HintPayment::Spend::Accepted) {
        makeHintButtonPressable();
        if (answer == HintPayment::Spend::InsufficientFunds) setShown(iapPanel, true);
        return;
    }
    if (payment) payment->credit(-1);
    showHint();
}

void GameHints::giveHintTutorial() {
    showHint();
    unPause();
}

// Each offered letter is tried for every character, so two letters and two characters make up to
// four ghosts. Paths and positions are read now, not when the question was asked, so moves made
// while a spend was pending are taken into account.
void GameHints::showHint() {
    if (hintButton) hintButton->interactable = false;
    if (board)
        for (char letter : offeredHintLetters(board->loadedHint))
            for (const auto& character : board->getPlayers())
                if (character) showGhost(letter, *character);
    setShown(buyHintQuestionPanel, false);
}

void GameHints::showGhost(char letter, GameObject& character) {
    auto* player = character.getComponent<PlayerBase>();
    if (!player || player->locked || player->finished) return;
    const CubeBase* standing = board->getCubeFromPositionIndex(player->pInfo.x, player->pInfo.y);
    if (!standing) return;
    const int32_t cubeId = standing->cubeInfo.cubeId;
    GameObject* target = nullptr;
    Vec3 dir{};
    switch (letter) {
    case 'L':
        dir = directions::left;
        target = board->getLeft(cubeId);
        break;
    case 'R':
        dir = directions::right;
        target = board->getRight(cubeId);
        break;
    case 'U':
        dir = directions::up;
        target = board->getUp(cubeId);
        break;
    case 'D':
        dir = directions::down;
        target = board->getDown(cubeId);
        break;
    default:
        break;
    }
    // No neighbour on that side, or a letter that names no direction: neither ghost nor flash.
    if (!target) return;
    createHintPlayerObject(player->pInfo.type, character.localPosition, dir);
    if (auto* cube = target->getComponent<CubeBase>()) cube->flashCube();
}

GameObject* GameHints::createHintPlayerObject(const std::string& playerType, Vec3 playerPosition, Vec3 dir) {
    if (!board || !board->platform) return nullptr;
    const PrefabObjects prefabs;
    std::string_view path;
    float height = 0;
    if (playerType == vessaCode) {
        path = prefabs.getPlayerVessaHintObject();
        height = 0.5f;
    } else if (playerType == zodeCode) {
        path = prefabs.getPlayerZodeHintObject();
    } else {
        return nullptr;
    }
    GameObject* ghost = engine().templates().instantiate(scene(), path, board->platform.get());
    if (!ghost) return nullptr;
    // Only x and z follow the character; the height depends on the type, 0.5 for vessaCode and 0
    // for zodeCode. A vessaCode character at (2, 0.3, 3) gets its ghost at (2, 0.5, 3).
    ghost->localPosition = {playerPosition.x, height, playerPosition.z};
    ghost->localEuler = {0, 0, 0};
    // unflushHintBox() destroys what is in this list; a ghost left out of it would be missed by
    // that cleanup.
    board->playerHints.emplace_back(ghost);
    if (auto* walk = ghost->getComponent<PlayerHint>()) {
        walk->setDirection(dir);
        walk->startWalking();
    }
    return ghost;
}

void GameHints::hideHintPanel() {
    setShown(buyHintQuestionPanel, false);
    unPause();
}

void GameHints::hideNoHintPanel() {
    setShown(noHintPanel, false);
    unPause();
}

void GameHints::makeHintButtonPressable() {
    if (hintButton) hintButton->interactable = true;
}

// Finds flashing pieces by sweeping the whole grid, as showGhost() keeps no list of them. Ghosts
// do have a list, which is emptied at the end so that the next hint starts with none.
void GameHints::unflushHintBox() {
    if (!board) return;
    for (int32_t r = 0; r < board->platformCubes.height(); ++r)
        for (int32_t c = 0; c < board->platformCubes.width(); ++c)
            if (CubeBase* cube = board->getCubeFromPositionIndex(r, c); cube && cube->isFlashing)
                cube->unflashCube();
    for (const auto& ghost : board->playerHints)
        if (ghost) scene().destroy(ghost.get());
    board->playerHints.clear();
}

void followMoveInHints(BoardRules& board, const PlayerMove& pm, HintDisplay* display, Button* hintButton) {
    if (pm.playerId != 1) {
        GameObject* first = board.findPlayer(1);
        auto* firstPlayer = first ? first->getComponent<PlayerBase>() : nullptr;
        // With character 1 missing or not locked, another character's move changes nothing,
        // neither the hint on show nor the paths.
        if (!firstPlayer || !firstPlayer->locked) return;
    }
    if (display) display->unflushHintBox();
    if (hintButton) hintButton->interactable = true;
    std::optional<Direction> moved;
    if (pm.dir == directions::left) moved = Direction::LEFT;
    if (pm.dir == directions::right) moved = Direction::RIGHT;
    if (pm.dir == directions::up) moved = Direction::UP;
    if (pm.dir == directions::down) moved = Direction::DOWN;
    // A dir equal to none of the four vectors still clears the hint but leaves the paths alone.
    // Once the list is empty, useHint() opens noHintPanel instead of the question.
    if (moved) board.loadedHint = narrowHints(board.loadedHint, *moved);
}

} // namespace quarro
