// Placing, storing and clearing the objects of a board.
#include "board/board_building.h"

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/templates.h"
#include "rules/cube.h"

#include <string>
#include <vector>

namespace quarro {

CellIndex cellIndexOf(Vec3 local) {
    return {roundToEven(-local.z), roundToEven(local.x)};
}

void setSizeFromRows(LevelDO& level) {
    level.height = static_cast<int32_t>(level.level.size());
    level.width = level.level.empty() ? 0 : static_cast<int32_t>(level.level.front().row.size());
}

void clearBoardRoot(GameObject& root) {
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
    BoardBuild build(root.scene());
    GameObject* piece = placeOnBoard(templates, path, root, local, euler, log);
    if (!piece) return nullptr;
    piece->setShown(cubeInfo.visible);
    if (auto* behaviour = piece->getComponent<CubeBase>()) behaviour->cubeInfo = std::move(cubeInfo);
    grid.at(cell.row, cell.column) = piece;
    return piece;
}

} // namespace quarro
