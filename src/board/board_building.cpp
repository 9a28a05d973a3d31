// Placing, storing and clearing the objects of a board.
#include "board/board_building.h"

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/templates.h"
#include "rules/cube.h"

#include <optional>
#include <string>
#include <vector>

namespace quarro {

// Turns board positions into grid cells and makes, stores and clears the objects under a board
// root. makePiece works out the cell first, then has placeOnBoard instantiate the template, and
// only then writes the piece into the grid, so a refused position or a missing template leaves the
// grid untouched. A local position with x 2 and z −3 becomes row 3, column 2. BoardBuild brackets
// this work on the scene, and clearBoardRoot undoes it for the objects but leaves the grid to its
// caller.
CellIndex cellIndexOf(Vec3 local) {
    return {roundToEven(-local.z), roundToEven(local.x)};
}

// `events` must not be null. The result points into that list, so it is valid only as long as the
// list is.
const LevelCubeEventDO* findCubeEvent(const CubeInfo& cubeInfo, EventType type) {
    for (const LevelCubeEventDO& event : *cubeInfo.events)
        if (event.type == eventTypeName(type)) return &event;
    return nullptr;
}

float pieceTurnFromRoute(const CubeInfo& cubeInfo) {
    const LevelCubeEventDO* move = findCubeEvent(cubeInfo, EventType::MOVE_PLAYER);
    if (!move || move->route.empty()) return 0;
    std::optional<Direction> first = directionFromName(move->route.front());
    if (!first) return 0;
    switch (*first) {
    case Direction::DOWN:
        return 0;
    case Direction::LEFT:
        return 90;
    case Direction::UP:
        return 180;
    case Direction::RIGHT:
        return 270;
    }
    return 0;
}

bool turnsWithRoute(std::string_view cubeCode) {
    return cubeCode == "i" || cubeCode == "s";
}

// The width comes from the first row alone: with rows of 5 and 6 cells it is 5, and makePiece
// refuses a piece in the sixth column.
void setSizeFromRows(LevelDO& level) {
    level.height = static_cast<int32_t>(level.level.size());
    level.width = level.level.empty() ? 0 : static_cast<int32_t>(level.level.front().row.size());
}

void clearBoardRoot(GameObject& root) {
    // A copy, because detaching a child changes the root's own list during the loop.
    const std::vector<GameObject*> children = root.children();
    for (GameObject* child : children) {
        root.scene().destroy(child);
        child->setParent(nullptr);
    }
}

BoardBuild::BoardBuild(Scene& scene) : scene_(scene) {
    scene_.beginBuild();
}
BoardBuild::~BoardBuild() {
    scene_.endBuild();
}

GameObject* placeOnBoard(const Templates& templates, std::string_view path, GameObject& root, Vec3 local,
                         Vec3 euler, Log& log) {
    GameObject* object = templates.instantiate(root.scene(), path, &root);
    if (!object) {
        log.write("Board: no template \"" + std::string(path) + "\"; the object is left out");
        return nullptr;
    }
    object->localPosition = local;
    object->localEuler = euler;
    return object;
}

GameObject* makePiece(const Templates& templates, std::string_view path, GameObject& root, CubeGrid& grid,
                      Vec3 local, Vec3 euler, CubeInfo cubeInfo, Log& log) {
    const CellIndex cell = cellIndexOf(local);
    if (!grid.contains(cell.row, cell.column)) {
        log.write("Board: cell [" + std::to_string(cell.row) + ", " + std::to_string(cell.column) +
                  "] lies outside the board; no piece is made there");
        return nullptr;
    }
    // Opened before the template is instantiated and closed on every return below, so the piece
    // has its `cubeInfo` and shown state before the hold ends.
    BoardBuild build(root.scene());
    GameObject* piece = placeOnBoard(templates, path, root, local, euler, log);
    if (!piece) return nullptr;
    piece->setShown(cubeInfo.visible);
    // `cubeInfo` is moved from here, so `visible` has to be read before this.
    if (auto* behaviour = piece->getComponent<CubeBase>()) behaviour->cubeInfo = std::move(cubeInfo);
    grid.at(cell.row, cell.column) = piece;
    return piece;
}

} // namespace quarro
