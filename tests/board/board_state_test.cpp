// The board state as a value: a step taken back leaves every character and piece as it was before.
#include "board/board_state.h"
#include "play/joystick.h"

#include "../play/play_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace quarro::playtest {
namespace {

// Plays moves on fixture levels, captures the board as a BoardState around them, restores the
// earlier value and compares. StateWorld drives the moves and waits for the board to settle,
// because a capture taken in mid-move could not be compared reliably. The parameterised test does
// this before every letter of a path, also playing the move again after the restore, while the
// tests at the end pin down single cases such as a broken piece or a rebuilt board. Letters in a
// path stand for directions, and any letter other than L, R or U counts as down.
Direction letterDirection(char letter) {
    switch (letter) {
    case 'L': return Direction::LEFT;
    case 'R': return Direction::RIGHT;
    case 'U': return Direction::UP;
    default: return Direction::DOWN;
    }
}

// A board that keeps its vanished pieces, so that any earlier state can be restored.
struct StateWorld : PlayWorld<> {
    explicit StateWorld(const std::string& fixture) : PlayWorld<>(fixture) {
        markFirstFallSeen();
        // Set before any move is played, so no piece can vanish without being kept.
        rules->keepsVanishedPieces = true;
    }

    // True when no piece is moving and no active character is walking, has moves queued or is
    // being carried by a piece. A board without characters counts as at rest once its pieces are
    // still.
    bool atRest() {
        if (!rules->cubeMovingList.empty()) return false;
        for (const auto& character : rules->playerCubes) {
            const PlayerBase* p = character ? character->getComponent<PlayerBase>() : nullptr;
            // Characters that are gone or inactive are passed over; moves left in the queue of a
            // hidden one would otherwise keep the board from ever counting as at rest.
            if (!p || !character->activeInHierarchy()) continue;
            if (p->walking || !p->moveQueue.empty() || p->playerMovingOnCube) return false;
        }
        return true;
    }
    // One move to every character, then on until the board is at rest and the broken pieces have faded.
    void move(char letter) {
        joystickPress(*rules, letterDirection(letter));
        // One step before the first question, so the press can take effect; asked straight away,
        // the board could still look at rest from before the move.
        step();
        stepUntil([&] { return atRest(); }, 1200);
        // atRest looks at movement only and knows nothing of fading, hence the fixed extra run.
        step(90);
    }
};

// Compares field by field so that a failure names the field, then compares whole values to catch
// fields not listed here. A failed ASSERT leaves only this helper, and the calling test goes on.
void expectSameBoard(const BoardState& expected, const BoardState& actual, const std::string& where) {
    // The sizes must match before the loop, which uses one index for both lists.
    ASSERT_EQ(expected.characters().size(), actual.characters().size()) << where;
    for (size_t i = 0; i < expected.characters().size(); ++i) {
        const auto& e = expected.characters()[i];
        const auto& a = actual.characters()[i];
        EXPECT_EQ(e.pInfo, a.pInfo) << where << " character " << i;
        EXPECT_EQ(e.localPosition, a.localPosition) << where << " character " << i;
        EXPECT_EQ(e.shown, a.shown) << where << " character " << i;
        EXPECT_EQ(e.locked, a.locked) << where << " character " << i;
        EXPECT_EQ(e.finished, a.finished) << where << " character " << i;
        EXPECT_EQ(e.mirror, a.mirror) << where << " character " << i;
        EXPECT_EQ(e.falling, a.falling) << where << " character " << i;
        EXPECT_EQ(e.recordPlayerMove, a.recordPlayerMove) << where << " character " << i;
        EXPECT_EQ(e.recordRouteList, a.recordRouteList) << where << " character " << i;
        EXPECT_EQ(e.moveCounter, a.moveCounter) << where << " character " << i;
        EXPECT_EQ(e, a) << where << " character " << i << ": another field differs";
    }
    ASSERT_EQ(expected.pieces().size(), actual.pieces().size()) << where;
    for (size_t i = 0; i < expected.pieces().size(); ++i) {
        const auto& e = expected.pieces()[i];
        const auto& a = actual.pieces()[i];
        // Pieces are named by their id in messages, characters by their place in the list.
        const std::string piece = where + " piece " + std::to_string(e.cubeId);
        EXPECT_EQ(e.shown, a.shown) << piece;
        EXPECT_EQ(e.health, a.health) << piece;
        EXPECT_EQ(e.isDied, a.isDied) << piece;
        EXPECT_EQ(e.vanished, a.vanished) << piece;
        EXPECT_EQ(e.localPosition, a.localPosition) << piece;
        EXPECT_EQ(e.looks, a.looks) << piece;
        EXPECT_EQ(e, a) << piece << ": another field differs";
    }
    EXPECT_EQ(expected.grid(), actual.grid()) << where;
    EXPECT_EQ(expected.deletedCubes(), actual.deletedCubes()) << where;
    EXPECT_EQ(expected.moveConflict(), actual.moveConflict()) << where;
    EXPECT_EQ(expected.cubeMovingList(), actual.cubeMovingList()) << where;
    EXPECT_EQ(expected.loadedHint(), actual.loadedHint()) << where;
    // Last of all the states' own equality, which covers whatever the checks above do not single
    // out.
    EXPECT_TRUE(expected == actual) << where;
}

// The name becomes part of the test's name and each letter of moves is one move: "RD" is right,
// then down.
struct RoundTrip {
    const char* name;
    const char* fixture;
    const char* moves;
};

class BoardStateRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Before every move of the path: the step taken back gives the board as it was, and the same move
// played again from there gives the same board as the first time.
TEST_P(BoardStateRoundTrip, EveryStepTakenBackAndPlayedAgain) {
    const RoundTrip& c = GetParam();
    StateWorld world(c.fixture);
    // Each pass ends with the move played again, so the next letter starts from where the path has
    // really got to.
    for (const char* m = c.moves; *m; ++m) {
        const std::string where = std::string(c.name) + " move " + std::to_string(m - c.moves + 1);
        const BoardState before = BoardState::capture(*world.rules);
        world.move(*m);
        const BoardState after = BoardState::capture(*world.rules);
        // Guards the checks below: if a move changed nothing, restoring would look correct without
        // doing anything.
        ASSERT_FALSE(before == after) << where << ": the move changed nothing";

        ASSERT_TRUE(before.restore(*world.rules)) << where;
        expectSameBoard(before, BoardState::capture(*world.rules), where + " taken back");
        // Something left over from the undone move, such as a queued step, may show only once a
        // frame runs, so the comparison is repeated after one.
        world.step();
        expectSameBoard(before, BoardState::capture(*world.rules), where + " a frame after");

        // Playing the same move again can expose state that steers play but is not part of the
        // captured value.
        world.move(*m);
        expectSameBoard(after, BoardState::capture(*world.rules), where + " played again");
    }
}

// The lambda at the end names each case after its RoundTrip. GoogleTest wants such names unique
// and made of letters, digits and underscores, which is why they are written like create_player.
INSTANTIATE_TEST_SUITE_P(
    EventsRidesRecordsAndLooks, BoardStateRoundTrip,
    ::testing::Values(RoundTrip{"reveal", "s_reveal", "RRR"}, RoundTrip{"create_player", "s_create_player", "RR"},
                      RoundTrip{"remove", "s_remove", "R"}, RoundTrip{"transport", "s_transport", "RD"},
                      RoundTrip{"transport_broken", "s_transport_broken", "RR"},
                      RoundTrip{"ice_slide_routes", "s_ice_slide", "RR"}, RoundTrip{"ride", "s_lock_ride", "RRRRD"},
                      RoundTrip{"travel_trade", "s_trade", "RDRLD"}, RoundTrip{"record_replay", "s_record", "RRRR"},
                      RoundTrip{"repeat_ab", "s_repeat_ab", "RRL"}, RoundTrip{"double", "s_double", "RRLD"},
                      RoundTrip{"hidden_piece", "s_hidden_left", "RR"}, RoundTrip{"mirror", "s_mirror", "RLLRR"}),
    [](const auto& param) { return std::string(param.param.name); });

// A board taken in the middle of a step (pieces travelling with their riders, a character between two
// cells) and put back plays on as it did the first time, however often: the state holds values of its
// own, so playing on from it changes neither it nor the board a later restore gives.
struct MidStep {
    const char* name;
    const char* fixture;
    const char* before;
    char move;
    int frames;
};

class BoardStateMidStep : public ::testing::TestWithParam<MidStep> {};

TEST_P(BoardStateMidStep, PutBackTwiceItPlaysOnAlike) {
    const MidStep& c = GetParam();
    StateWorld world(c.fixture);
    for (const char* m = c.before; *m; ++m)
        world.move(*m);
    joystickPress(*world.rules, letterDirection(c.move));
    world.step(c.frames);
    const BoardState taken = BoardState::capture(*world.rules);
    ASSERT_FALSE(world.atRest()) << c.name << ": the board should be taken while it moves";
    const BoardState copy = taken;
    world.step(1200);
    const BoardState first = BoardState::capture(*world.rules);
    EXPECT_TRUE(taken == copy) << c.name << ": playing on changed the state taken";
    for (int round = 1; round <= 2; ++round) {
        const std::string where = std::string(c.name) + " restore " + std::to_string(round);
        ASSERT_TRUE(taken.restore(*world.rules)) << where;
        expectSameBoard(copy, BoardState::capture(*world.rules), where + " taken back");
        world.step(1200);
        expectSameBoard(first, BoardState::capture(*world.rules), where + " played on");
    }
}

INSTANTIATE_TEST_SUITE_P(
    RidesJourneysAndWalks, BoardStateMidStep,
    ::testing::Values(MidStep{"ride", "s_lock_ride", "RRR", 'R', 30}, MidStep{"trade", "s_trade", "RD", 'R', 20},
                      MidStep{"transport", "s_transport", "R", 'D', 20}, MidStep{"walk", "s_plain", "", 'R', 10}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(BoardState, ABrokenPieceComesBackWholeAndInItsCell) {
    StateWorld world("s_double");
    const BoardState start = BoardState::capture(*world.rules);
    // Taken before the piece breaks, so the test can tell the same object coming back from a new
    // one built in its place.
    Handle<GameObject> first = world.pieceObject(0, 0);
    world.move('R');
    // The cell is emptied although the object lives on, so restoring has to put the piece back
    // into the grid as well as show it.
    ASSERT_FALSE(world.rules->platformCubes.at(0, 0));
    ASSERT_TRUE(first) << "kept under the board root";
    EXPECT_FALSE(first->shown());
    ASSERT_TRUE(start.restore(*world.rules));
    EXPECT_EQ(world.pieceObject(0, 0), first.get());
    EXPECT_TRUE(first->shown());
    const CubeBase& cube = *first->getComponent<CubeBase>();
    EXPECT_FALSE(cube.isDied);
    // Fading changes the material, so full opacity and the opaque shader must both return with the
    // piece.
    EXPECT_EQ(cube.cubeMaterialRenderer->color.a, 1.0f);
    EXPECT_EQ(cube.cubeMaterialRenderer->shader, Material::Shader::Opaque);
    EXPECT_EQ(first->localPosition, (Vec3{0, 0, 0}));
    // The piece takes its blow again like any other.
    world.move('R');
    EXPECT_FALSE(world.rules->platformCubes.at(0, 0));
}

TEST(BoardState, TheDoublePieceGetsItsFirstLookAndHealthBack) {
    StateWorld world("s_double");
    world.move('R');
    const BoardState onDouble = BoardState::capture(*world.rules);
    CubeBase& dbl = world.piece(0, 1);
    // Remembered while the piece still has health 2, to be compared by pointer after the restore.
    const auto firstLook = dbl.bodyRenderer->material;
    world.move('R');
    // Leaving the piece costs one point: 2 becomes 1.
    EXPECT_EQ(dbl.cubeInfo.health, 1);
    // Another move puts two moves between the capture and the restore, so the state need not be
    // the latest one.
    world.move('L');
    ASSERT_TRUE(onDouble.restore(*world.rules));
    EXPECT_EQ(dbl.cubeInfo.health, 2);
    EXPECT_EQ(dbl.bodyRenderer->material, firstLook);
    // The cube keeps its own pointer to the material besides the renderer's, and both have to
    // return to the first one.
    EXPECT_EQ(dbl.cubeMaterialRenderer, firstLook);
}

TEST(BoardState, ARebuiltBoardIsNotRestoredIntoAndNothingChanges) {
    StateWorld world("s_plain");
    const BoardState start = BoardState::capture(*world.rules);
    // The rebuild replaces the objects the state was captured from, so it has nothing left to
    // write into.
    world.rules->loadLevel(1);
    // A build leaves the board held; it is released so that the next move can be played.
    world.rules->unlockPlayerForIntroAnimation();
    world.step();
    world.move('R');
    const BoardState now = BoardState::capture(*world.rules);
    EXPECT_FALSE(start.restorableInto(*world.rules));
    EXPECT_FALSE(start.restore(*world.rules));
    // A refusal must come before anything is written. Comparing with the state captured just
    // before shows that no part of the old board was applied.
    EXPECT_TRUE(now == BoardState::capture(*world.rules));
}

} // namespace
} // namespace quarro::playtest
