// The key of a board: what decides its future, written as a compact byte string.
#include "rules/solver_key.h"

#include "rules/solver.h"

namespace quarro {
namespace board_key {

void writeCharacter(KeyWriter& k, const BoardState& state, const BoardState::Character& c) {
    k.number(c.pInfo.playerId);
    k.position(c.localPosition);
    k.number(c.pInfo.x);
    k.number(c.pInfo.y);
    // The cell left (`beforeX`, `beforeY`) is set afresh from the position when a step starts and
    // read only when it ends, so at rest it decides nothing.
    KeyWriter::Flags f;
    f << c.shown << c.falling << c.locked << c.finished << c.mirror << c.walking << c.recordPlayerMove
      << c.playerMovingOnCube << c.cubeMoving << c.playerFadeOut << c.hidePlayerAnim << c.dieAnimationPlaying
      << c.fallingFromKillTriggered;
    k.flags(f);
    k.positions(c.moveQueue);
    k.positions(c.temporaryMoveQueue);
    k.positions(c.recordRouteList);
    k.waypoints(state, c.rideWaypoints);
    k.waypoint(state, c.rideCurrent);
}

void writePiece(KeyWriter& k, const BoardState& state, const BoardState::Piece& p) {
    k.number(p.cubeId);
    k.number(p.health);
    k.position(p.localPosition);
    KeyWriter::Flags f;
    f << p.shown << p.visible << p.falling << p.isDied << p.killing << p.moving << p.cubeSourceMoved
      << p.recordArrowShown.has_value() << p.recordArrowShown.value_or(false);
    k.flags(f);
    k.waypoints(state, p.travelWaypoints);
    k.waypoint(state, p.travelCurrent);
}

// Everything but the pieces' own values: the grid, the broken transfer destinations, the pushed
// pieces and the travelling ones.
void writeBoard(KeyWriter& k, const BoardState& state, const KeyObjects& objects) {
    k.number(state.gridHeight());
    k.number(state.gridWidth());
    for (const Handle<GameObject>& cell : state.grid())
        k.number(objects.of(cell.get()));
    k.count(state.deletedCubes().size());
    for (const DeletedCube& d : state.deletedCubes()) {
        k.number(d.i);
        k.number(d.j);
        k.number(d.cubeId);
    }
    k.count(state.moveConflict().size());
    for (const Handle<GameObject>& pushed : state.moveConflict())
        k.number(objects.of(pushed.get()));
    k.count(state.cubeMovingList().size());
    for (int32_t id : state.cubeMovingList())
        k.number(id);
}

} // namespace board_key

std::string stateKey(const BoardState& state) {
    using namespace board_key;
    std::string out;
    KeyWriter k(out);
    KeyObjects objects;
    objects.index(state);
    k.count(state.characters().size());
    for (const BoardState::Character& c : state.characters())
        writeCharacter(k, state, c);
    k.count(state.pieces().size());
    for (const BoardState::Piece& p : state.pieces())
        writePiece(k, state, p);
    writeBoard(k, state, objects);
    return out;
}

} // namespace quarro
