// The piece events: revealing pieces and characters, removing pieces, transport, fixed routes, travelling
// pieces with the grid kept in step, and the count of pieces in motion.
#include "engine/effects.h"
#include "engine/engine.h"
#include "play/player.h"
#include "rules/board_rules.h"
#include "rules/cube.h"

#include <algorithm>
#include <string_view>

namespace quarro {
namespace {

// Carries out board events that name pieces by id, working on the board's grid, its characters and
// its lists of moving, displaced and deleted pieces. Ids are looked up in two places: the current
// grid says where a piece is now, while the loaded level says which cell an id began in. A
// travelling piece takes its waypoints from the loaded level, and the grid is then updated as it
// goes, with displaced pieces parked in `moveConflict` until their own move puts them back. While
// `cubeMovingList` holds an entry, the characters are flagged as having a piece in motion.
constexpr std::string_view outOfRange = "***IndexOutOfRangeException***";

bool listed(const std::vector<int32_t>& ids, int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Names match exactly, in upper case. Up and down run along z, left and right along x; any other
// name gives nothing, and `movePlayerAuto` drops it.
std::optional<Vec3> routeDirection(std::string_view name) {
    if (name == "UP") return Vec3{0, 0, 1};
    if (name == "DOWN") return Vec3{0, 0, -1};
    if (name == "LEFT") return Vec3{-1, 0, 0};
    if (name == "RIGHT") return Vec3{1, 0, 0};
    return std::nullopt;
}

} // namespace

void BoardRules::openConnectedCubes(const std::vector<int32_t>& targetIds) {
    scanPieces(outOfRange, [&](int32_t, int32_t, CubeBase& cube) {
        // A piece already shown is passed over, so repeating the event does not activate it again.
        if (!cube.object().shown() && listed(targetIds, cube.cubeInfo.cubeId)) cube.activate();
        return false;
    });
}

// The ids play no part: every character on the board is shown, whichever pieces the event names.
void BoardRules::openConnectedPlayers(const std::vector<int32_t>& /*targetIds*/) {
    for (const auto& character : playerCubes)
        if (character) character->setShown(true);
}

void BoardRules::removeObjectCube(const std::vector<int32_t>& targetIds) {
    scanPieces(outOfRange, [&](int32_t r, int32_t c, CubeBase& cube) {
        if (!listed(targetIds, cube.cubeInfo.cubeId)) return false;
        cube.breakCube(2);
        // The cell is emptied before the check for a character standing on it. That check takes x
        // and y, with y the negated row: row 2, column 3 is asked about as (3, -2).
        platformCubes.at(r, c) = nullptr;
        checkPLayerOnEmptyCube(c, -r);
        return false;
    });
}

void BoardRules::moveTransferDestionation(int32_t cubeId, GameObject& character) {
    PlayerBase* player = character.getComponent<PlayerBase>();
    if (!player) return;
    if (const std::optional<CellIndex> cell = findCubeIndex(cubeId)) {
        GameObject& destination = *platformCubes.at(cell->row, cell->column);
        CubeBase& destinationCube = *destination.getComponent<CubeBase>();
        if (!destination.children().empty()) {
            if (destinationCube.transportExitParticle) destinationCube.transportExitParticle->play();
        }
        player->moveToTransferDestination(cellPosition(cell->row, cell->column, 0.5f));
        breakCube(player->pInfo);
        // Judged after the move and the break, so a destination that is hidden or dead by then
        // kills the character instead of going on to the win or loss check.
        if (!destination.shown() || destinationCube.isDied)
            player->die();
        else
            checkGameStatus(player->pInfo);
        return;
    }
    // A destination that broke earlier still takes the character, into the gap it left.
    const auto record =
        std::find_if(deletedCubes.begin(), deletedCubes.end(),
                     [cubeId](const DeletedCube& deleted) { return deleted.cubeId == cubeId; });
    if (record == deletedCubes.end()) return;
    // Copied, because `breakCube` below may grow the list and leave `record` dangling. The index
    // stays right, as new records go behind this one.
    const DeletedCube gap = *record;
    const auto index = record - deletedCubes.begin();
    player->stopPlayer();
    player->moveToTransferDestination(cellPosition(gap.i, gap.j, 0.5f));
    breakCube(player->pInfo); // may add the transport piece itself behind the record
    player->die();
    // The record is used up, so a later transport to the same id no longer finds this gap.
    deletedCubes.erase(deletedCubes.begin() + index);
}

void BoardRules::movePlayerAuto(const std::vector<std::string>& directionArray, GameObject& character) {
    std::vector<Vec3> route;
    // Unknown names are left out and the order of the rest is kept: UP, x, LEFT becomes the two
    // steps (0, 0, 1) and (-1, 0, 0).
    for (const std::string& name : directionArray)
        if (const std::optional<Vec3> direction = routeDirection(name)) route.push_back(*direction);
    if (PlayerBase* player = character.getComponent<PlayerBase>()) player->addMoveQueue(route, true);
}

void BoardRules::moveCube(int32_t cubeId, const std::vector<int32_t>& destionations) {
    GameObject* piece = findCubeObject(cubeId);
    if (!piece) return;
    CubeSourceList waypoints;
    for (int32_t id : destionations) {
        // Waypoints are cells of the loaded level, so an id still marks its starting cell after
        // that piece has moved or broken. Ids the level does not hold are skipped.
        const Vec3 position = findCubePositionFromSource(id);
        if (position == noPosition) continue;
        waypoints.push_back(std::make_shared<CubeSource>(id, position));
    }
    if (waypoints.empty()) return;
    if (CubeBase* cube = piece->getComponent<CubeBase>()) cube->startMoving(waypoints);
    // A character standing on the piece gets the same waypoints, so that both follow one route.
    if (GameObject* rider = getPLayerOnCube(*piece))
        if (PlayerBase* player = rider->getComponent<PlayerBase>()) player->startCubeMoving(waypoints);
}

void BoardRules::moveBoxFromSource(const SourceDestionationId& ids) {
    if (const std::optional<CellIndex> source = findCubeIndex(ids.sId)) {
        const std::optional<CellIndex> destination = findCubeIndexFromSource(ids.dId);
        // Moving a piece onto its own cell must stop here: it would be pushed into `moveConflict`
        // and its cell then cleared, taking it out of the grid.
        if (!destination || *destination == *source ||
            !platformCubes.contains(destination->row, destination->column))
            return;
        Handle<GameObject>& target = platformCubes.at(destination->row, destination->column);
        // The piece standing there is parked, not lost. If A moves from (0, 0) to (0, 1) where B
        // stands, B goes into the list, A takes (0, 1) and (0, 0) becomes empty; B's own move
        // later finds it in the list.
        if (target) moveConflict.push_back(target);
        target = platformCubes.at(source->row, source->column);
        platformCubes.at(source->row, source->column) = nullptr;
        return;
    }
    // Pushed out earlier by another travelling piece: it comes back into the grid here.
    const auto pushedOut =
        std::find_if(moveConflict.begin(), moveConflict.end(), [&ids](const Handle<GameObject>& p) {
            const CubeBase* cube = p ? p->getComponent<CubeBase>() : nullptr;
            return cube && cube->cubeInfo.cubeId == ids.sId;
        });
    if (pushedOut == moveConflict.end()) return;
    const std::optional<CellIndex> destination = findCubeIndexFromSource(ids.dId);
    // With no valid destination the piece stays parked in the list.
    if (!destination || !platformCubes.contains(destination->row, destination->column)) return;
    // A copy of the handle keeps the piece at hand once the list has changed.
    const Handle<GameObject> returning = *pushedOut;
    Handle<GameObject>& target = platformCubes.at(destination->row, destination->column);
    if (target) moveConflict.push_back(target); // may move the list: `pushedOut` is not used after this
    target = returning;
    moveConflict.erase(std::find(moveConflict.begin(), moveConflict.end(), returning));
}

// Searches the level as loaded, row by row, and returns the first match; moves and breaks during
// play do not affect it. A level must be loaded.
std::optional<CellIndex> BoardRules::findCubeIndexFromSource(int32_t cubeId) const {
    const std::vector<LevelRowDO>& rows = loadedLevel->level;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].row.size(); ++c)
            if (rows[r].row[c].id == cubeId)
                return CellIndex{static_cast<int32_t>(r), static_cast<int32_t>(c)};
    return std::nullopt;
}

Vec3 BoardRules::findCubePositionFromSource(int32_t cubeId) const {
    const std::optional<CellIndex> cell = findCubeIndexFromSource(cubeId);
    return cell ? cellPosition(cell->row, cell->column) : noPosition;
}

void BoardRules::addCubeMoving(int32_t cubeId) {
    cubeMovingList.push_back(cubeId);
    setCubeMovingOnPlayers(true);
}

void BoardRules::removeCubeMoving(int32_t cubeId) {
    // Takes out one entry per call. With 4 listed twice, the first removal leaves one 4 and the
    // characters keep their flag.
    if (const auto found = std::find(cubeMovingList.begin(), cubeMovingList.end(), cubeId);
        found != cubeMovingList.end())
        cubeMovingList.erase(found);
    if (cubeMovingList.empty()) setCubeMovingOnPlayers(false);
}

void BoardRules::setCubeMovingOnPlayers(bool moving) {
    for (const auto& character : playerCubes)
        if (PlayerBase* player = playerOf(character)) player->cubeMoving = moving;
}

} // namespace quarro
