// What every board builder shares: where a cell lies under the board root, and the making and clearing of
// board objects.
#pragma once

#include "board/cube_grid.h"
#include "engine/math.h"
#include "engine/object.h"
#include "level/cube_info.h"
#include "level/level_data.h"

#include <cstdint>
#include <string_view>

namespace quarro {

class Log;
class Scene;
class Templates;

struct CellIndex {
    int32_t row = 0;
    int32_t column = 0;
    constexpr bool operator==(const CellIndex&) const = default;
};

// Board-local position of a cell: x grows with the column, z falls with the row.
constexpr Vec3 cellPosition(int32_t row, int32_t column, float height = 0) {
    return {static_cast<float>(column), height, -static_cast<float>(row)};
}
// The cell of a board-local position: row from −z, column from x, each rounded half to even.
CellIndex cellIndexOf(Vec3 local);

// The piece's first event of kind `type`, matched by its exact name; none when it has none.
const LevelCubeEventDO* findCubeEvent(const CubeInfo& cubeInfo, EventType type);
// The turn about the vertical axis of an "i" or "s" piece: it faces the first direction of its
// first "MOVE_PLAYER" route. Without such an event, or when that entry names no direction, 0.
float pieceTurnFromRoute(const CubeInfo& cubeInfo);
// Only ice and slide pieces are turned on the board.
bool turnsWithRoute(std::string_view cubeCode);

// The level's size is taken from its rows, whatever the file said.
void setSizeFromRows(LevelDO& level);

// Destroys everything under the board root. The engine removes destroyed objects only at the end
// of the frame, so they are also taken off the root now: a board rebuilt in the same frame is then
// the only one under it.
void clearBoardRoot(GameObject& root);

// Holds back the wake-up of new components until the board objects have all their fields set,
// as a template's own fields are in place before it wakes.
class BoardBuild {
  public:
    explicit BoardBuild(Scene& scene);
    ~BoardBuild();
    BoardBuild(const BoardBuild&) = delete;
    BoardBuild& operator=(const BoardBuild&) = delete;

  private:
    Scene& scene_;
};

// Builds the template at `path` under the board root with the given local position and turn.
// A template the catalogue does not have is a packaging fault: one log line, and nothing is made.
GameObject* placeOnBoard(const Templates& templates, std::string_view path, GameObject& root, Vec3 local,
                         Vec3 euler, Log& log);

// A piece of the board: placed like any board object, shown or hidden by `cubeInfo.visible`, its
// piece behaviour given `cubeInfo`, and stored in its cell of `grid`. A position outside the
// grid makes nothing.
GameObject* makePiece(const Templates& templates, std::string_view path, GameObject& root, CubeGrid& grid,
                      Vec3 local, Vec3 euler, CubeInfo cubeInfo, Log& log);

} // namespace quarro
