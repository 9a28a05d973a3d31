// Tests of the piece events called directly: reveals, removals, transports, routes, journeys of pieces, the
// grid kept in step with them, and the count of pieces in motion.
#include "board_rules_harness.h"

#include <gtest/gtest.h>

namespace quarro::test {
namespace {

// r_events: row 0: o1[CREATE_BOX 2 3] o2 bc3(hidden) o4[REMOVE 8 11];
// row 1: t5[TRANSPORT 12] t6[TRANSPORT 9] o7[CREATE_PLAYER] o8;
// row 2: td9 o10 bc11(hidden) td12[CREATE_BOX 3]. Zode (1) on o1, Vessa (2, hidden) on o8.
class Events : public ::testing::Test {
  protected:
    void SetUp() override { world.load("r_events"); }
    RulesWorld world;
    // Bound to the controller that world creates in its constructor, so world must be declared
    // first. Loading a level keeps the same controller, and the reference stays good.
    RecordingRules& rules = *world.rules;
};

TEST_F(Events, CreateBoxRevealsOnlyTheHiddenTargetsWithOneBirthEach) {
    // Lands on o1, whose event names 2, which already stands, and 3, which is hidden.
    world.arrive(0, 0, 0, 0, -1); // arriving from off the board: nothing behind takes a blow
    EXPECT_TRUE(world.piece(0, 2)->shown());
    EXPECT_TRUE(world.cube(0, 2)->bornParticle->isPlaying());
    EXPECT_FALSE(world.cube(0, 1)->bornParticle->isPlaying()) << "already shown: left alone";
    EXPECT_FALSE(world.piece(2, 2)->shown()) << "not a target";
}

TEST_F(Events, RemoveBreaksItsTargetsHiddenOrNotAndTheCharacterOnThemFalls) {
    rules.playerCubes[1]->setShown(true);
    // Lands on o4, whose event names 8 at (1, 3) and the hidden 11 at (2, 2).
    world.arrive(0, 0, 3, 0, 0);
    for (auto [r, c] : {std::pair{1, 3}, {2, 2}})
        EXPECT_TRUE(rules.platformCubes.at(r, c) == nullptr) << r << "," << c;
    EXPECT_TRUE(world.player(1)->falling) << "Vessa stood on o8";
    EXPECT_FALSE(world.player(0)->falling);
}

TEST_F(Events, RemoveMissesACharacterThatIsOnlyPassingOverTheCell) {
    // The record already names o8's cell as Vessa's place, while her position below is still
    // between columns 2 and 3. She does not fall, so the removal goes by where she is and not by
    // her record.
    world.standOn(1, 1, 3, 1, 2);
    rules.playerCubes[1]->localPosition = {2.6f, 0.5f, -1}; // on its way from o7 to o8
    rules.removeObjectCube({8});
    EXPECT_FALSE(world.player(1)->falling);
    EXPECT_TRUE(rules.platformCubes.at(1, 3) == nullptr);
}

TEST_F(Events, TransportToAStandingDestinationResolvesItThereFirst) {
    PlayerBase& zode = *world.player(0);
    // Lands on t5, which sends Zode to td12 at (2, 3), hence the position (3, 0.5, -2): the column
    // gives x and the negated row gives z. The arrival there is resolved in turn, and td12's own
    // event reveals piece 3.
    world.arrive(0, 1, 0, 0, 0);
    EXPECT_EQ(zode.object().localPosition, (Vec3{3, 0.5f, -2}));
    EXPECT_EQ(zode.pInfo.x, 2);
    EXPECT_EQ(zode.pInfo.y, 3);
    // The cell of the transport piece becomes the departure cell, as if the character had stepped
    // from there.
    EXPECT_EQ(zode.pInfo.beforeX, 1);
    EXPECT_EQ(zode.pInfo.beforeY, 0);
    EXPECT_TRUE(rules.platformCubes.at(1, 0) == nullptr) << "the transport piece broke behind the character";
    EXPECT_TRUE(world.piece(0, 2)->shown()) << "the destination's own event fired";
    EXPECT_TRUE(world.cube(2, 3)->transportExitParticle->isPlaying());
    EXPECT_FALSE(zode.falling);
}

TEST_F(Events, TransportToADestinationThatBrokeDropsTheCharacterOnceOnly) {
    // Only the departure cell is filled in: the blow falls on the piece at (2, 0), wherever the
    // characters are.
    PlayerInfo offTd9;
    offTd9.beforeX = 2;
    offTd9.beforeY = 0;
    rules.breakCube(offTd9); // td9 walked off
    // The grid cell is empty now, so this record is what still tells a later transport where td9
    // stood.
    ASSERT_EQ(rules.deletedCubes.size(), 1u);
    EXPECT_EQ(rules.deletedCubes[0].i, 2);
    EXPECT_EQ(rules.deletedCubes[0].j, 0);
    EXPECT_EQ(rules.deletedCubes[0].cubeId, 9);
    EXPECT_EQ(rules.deletedCubes[0].cubeCode, "td");

    PlayerBase& zode = *world.player(0);
    zode.moveQueue = {{1, 0, 0}};
    // Lands on t6, which sends to 9. Zode is put where td9 used to be and falls there.
    world.arrive(0, 1, 1, 0, 0);
    EXPECT_EQ(zode.object().localPosition, (Vec3{0, 0.5f, -2}));
    EXPECT_TRUE(zode.falling);
    EXPECT_TRUE(zode.moveQueue.empty()) << "its queued steps were dropped";
    EXPECT_TRUE(rules.deletedCubes.empty());
    EXPECT_TRUE(rules.platformCubes.at(1, 1) == nullptr);

    GameObject& vessa = *rules.playerCubes[1];
    const Vec3 before = vessa.localPosition;
    // The record was used up by the first transport, so a second one to 9 finds neither piece nor
    // record and leaves Vessa where she is.
    rules.moveTransferDestionation(9, vessa);
    EXPECT_EQ(vessa.localPosition, before);
    EXPECT_FALSE(world.player(1)->falling);
}

TEST_F(Events, TransportToAHiddenDestinationIsAFall) {
    rules.moveTransferDestionation(11, *rules.playerCubes[0]);
    // The character is still carried to the hidden piece's cell (2, 2) before it falls.
    EXPECT_EQ(rules.playerCubes[0]->localPosition, (Vec3{2, 0.5f, -2}));
    EXPECT_TRUE(world.player(0)->falling);
    EXPECT_TRUE(rules.platformCubes.at(0, 0) == nullptr) << "the piece left takes its blow";
}

TEST_F(Events, CreatePlayerShowsEveryCharacter) {
    ASSERT_FALSE(rules.playerCubes[1]->shown());
    world.arrive(0, 1, 2, 0, 0);
    EXPECT_TRUE(rules.playerCubes[1]->shown());
}

TEST_F(Events, MovePlayerAutoSkipsUnknownNamesAndGoesInFront) {
    PlayerBase& zode = *world.player(0);
    zode.moveQueue = {{1, 0, 0}};
    rules.movePlayerAuto({"LEFT", "X", "up", "UP", "DOWN", "RIGHT"}, *rules.playerCubes[0]);
    // "X" and the lower-case "up" are dropped, so six names give four steps. The fifth entry is
    // the step that was queued before.
    const std::vector<Vec3> expected{{-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {1, 0, 0}};
    EXPECT_EQ(zode.moveQueue, expected);
}

TEST_F(Events, MoveCubeSkipsWaypointsMissingFromTheLevelAndTakesTheRider) {
    world.standOn(0, 2, 1, 0, 0); // Zode on o10
    // 99 is skipped, 5 at once becomes the current destination and 6 is left waiting in the list.
    rules.moveCube(10, {5, 99, 6});
    CubeBase& traveller = *world.cube(2, 1);
    ASSERT_TRUE(traveller.moving);
    ASSERT_TRUE(traveller.currentDestination);
    EXPECT_EQ(traveller.currentDestination->cubeId, 5);
    EXPECT_EQ(traveller.currentDestination->position, (Vec3{0, 0, -1}));
    ASSERT_EQ(traveller.destinationList.size(), 1u);
    EXPECT_EQ(traveller.destinationList[0]->cubeId, 6);
    EXPECT_EQ(rules.cubeMovingList, std::vector<int32_t>{10});
    PlayerBase& zode = *world.player(0);
    // All characters are held while a piece travels, but only the one standing on it gets the
    // piece's destination.
    EXPECT_TRUE(zode.cubeMoving);
    EXPECT_TRUE(world.player(1)->cubeMoving) << "hidden characters are held too";
    EXPECT_TRUE(zode.playerMovingOnCube);
    EXPECT_EQ(zode.cubeMoveCurrentDestination, traveller.currentDestination) << "one waypoint record, shared";
}

TEST_F(Events, MoveCubeDoesNothingWithoutThePieceOrAnyKnownWaypoint) {
    // The three calls each lack something else: a known waypoint, the piece itself, and any
    // waypoint at all.
    rules.moveCube(10, {98, 99});
    rules.moveCube(77, {5});
    rules.moveCube(3, {}); // hidden pieces do travel, but not without waypoints
    EXPECT_FALSE(world.cube(2, 1)->moving);
    EXPECT_TRUE(rules.cubeMovingList.empty());
}

TEST_F(Events, TwoPiecesTradingPlacesPassThroughTheConflictList) {
    GameObject* two = world.piece(0, 1);
    GameObject* four = world.piece(0, 3);
    // Sends piece 2 to the cell that the level file gives to 4. Piece 4 still stands there, so it
    // is set aside, and the cell piece 2 left stays empty.
    rules.moveBoxFromSource({2, 4});
    EXPECT_EQ(world.piece(0, 3), two);
    EXPECT_EQ(world.piece(0, 1), nullptr);
    ASSERT_EQ(rules.moveConflict.size(), 1u);
    EXPECT_EQ(rules.moveConflict[0].get(), four);
    EXPECT_EQ(rules.findCubeObject(4), nullptr) << "pushed out of the grid";

    // Piece 4 is no longer in the grid and is taken from the conflict list. Its target is the
    // place of 2 in the level file, (0, 1), although piece 2 itself now stands at (0, 3).
    rules.moveBoxFromSource({4, 2});
    EXPECT_EQ(world.piece(0, 1), four);
    EXPECT_TRUE(rules.moveConflict.empty());

    rules.moveBoxFromSource({2, 4});  // already in that cell
    rules.moveBoxFromSource({55, 2}); // neither in the grid nor pushed out
    EXPECT_EQ(world.piece(0, 1), four);
    EXPECT_EQ(world.piece(0, 3), two);
    EXPECT_TRUE(rules.moveConflict.empty());
}

TEST_F(Events, APushedOutPieceComingBackPushesOutTheOneInItsWay) {
    GameObject* two = world.piece(0, 1);
    GameObject* four = world.piece(0, 3);
    GameObject* eight = world.piece(1, 3);
    rules.moveBoxFromSource({2, 4}); // four out
    // One call both takes a piece out of the conflict list and adds another, so the list still
    // holds one entry afterwards.
    rules.moveBoxFromSource({4, 8}); // four back in, eight out
    EXPECT_EQ(world.piece(1, 3), four);
    ASSERT_EQ(rules.moveConflict.size(), 1u);
    EXPECT_EQ(rules.moveConflict[0].get(), eight);
    EXPECT_EQ(world.piece(0, 3), two);
}

TEST_F(Events, CharactersAreHeldUntilEveryTravellingPieceHasStopped) {
    rules.addCubeMoving(10);
    rules.addCubeMoving(12);
    rules.removeCubeMoving(10);
    EXPECT_TRUE(world.player(0)->cubeMoving);
    // An id that is not in the list changes nothing: 12 is still travelling, so the hold stays.
    rules.removeCubeMoving(99);
    EXPECT_TRUE(world.player(0)->cubeMoving);
    rules.removeCubeMoving(12);
    EXPECT_FALSE(world.player(0)->cubeMoving);
    EXPECT_FALSE(world.player(1)->cubeMoving);

    // The hold is set by hand with no piece travelling, to show that the release depends on the
    // list being empty and not on the id being found.
    world.player(0)->cubeMoving = true;
    rules.removeCubeMoving(99); // an empty list still releases
    EXPECT_FALSE(world.player(0)->cubeMoving);
}

TEST_F(Events, LevelFilePositionsComeFromTheFileNotTheGrid) {
    EXPECT_EQ(rules.findCubeIndexFromSource(11), (CellIndex{2, 2}));
    EXPECT_EQ(rules.findCubePositionFromSource(11), (Vec3{2, 0, -2}));
    // Takes the piece off the board, yet the answer below stays the same because the level record
    // is left untouched.
    rules.clearCubeFromObjects(11);
    EXPECT_EQ(rules.findCubePositionFromSource(11), (Vec3{2, 0, -2}));
    EXPECT_EQ(rules.findCubeIndexFromSource(99), std::nullopt);
    EXPECT_EQ(rules.findCubePositionFromSource(99), noPosition);
}

} // namespace
} // namespace quarro::test
