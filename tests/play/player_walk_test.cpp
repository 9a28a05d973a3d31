// A character's step: its timing frame by frame, the cell it names on the way, rounding, and arrival.
#include "play_harness.h"

namespace quarro::playtest {
namespace {

TEST(PlayerWalk, OneCellTakesFortyFramesAndTheCellFollowsTheRoundedPosition) {
    PlayWorld<> world("p_two_walkers");
    PlayerBase& zode = world.player(0); // row 1, column 0
    zode.pInfo.beforeX = zode.pInfo.beforeY = -7;

    world.engine.input().pressKey(Key::Down);
    world.step();
    // The request is queued and the step starts in the same frame: it turns to face down.
    ASSERT_TRUE(zode.walking);
    EXPECT_EQ(zode.object().localEuler, (Vec3{0, 180, 0}));
    EXPECT_EQ(zode.pInfo.beforeX, 1);
    EXPECT_EQ(zode.pInfo.beforeY, 0);

    std::vector<int32_t> rowByFrame;
    for (int frame = 1; frame <= 40; ++frame) {
        world.step();
        rowByFrame.push_back(zode.pInfo.x);
        if (frame < 40) {
            ASSERT_TRUE(zode.walking) << "frame " << frame;
        }
    }
    // At 1.5 cells a second the step ends in its 40th frame, snapped onto the cell.
    EXPECT_FALSE(zode.walking);
    EXPECT_EQ(zode.object().localPosition, (Vec3{0, 0.5f, -2}));
    EXPECT_EQ(zode.pInfo.x, 2);
    EXPECT_EQ(zode.pInfo.y, 0);
    // The start cell is kept until the next step starts.
    EXPECT_EQ(zode.pInfo.beforeX, 1);
    // The cell coordinates name the destination from the middle of the step on.
    EXPECT_EQ(rowByFrame[18], 1); // 0.475 of the way
    EXPECT_EQ(rowByFrame[20], 2); // 0.525 of the way
}

TEST(PlayerWalk, ArrivalBreaksThePieceLeftAndResolvesTheCellReached) {
    PlayWorld<> world("p_one_walker");
    world.markFirstFallSeen();
    GameObject* left = world.pieceObject(1, 0);
    world.engine.input().pressKey(Key::Up);
    world.step(41);
    PlayerBase& zode = world.player(0);
    EXPECT_FALSE(zode.walking);
    EXPECT_EQ(zode.pInfo.x, 0);
    EXPECT_TRUE(left->getComponent<CubeBase>()->isDied);
    EXPECT_EQ(world.pieceObject(1, 0), nullptr);
    // Walking back onto the broken piece's cell is a fall.
    world.engine.input().pressKey(Key::Down);
    world.step(41);
    EXPECT_TRUE(zode.falling);
    EXPECT_EQ(world.rules->count("showGameOverText"), 1);
}

TEST(PlayerWalk, RoundingSendsExactHalvesToTheEvenNeighbour) {
    struct Case {
        Vec3 position;
        int32_t row, column;
    };
    const Case cases[] = {
        {{2.5f, 0.5f, -3.5f}, 4, 2}, {{3.5f, 0.5f, -2.5f}, 2, 4}, {{-2.5f, 0.5f, 0.5f}, 0, -2},
        {{1.4f, 0.5f, -1.6f}, 2, 1},  {{0.5f, 0.5f, -0.5f}, 0, 0},
    };
    PlayWorld<> world("p_one_walker");
    PlayerBase& zode = world.player(0);
    for (const Case& c : cases) {
        zode.object().localPosition = c.position;
        zode.setExactPosition();
        EXPECT_EQ(zode.pInfo.x, c.row) << c.position.x << ", " << c.position.z;
        EXPECT_EQ(zode.pInfo.y, c.column) << c.position.x << ", " << c.position.z;
        EXPECT_EQ(PlayerBase::roundIt(c.position),
                  (Vec3{static_cast<float>(c.column), 0.5f, static_cast<float>(-c.row)}));
    }
}

TEST(PlayerWalk, InjectedStepsAreWalkedWithoutTestsOrReports) {
    PlayWorld<> world("p_two_walkers");
    PlayerBase& zode = world.player(0);
    // Right would be refused by a request: Vessa stands there. Injected, it is walked, then the next.
    zode.addMoveQueue({directions::right}, false);
    zode.addMoveQueue({directions::up}, true);
    world.step();
    ASSERT_TRUE(zode.walking);
    EXPECT_EQ(zode.object().localEuler.y, 0); // up first: it went in front
    world.step(40);
    EXPECT_EQ(zode.pInfo.x, 0);
    world.step(41);
    EXPECT_EQ(zode.pInfo.x, 0);
    EXPECT_EQ(zode.pInfo.y, 1);
    EXPECT_TRUE(world.rules->moves.empty());
}

TEST(PlayerWalk, LockedOrFinishedCharacterDropsItsQueueBetweenSteps) {
    for (bool finished : {false, true}) {
        PlayWorld<> world("p_one_walker");
        PlayerBase& zode = world.player(0);
        zode.addMoveQueue({directions::right, directions::right}, false);
        (finished ? zode.finished : zode.locked) = true;
        world.step();
        EXPECT_FALSE(zode.walking) << (finished ? "finished" : "locked");
        EXPECT_TRUE(zode.moveQueue.empty());
    }
}

TEST(PlayerWalk, RecordedMovesAreReplayedBehindTheQueue) {
    PlayWorld<> world("p_one_walker");
    world.markFirstFallSeen(); // the mirrored step below leads off the board
    Player& zode = world.gamePlayer(0);
    zode.addMoveQueue({directions::up}, false);
    zode.startRecordPlayerMove();
    EXPECT_EQ(zode.recordRouteList, std::vector<Vec3>{directions::up});
    zode.moveQueue.clear();
    zode.mirror = true;
    zode.movePlayer(directions::right); // walked: left
    EXPECT_EQ(zode.recordRouteList, (std::vector<Vec3>{directions::up, directions::left}));
    zode.stopAndReplayPlayerMove();
    EXPECT_FALSE(zode.recordPlayerMove);
    EXPECT_EQ(zode.moveQueue, (std::vector<Vec3>{directions::left, directions::up, directions::left}));
}

TEST(PlayerWalk, TransferPutsTheCharacterOnTheDestinationWithoutAnArrival) {
    PlayWorld<> world("p_one_walker");
    PlayerBase& zode = world.player(0);
    zode.moveToTransferDestination({3, 0.5f, -1});
    EXPECT_EQ(zode.object().localPosition, (Vec3{3, 0.5f, -1}));
    EXPECT_EQ(zode.pInfo.beforeX, 1);
    EXPECT_EQ(zode.pInfo.beforeY, 0);
    EXPECT_EQ(zode.pInfo.x, 1);
    EXPECT_EQ(zode.pInfo.y, 3);
    EXPECT_NE(world.pieceObject(1, 0), nullptr); // no blow
}

} // namespace
} // namespace quarro::playtest
