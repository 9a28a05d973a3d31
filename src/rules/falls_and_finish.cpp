// The blow a piece takes when a character walks off it, the rules that make characters fall, the win test
// and the board's side of ending a level.
#include "play/player.h"
#include "rules/board_rules.h"
#include "rules/cube.h"

#include <algorithm>

namespace quarro {

// Works on the cell the character has left, held in beforeX (row) and beforeY (column), not the
// one it stands on now. An empty cell takes no blow.
void BoardRules::breakCube(const PlayerInfo& pInfo) {
    const int32_t row = pInfo.beforeX;
    const int32_t column = pInfo.beforeY;
    CubeBase* cube = getCubeFromPositionIndex(row, column);
    if (!cube) return;
    // A repeat-B piece takes no blow while a record piece stands on the board.
    if (cube->cubeInfo.cubeCode == "rb")
        if (GameObject* record = hasRecordObject()) {
            // The arrow is hidden only when arrival effects are played; the blow is skipped either
            // way.
            const Cube* recordCube = playsArrivalEffects() ? record->getComponent<Cube>() : nullptr;
            if (recordCube && recordCube->rbArrow) recordCube->rbArrow->setShown(false);
            return;
        }
    // Counts blows that are dealt, including those the piece survives, but not the skipped ones
    // above.
    ++blowsDealt_;
    cube->breakCube(1);
    // A piece that survives stays in its cell. A dead one leaves the grid, and a td piece is also
    // recorded with its cell and id.
    if (!cube->isDied) return;
    platformCubes.at(row, column) = nullptr;
    if (cube->cubeInfo.cubeCode == "td")
        deletedCubes.push_back(DeletedCube{row, column, cube->cubeInfo.cubeId, cube->cubeInfo.cubeCode});
}

void BoardRules::noteLoss(LossReason reason) {
    // The first reason stays: if a fall into a gap is noted first, a later call changes nothing.
    if (lossReason_ == LossReason::None) lossReason_ = reason;
}

void BoardRules::noteFall(const PlayerBase& fallen) {
    // With another character already home, the one falling was the last one still playing.
    const bool othersHome = std::any_of(playerCubes.begin(), playerCubes.end(), [&](const auto& character) {
        const PlayerBase* other = playerOf(character);
        return other && other != &fallen && other->finished;
    });
    // Tested before the cell, so with two characters, one of them home, a fall off the board still
    // counts as LastCharacterLost.
    if (playerCubes.size() >= 2 && othersHome)
        noteLoss(LossReason::LastCharacterLost);
    else if (!platformCubes.contains(fallen.pInfo.x, fallen.pInfo.y))
        noteLoss(LossReason::FellOffBoard);
    else
        noteLoss(LossReason::FellIntoGap);
}

// Matches on the cell held in pInfo, unlike checkPLayerOnEmptyCube, which goes by where the
// character is drawn.
void BoardRules::checkPlayerFall(int32_t row, int32_t column) {
    for (const auto& character : playerCubes)
        if (PlayerBase* player = playerOf(character);
            player && player->pInfo.x == row && player->pInfo.y == column)
            player->die();
}

void BoardRules::checkPLayerOnEmptyCube(int32_t x, int32_t z) {
    for (const auto& character : playerCubes) {
        PlayerBase* player = playerOf(character);
        // An exact float comparison: a character at x 2.5, between two cells, matches neither 2
        // nor 3.
        if (player && character->localPosition.x == static_cast<float>(x) &&
            character->localPosition.z == static_cast<float>(z))
            player->die();
    }
}

void BoardRules::clearCubeFromObjects(int32_t cubeId) {
    const std::optional<CellIndex> cell = findCubeIndex(cubeId);
    if (!cell) return;
    // Characters on the cell die while the piece is still in the grid; the cell is emptied
    // afterwards. An unknown id changes nothing.
    checkPlayerFall(cell->row, cell->column);
    platformCubes.at(cell->row, cell->column) = nullptr;
}

bool BoardRules::checkGameFinish() const {
    // Stays true when the scan meets no piece at all.
    bool onlyFinishes = true;
    scanPieces({}, [&](int32_t, int32_t, CubeBase& cube) {
        const std::string& code = cube.cubeInfo.cubeCode;
        // Overwritten for each piece visited, so the result relies on the scan ending at the first
        // callback that returns true. A finish or a dead td piece lets it go on.
        onlyFinishes = code == "f" || (cube.isDied && code == "td");
        return !onlyFinishes;
    });
    return onlyFinishes;
}

void BoardRules::setAllPlayersFinish() {
    for (const auto& character : playerCubes)
        if (PlayerBase* player = playerOf(character)) player->finished = true;
}

void BoardRules::killPlayer() {
    scanPieces({}, [](int32_t, int32_t, CubeBase& cube) {
        cube.killPlayer();
        return false;
    });
}

void BoardRules::killPlayerAnimation(float delay) {
    for (const auto& character : playerCubes)
        if (PlayerBase* player = playerOf(character)) player->playKillAnimation(delay);
}

void BoardRules::lockOtherPlayers(int32_t playerId) {
    // With a single character there is no other one to lock.
    if (playerCubes.size() < 2) return;
    for (const auto& character : playerCubes)
        if (PlayerBase* player = playerOf(character); player && player->pInfo.playerId != playerId)
            player->locked = true;
}

} // namespace quarro
