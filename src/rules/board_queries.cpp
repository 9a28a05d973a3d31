// Finding things on the board: pieces by id, cell or neighbourhood, characters by id or place, and the counts
// the finish and lock rules need.
#include "engine/engine.h"
#include "play/player.h"
#include "rules/board_rules.h"
#include "rules/cube.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace quarro {
namespace {

// Answers questions about the grid `platformCubes` and the character list `playerCubes`, and
// changes neither. Searches by piece id or code run through `scanPieces`, where the visitor
// returns true to stop. Neighbour lookups turn a piece id into a cell, step one cell away and then
// test what lies there. Character lookups walk `playerCubes` and pass over empty handles. Single
// results are plain pointers that the caller does not own, and null means nothing was found.
constexpr std::string_view findCubeObjectOutOfRange = "***findCubeObject IndexOutOfRangeException***";

// The result is a view into the caller's text, so it must not outlive that text. For " f\r" the
// first and last kept positions are both 1, which gives a length of 1 and the result "f"; text of
// nothing but spaces gives an empty view.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\f\v";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

} // namespace

PlayerBase* BoardRules::playerOf(const Handle<GameObject>& character) const {
    return character ? character->getComponent<PlayerBase>() : nullptr;
}

// The bounds test must come before `at`. It uses the size of the grid table, whereas `neighbour`
// and `scanPieces` also work within the size of the loaded level.
CubeBase* BoardRules::getCubeFromPositionIndex(int32_t row, int32_t column) const {
    if (!platformCubes.contains(row, column)) return nullptr;
    GameObject* piece = platformCubes.at(row, column).get();
    return piece ? piece->getComponent<CubeBase>() : nullptr;
}

GameObject* BoardRules::findPlayer(int32_t playerId) const {
    if (playerCubes.empty()) return nullptr;
    // Any id matches here, so a result from this method does not prove that a character with
    // `playerId` exists.
    if (playerCubes.size() == 1) return playerCubes.front().get();
    for (const auto& character : playerCubes)
        if (const PlayerBase* player = playerOf(character); player && player->pInfo.playerId == playerId)
            return character.get();
    return nullptr;
}

GameObject* BoardRules::findCubeObject(int32_t cubeId) const {
    GameObject* found = nullptr;
    // A cell outside the grid table ends the scan, so a piece that comes after it in scan order is
    // reported as not found.
    scanPieces(findCubeObjectOutOfRange, [&](int32_t, int32_t, CubeBase& cube) {
        if (cube.cubeInfo.cubeId == cubeId) found = &cube.object();
        return found != nullptr;
    });
    return found;
}

GameObject* BoardRules::hasRecordObject() const {
    GameObject* found = nullptr;
    scanPieces(findCubeObjectOutOfRange, [&](int32_t, int32_t, CubeBase& cube) {
        if (cube.cubeInfo.cubeCode == "ra") found = &cube.object();
        return found != nullptr;
    });
    return found;
}

GameObject* BoardRules::getCubeFromDirection(Vec3 dir, int32_t cubeId) const {
    if (dir == Vec3{-1, 0, 0}) return getLeft(cubeId);
    if (dir == Vec3{1, 0, 0}) return getRight(cubeId);
    // Rows grow toward negative z, so a step to +z is one row less: from row 3, `getUp` looks at
    // row 2.
    if (dir == Vec3{0, 0, 1}) return getUp(cubeId);
    if (dir == Vec3{0, 0, -1}) return getDown(cubeId);
    return nullptr;
}

GameObject* BoardRules::neighbour(int32_t cubeId, int32_t rowStep, int32_t columnStep) const {
    const std::optional<CellIndex> cell = findCubeIndex(cubeId);
    if (!cell) return nullptr;
    const int32_t row = cell->row + rowStep;
    const int32_t column = cell->column + columnStep;
    // The level's own height and width are the limit here, because the grid table is checked
    // separately in `getCubeFromPositionIndex`.
    if (row < 0 || column < 0 || row >= loadedLevel->height || column >= loadedLevel->width) return nullptr;
    const CubeBase* cube = getCubeFromPositionIndex(row, column);
    if (!cube || cube->cubeInfo.cubeCode == emptyCellCode) return nullptr;
    // The lookup above has already found a piece in this cell, so the pointer needs no null test.
    GameObject* piece = platformCubes.at(row, column).get();
    // A hidden piece keeps its cell in the grid until an event reveals it; until then it does not
    // count as a neighbour.
    return piece->activeInHierarchy() ? piece : nullptr;
}

GameObject* BoardRules::getLeft(int32_t cubeId) const {
    return neighbour(cubeId, 0, -1);
}
GameObject* BoardRules::getRight(int32_t cubeId) const {
    return neighbour(cubeId, 0, 1);
}
GameObject* BoardRules::getUp(int32_t cubeId) const {
    return neighbour(cubeId, -1, 0);
}
GameObject* BoardRules::getDown(int32_t cubeId) const {
    return neighbour(cubeId, 1, 0);
}

GameObject* BoardRules::getPLayerOnCube(const GameObject& cube) const {
    // Positions are compared exactly and height is ignored, so a character at x 2.5 matches
    // neither a piece at x 2 nor one at x 3.
    for (const auto& character : playerCubes)
        if (character && character->localPosition.x == cube.localPosition.x &&
            character->localPosition.z == cube.localPosition.z)
            return character.get();
    return nullptr;
}

bool BoardRules::playerIntersection(int32_t playerId, int32_t row, int32_t column) const {
    if (playerCubes.size() == 1) return false;
    for (const auto& character : playerCubes) {
        const PlayerBase* player = playerOf(character);
        if (!player || player->pInfo.playerId == playerId) continue;
        // `pInfo.x` holds the row and `pInfo.y` the column. The recorded cell decides here, not
        // the position of the character's object.
        if (player->pInfo.x == row && player->pInfo.y == column) return true;
    }
    return false;
}

GameObject* BoardRules::getNearestPlayer(Vec3 position) const {
    if (playerCubes.size() == 1) return playerCubes.front().get();
    GameObject* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const auto& character : playerCubes) {
        if (!character) continue;
        const float d = distance(character->worldPosition(), position);
        // The strict comparison keeps the earlier character in the list when two are equally far
        // away.
        if (d < best) {
            best = d;
            nearest = character.get();
        }
    }
    return nearest;
}

std::vector<CubeBase*> BoardRules::getFinishCubes() const {
    std::vector<CubeBase*> finishes;
    // With an empty log line, cells outside the grid table are skipped instead of ending the scan,
    // and returning false each time carries it through to the last cell.
    scanPieces({}, [&](int32_t, int32_t, CubeBase& cube) {
        if (trimmed(cube.cubeInfo.cubeCode) == "f") finishes.push_back(&cube);
        return false;
    });
    return finishes;
}

int32_t BoardRules::getNumberOfFinishedPlayers() const {
    // A character without a `PlayerBase` is not counted, so the result can stay below
    // `playerCubes.size()`.
    return static_cast<int32_t>(
        std::count_if(playerCubes.begin(), playerCubes.end(), [this](const auto& character) {
            const PlayerBase* player = playerOf(character);
            return player && player->finished;
        }));
}

int32_t BoardRules::getNumberOfLockedPlayers() const {
    return static_cast<int32_t>(
        std::count_if(playerCubes.begin(), playerCubes.end(), [this](const auto& character) {
            const PlayerBase* player = playerOf(character);
            return player && player->locked;
        }));
}

} // namespace quarro
