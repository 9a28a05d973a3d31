// The whole state of a board as a value: taken from the board's objects and put back into them, so that a
// move can be taken back or tried out without building anything again.
#pragma once

#include "board/board_controller.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render.h"
#include "level/cube_info.h"
#include "level/level_data.h"
#include "play/player.h"
#include "rules/cube_state.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarro {

class CubeBase;

// What a board is made of while it is played: every character and every piece object under the board
// root (broken ones too, while they are still there), the grid, the controller's lists and the hint
// list. The scene around the board (panels, prompts, pause, the intro hold, stored settings) is not
// part of it, nor are the looks that are pure presentation (particles flying, the animation clip in
// progress, gesture starts).
//
// A state is captured from a board and restored into the same board: the very objects it was taken
// from get their values back, nothing is created. A piece that fades out after breaking is destroyed
// unless the board keeps vanished pieces (`BoardController::keepsVanishedPieces`), so a board that
// will be restored after a piece broke must keep them.
class BoardState {
  public:
    // A waypoint of a journey, by value; `shared` says which other entry of the same state is the
    // same record (the travelling piece and its rider hold one record between them).
    struct Waypoint {
        int32_t cubeId = 0;
        Vec3 position{};
        bool operator==(const Waypoint&) const = default;
    };

    // One material object and the values of it that the game changes (colour, shader, emission,
    // texture); looks compare by those values: a double piece given a fresh copy of the same look
    // looks the same.
    struct Look {
        std::shared_ptr<Material> material;
        Color color{};
        Material::Shader shader = Material::Shader::Opaque;
        SpriteHandle texture;
        Color emission{};
        bool operator==(const Look& o) const;
    };

    // A character: its `PlayerState` whole, and what of it lives elsewhere (its object's place and
    // shown flag, its ride's waypoints, its move count, its looks).
    struct Character : PlayerState {
        Handle<GameObject> object;
        bool shown = false;
        Vec3 localPosition{};
        Vec3 localEuler{};
        // Indices into `BoardState::waypoints_`; -1 for none.
        std::vector<int32_t> rideWaypoints;
        int32_t rideCurrent = -1;
        // The game scene's characters count their accepted moves; the tutorial's do not.
        std::optional<int32_t> moveCounter;
        std::vector<Look> looks;
        bool operator==(const Character&) const = default;
    };

    // A piece: its `CubeState` whole, and what of it lives elsewhere (its object's place and shown
    // flag, its id, health and shown flag of the level, whether it has vanished, its journey's
    // waypoints, its looks and effects).
    struct Piece : CubeState {
        int32_t cubeId = 0;
        Handle<GameObject> object;
        Vec3 localPosition{};
        Vec3 localEuler{};
        int32_t health = 1;
        int32_t travelCurrent = -1;
        bool shown = false;
        bool visible = false;
        bool vanished = false;
        bool lockEffectShown = false;
        bool lockEffectPlaying = false;
        std::optional<bool> recordArrowShown;
        std::vector<int32_t> travelWaypoints;
        // The body's material first (a double piece changes which one it is), then the symbols'.
        std::vector<Look> looks;
        bool operator==(const Piece&) const = default;
    };

    // The board as it stands now.
    static BoardState capture(const BoardController& board);
    // The same into `into`, whose lists keep their room: a search that captures every board it
    // meets allocates nothing once the lists have grown to the board's size.
    static void captureInto(const BoardController& board, BoardState& into);
    // Puts every object of the state back as it was. False, with nothing changed, when the board was
    // rebuilt since the capture or an object of the state is gone.
    bool restore(BoardController& board) const;
    // The same, given `onBoard`, a state captured from `board` with nothing played on it since: a
    // piece with nothing under way whose values are the same in both is left as it stands.
    bool restore(BoardController& board, const BoardState& onBoard) const;
    // Whether `restore` into `board` would succeed.
    bool restorableInto(const BoardController& board) const;

    // This state put onto another board built from the same level, given a state `other` captured
    // from that board: characters are matched by their ids, pieces by theirs, and the looks are the
    // other board's own. A piece of the other board that this state no longer holds (it faded out
    // and was destroyed) is gone there too. Nothing when the boards do not match. Only the values
    // and the identities of this state's objects are read, never the objects themselves, so the
    // state may have come from a board on another thread.
    std::optional<BoardState> transplantedOnto(const BoardState& other) const;
    // A copy without the looks, which hold the board's own materials: what may be handed to
    // another thread, for `transplantedOnto` there.
    BoardState withoutLooks() const;

    // The bytes a copy of this state holds beyond its own size: every list and text it owns, each
    // allocation with the allocator's bookkeeping. An estimate, for searches that keep many states
    // within a budget; the materials of the looks are shared with the board and not counted.
    size_t heapBytes() const;

    // Equal states describe the same board: the same objects, each with the same values.
    bool operator==(const BoardState&) const = default;

    const std::vector<Character>& characters() const { return characters_; }
    const std::vector<Piece>& pieces() const { return pieces_; }
    const std::vector<Waypoint>& waypoints() const { return waypoints_; }
    const std::vector<Handle<GameObject>>& grid() const { return grid_; }
    int32_t gridHeight() const { return gridHeight_; }
    int32_t gridWidth() const { return gridWidth_; }
    const std::vector<DeletedCube>& deletedCubes() const { return deletedCubes_; }
    const std::vector<Handle<GameObject>>& moveConflict() const { return moveConflict_; }
    const std::vector<int32_t>& cubeMovingList() const { return cubeMovingList_; }
    const std::vector<std::string>& loadedHint() const { return loadedHint_; }

  private:
    static void setVanished(CubeBase& cube, bool vanished);
    bool restore(BoardController& board, const BoardState* onBoard) const;

    // The level record the board was built from: a rebuilt board has a new one.
    std::shared_ptr<const LevelDO> level_;
    std::vector<Character> characters_;
    std::vector<Piece> pieces_;
    std::vector<Waypoint> waypoints_;
    int32_t gridHeight_ = 0;
    int32_t gridWidth_ = 0;
    std::vector<Handle<GameObject>> grid_;
    std::vector<DeletedCube> deletedCubes_;
    std::vector<Handle<GameObject>> moveConflict_;
    std::vector<int32_t> cubeMovingList_;
    std::vector<std::string> loadedHint_;
};

} // namespace quarro
