// Tests of the blow on departure, the board-side falls, the win test and the end of a level on the board.
#include "board_rules_harness.h"

#include <gtest/gtest.h>

namespace quarro::test {
namespace {

// Checks what remains on the board after a character steps off a piece, when a level counts as
// won, and how a lost or finished level treats pieces and characters. The blows are given
// directly, from a record that holds only a player id and the cell being left, so no character has
// to move. A broken piece leaves the grid at once, and the win test scans the grid, so the tests
// change cells and piece codes by hand and ask again. Pieces pushed out of the grid are outside
// that scan.
PlayerInfo leaving(int32_t row, int32_t column) {
    PlayerInfo info;
    info.playerId = 1;
    info.beforeX = row;
    info.beforeY = column;
    return info;
}

// r_blows: one row, o1 d2 td3 rb4 ra5.
class Blows : public ::testing::Test {
  protected:
    void SetUp() override { world.load("r_blows"); }
    RulesWorld world;
    RecordingRules& rules = *world.rules;
};

TEST_F(Blows, APlainPieceLeavesTheGridAndIsNotFoundWhileItFades) {
    // The pointer is taken before the blow, since the cell is empty afterwards while the object
    // lives on for its fade.
    GameObject* plain = world.piece(0, 0);
    rules.breakCube(leaving(0, 0));
    EXPECT_TRUE(rules.platformCubes.at(0, 0) == nullptr);
    EXPECT_TRUE(plain->getComponent<CubeBase>()->isDied);
    EXPECT_EQ(rules.findCubeObject(1), nullptr);
    EXPECT_FALSE(plain->markedForDestroy()) << "still on screen";
    rules.breakCube(leaving(0, 0)); // an empty departure cell takes no blow
    EXPECT_TRUE(rules.deletedCubes.empty());
}

TEST_F(Blows, TheDoublePieceNeedsTwoDepartures) {
    CubeBase& dbl = *world.cube(0, 1);
    rules.breakCube(leaving(0, 1));
    // The first blow leaves one point of health and the same piece in its cell; the second takes
    // it out.
    EXPECT_EQ(dbl.cubeInfo.health, 1);
    EXPECT_EQ(world.cube(0, 1), &dbl);
    rules.breakCube(leaving(0, 1));
    EXPECT_TRUE(dbl.isDied);
    EXPECT_TRUE(rules.platformCubes.at(0, 1) == nullptr);
    EXPECT_TRUE(rules.deletedCubes.empty()) << "only transfer destinations are remembered";
}

TEST_F(Blows, ABrokenTransferDestinationIsRemembered) {
    rules.breakCube(leaving(0, 2));
    ASSERT_EQ(rules.deletedCubes.size(), 1u);
    const DeletedCube& gap = rules.deletedCubes[0];
    EXPECT_EQ(gap.i, 0);
    EXPECT_EQ(gap.j, 2);
    EXPECT_EQ(gap.cubeId, 3);
    EXPECT_EQ(gap.cubeCode, "td");
}

TEST_F(Blows, RepeatBIsSparedWhileARecordPieceStands) {
    // The arrow belongs to the derived Cube, while the harness hands out the base type.
    Cube& record = *dynamic_cast<Cube*>(world.cube(0, 4));
    // Shown by hand, so that the blow on the other piece can be seen to hide it.
    record.rbArrow->setShown(true);
    rules.breakCube(leaving(0, 3));
    EXPECT_FALSE(world.cube(0, 3)->isDied);
    EXPECT_EQ(world.cube(0, 3)->cubeInfo.health, 1);
    EXPECT_FALSE(record.rbArrow->shown());

    // With the record piece gone, nothing spares the repeat piece any more, and the same departure
    // now breaks it.
    rules.breakCube(leaving(0, 4)); // the record piece itself breaks like any other
    rules.breakCube(leaving(0, 3));
    EXPECT_TRUE(rules.platformCubes.at(0, 3) == nullptr);
}

TEST(BlowsTutorial, RepeatBIsSparedButTheArrowIsLeftAlone) {
    // Only the scene kind differs from the test above, so the arrow staying shown is due to it.
    RulesWorld world(BoardScene::Tutorial);
    world.load("r_blows");
    Cube& record = *dynamic_cast<Cube*>(world.cube(0, 4));
    record.rbArrow->setShown(true);
    world.rules->breakCube(leaving(0, 3));
    EXPECT_FALSE(world.cube(0, 3)->isDied);
    EXPECT_TRUE(record.rbArrow->shown());
}

// r_win: one row, f1 f2 bc3(hidden) td4.
TEST(WinTest, OnlyFinishPiecesAndBrokenTransferDestinationsMayStay) {
    RulesWorld world;
    world.load("r_win");
    RecordingRules& rules = *world.rules;
    EXPECT_FALSE(rules.checkGameFinish()) << "a hidden piece keeps the level from being won";
    rules.removeObjectCube({3});
    EXPECT_FALSE(rules.checkGameFinish()) << "a standing transfer destination";
    // Called on the piece itself and not through the controller, which would have emptied the
    // cell.
    world.cube(0, 3)->breakCube(2); // broken, yet still in its cell
    EXPECT_TRUE(rules.checkGameFinish());
    world.cube(0, 3)->cubeInfo.cubeCode = "o";
    EXPECT_FALSE(rules.checkGameFinish()) << "of the broken pieces only \"td\" may stay";
}

TEST(WinTest, PiecesPushedOutOfTheGridDoNotCount) {
    RulesWorld world;
    world.load("r_win");
    RecordingRules& rules = *world.rules;
    // Leaves just the two finish pieces, so the codes changed below are all that can decide the
    // result.
    rules.removeObjectCube({3, 4});
    rules.moveBoxFromSource({1, 2}); // f1 pushes f2 out
    ASSERT_EQ(rules.moveConflict.size(), 1u);
    world.cube(0, 1)->cubeInfo.cubeCode = "o"; // f1 had moved in there
    EXPECT_FALSE(rules.checkGameFinish());
    world.cube(0, 1)->cubeInfo.cubeCode = "f";
    // The same foreign code that blocked the win inside the grid has no effect on the piece
    // outside it.
    rules.moveConflict[0]->getComponent<CubeBase>()->cubeInfo.cubeCode = "o";
    EXPECT_TRUE(rules.checkGameFinish());
}

// r_queries: twelve cells, eleven pieces; Zode (1) on piece 2 at (0, 1), Vessa (2) on piece 5 at (1, 0).
TEST(EndOfLevel, ClearingACellDropsWhoeverStandsThere) {
    RulesWorld world;
    world.load("r_queries");
    // Piece 5 lies under Vessa, so she falls and Zode does not.
    world.rules->clearCubeFromObjects(5);
    EXPECT_TRUE(world.player(1)->falling);
    EXPECT_FALSE(world.player(0)->falling);
    EXPECT_TRUE(world.rules->platformCubes.at(1, 0) == nullptr);
    world.rules->clearCubeFromObjects(99);
    EXPECT_FALSE(world.player(0)->falling);
}

TEST(EndOfLevel, SetAllPlayersFinishMarksHiddenCharactersToo) {
    RulesWorld world;
    world.load("r_events");
    ASSERT_FALSE(world.rules->playerCubes[1]->shown());
    world.rules->setAllPlayersFinish();
    EXPECT_TRUE(world.player(0)->finished);
    EXPECT_TRUE(world.player(1)->finished);
}

TEST(EndOfLevel, KillPlayerCrumblesEveryPieceAndEachCharacterPlaysItsKillAnimationOnce) {
    RulesWorld world;
    world.load("r_queries");
    world.rules->killPlayer();
    int killing = 0;
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 4; ++c)
            if (CubeBase* cube = world.cube(r, c)) killing += cube->killing ? 1 : 0;
    // The 3 by 4 grid has one empty cell, and the two hidden pieces crumble with the rest: 12 - 1
    // = 11.
    EXPECT_EQ(killing, 11);
    EXPECT_GE(world.rules->count("playOlumYukariSound"), 1);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(world.player(i)->dieAnimationPlaying);
        // Every crumbling piece could set this delay again, so the value shows that later ones do
        // not overwrite it.
        EXPECT_FLOAT_EQ(world.player(i)->hideplayerAnimationDelay, 3) << "the first piece's delay, kept";
    }
}

TEST(EndOfLevel, AFallLocksTheOthersOnlyWithTwoOrMoreCharacters) {
    RulesWorld two;
    two.load("r_queries");
    // The id is that of the character who fell, and she is the one left unlocked.
    two.rules->lockOtherPlayers(2);
    EXPECT_TRUE(two.player(0)->locked);
    EXPECT_FALSE(two.player(1)->locked);

    RulesWorld one;
    one.load("r_single");
    // Nobody has id 99, so the lone character counts as another one and stays free only because
    // there are fewer than two.
    one.rules->lockOtherPlayers(99);
    EXPECT_FALSE(one.player(0)->locked);
}

} // namespace
} // namespace quarro::test
