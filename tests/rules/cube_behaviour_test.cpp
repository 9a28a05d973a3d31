// The piece behaviour: blows, fades, the journey and its reports, effects, crumbling and the hint flash.
#include "../play/play_harness.h"

#include <cmath>

namespace quarro::playtest {
namespace {

// Row 0 of the fixture: 1 "o", 2 "d", 3 "l", 4 "o"; row 1: 5 "o" (Zode), 6 "o", 7 "o", 8 "f".

TEST(CubeBlows, WeakerBlowsOnlyLowerHealth) {
    struct Case {
        int32_t column;
        std::vector<int32_t> blows;
        int32_t health;
        bool broken;
    };
    // A double piece starts with health 2, so 2 - 1 = 1 keeps it whole and two single blows or one
    // double blow bring it to 0. A plain piece hit with 2 also ends at 0, not at -1.
    const Case cases[] = {
        {1, {1}, 1, false}, // a double piece survives one blow
        {1, {1, 1}, 0, true},
        {1, {2}, 0, true},
        {0, {1}, 0, true},
        {0, {2}, 0, true},
    };
    for (const Case& c : cases) {
        PlayWorld<> world("p_one_walker");
        CubeBase& piece = world.piece(0, c.column);
        for (int32_t blow : c.blows) piece.breakCube(blow);
        EXPECT_EQ(piece.cubeInfo.health, c.health) << c.column << " x" << c.blows.size();
        EXPECT_EQ(piece.isDied, c.broken);
        EXPECT_EQ(piece.falling, c.broken);
        // Breaking switches the material to the transparent shader, which the fade needs for its
        // falling alpha to be seen; a surviving piece must keep its own.
        EXPECT_EQ(piece.cubeMaterialRenderer->shader == Material::Shader::TransparentDiffuse, c.broken);
    }
}

TEST(CubeBlows, ABrokenLockStopsItsEffect) {
    PlayWorld<> world("p_one_walker");
    CubeBase& lock = world.piece(0, 2);
    // Started directly, without a character on the lock, so the effect has to be ended by the
    // break itself.
    lock.playLockAnimation();
    ASSERT_TRUE(lock.playerLockParticle->object().shown());
    EXPECT_TRUE(lock.playerLockParticle->isPlaying());
    lock.breakCube(1);
    EXPECT_FALSE(lock.playerLockParticle->object().shown());
    EXPECT_FALSE(lock.playerLockParticle->isPlaying());
}

TEST(CubeFade, ABrokenPieceSinksAndFadesForASecondThenIsGone) {
    PlayWorld<> world("p_one_walker");
    // A Handle is used because the object is destroyed at the end of the fade: the handle then
    // tests false, whereas the piece reference must not be used any more.
    Handle<GameObject> object = world.pieceObject(0, 0);
    CubeBase& piece = world.piece(0, 0);
    piece.breakCube(1);
    // At 60 frames a second, 30 frames are half of the one-second fade, hence an alpha of 0.5.
    // After 55 frames the object must still exist, and after 65 it must be gone.
    world.step(30);
    ASSERT_TRUE(object);
    EXPECT_LT(object->worldPosition().y, 0);
    EXPECT_NEAR(piece.cubeMaterialRenderer->color.a, 0.5f, 0.02f);
    // Only the alpha changes.
    EXPECT_EQ(piece.cubeMaterialRenderer->color.withAlpha(1), (Color{1, 1, 1, 1}));
    world.step(25);
    EXPECT_TRUE(object);
    world.step(10);
    EXPECT_FALSE(object);
}

TEST(CubeFade, AHiddenBoardFadesWhereItStands) {
    PlayWorld<> world("p_one_walker");
    Handle<GameObject> object = world.pieceObject(0, 3);
    world.piece(0, 3).hideCude();
    world.step(30);
    ASSERT_TRUE(object);
    // Unlike a broken piece, a hidden one keeps its exact position while it fades.
    EXPECT_EQ(object->localPosition, (Vec3{3, 0, 0}));
    world.step(35);
    EXPECT_FALSE(object);
}

// Builds a route from piece ids, taking their positions from the rules. The entries are shared
// pointers, so a test that keeps the list sees what the piece later writes into its waypoints.
CubeSourceList waypoints(const BoardRules& rules, std::initializer_list<int32_t> ids) {
    CubeSourceList list;
    for (int32_t id : ids) list.push_back(std::make_shared<CubeSource>(id, rules.findCubePositionFromSource(id)));
    return list;
}

TEST(CubeJourney, TheNextWaypointIsReportedInTheFrameTheOneBeforeIsReached) {
    PlayWorld<> world("p_one_walker");
    GameObject* traveller = world.pieceObject(0, 0);
    CubeBase& piece = world.piece(0, 0);
    // The start is reported at once, before a frame has run: the character is marked as held and
    // the traveller's id is entered in cubeMovingList.
    piece.startMoving(waypoints(*world.rules, {2, 3}));
    EXPECT_TRUE(world.player(0).cubeMoving);
    EXPECT_EQ(world.rules->cubeMovingList, std::vector<int32_t>{1});

    bool firstReported = false;
    int switchFrame = -1;
    // The frame limit keeps a piece that never stops from hanging the run; the check on moving
    // after the loop then fails.
    for (int frame = 0; frame < 600 && piece.moving; ++frame) {
        // Read before the step, so that the later check can prove the third cell changed hands in
        // this very frame.
        const bool thirdHeldBefore = world.pieceObject(0, 2) == traveller;
        world.step();
        // The piece takes over the waypoint's grid cell shortly before it gets there, and until it
        // does its current destination stays 2. The extra 0.05 allows for the distance covered
        // within one frame.
        if (!firstReported && world.pieceObject(0, 1) == traveller) {
            firstReported = true;
            // Within 0.2 of the first waypoint, but not yet at it.
            EXPECT_LT(std::abs(traveller->localPosition.x - 1), 0.2f + 0.05f);
            EXPECT_EQ(piece.currentDestination->cubeId, 2);
        }
        // Turning to waypoint 3 does two things in one frame: the grid hands over the third cell
        // and clears the second, so the traveller is not entered in both.
        if (switchFrame < 0 && piece.currentDestination->cubeId == 3) {
            switchFrame = frame;
            EXPECT_FALSE(thirdHeldBefore);
            EXPECT_EQ(world.pieceObject(0, 2), traveller);
            EXPECT_EQ(world.pieceObject(0, 1), nullptr);
        }
    }
    ASSERT_TRUE(firstReported);
    ASSERT_GE(switchFrame, 0);
    EXPECT_FALSE(piece.moving);
    // Exact equality holds because the stop rounds the position to whole cells.
    EXPECT_EQ(traveller->localPosition, (Vec3{2, 0, 0}));
    EXPECT_TRUE(world.rules->cubeMovingList.empty());
    EXPECT_FALSE(world.player(0).cubeMoving);
    // The pieces it pushed aside wait out of the grid.
    EXPECT_EQ(world.rules->moveConflict.size(), 2u);
}

TEST(CubeJourney, APieceThatBreaksOnItsWayReportsItsStopOnceAndArrivesNowhere) {
    PlayWorld<> world("p_one_walker");
    Handle<GameObject> traveller = world.pieceObject(0, 0);
    CubeBase& piece = world.piece(0, 0);
    // Someone else also holds the characters under the same id: exactly one entry must go.
    world.rules->addCubeMoving(1);
    // The list now holds id 1 twice. The break must remove one entry, leaving {1}, and the fade
    // that follows must not remove the other.
    piece.startMoving(waypoints(*world.rules, {2, 3}));
    // Long enough to be under way but short of the first waypoint at x = 1, as the last check
    // confirms.
    world.step(20);
    piece.breakCube(2);
    EXPECT_EQ(world.rules->cubeMovingList, std::vector<int32_t>{1});
    const float x = traveller->localPosition.x;
    world.stepUntil([&] { return !traveller; }, 200);
    EXPECT_FALSE(traveller);
    EXPECT_EQ(world.rules->cubeMovingList, std::vector<int32_t>{1});
    // The third cell keeps a piece because the broken traveller never went on to claim it.
    EXPECT_NE(world.pieceObject(0, 2), nullptr);
    EXPECT_LT(x, 0.9f);
}

TEST(CubeJourney, StopRoundsHalvesToEvenAndEndsARideOnTheSameWaypoint) {
    PlayWorld<> world("p_one_walker");
    CubeBase& piece = world.piece(0, 3);
    CubeSourceList list = waypoints(*world.rules, {4});
    piece.startMoving(list);
    // Both coordinates lie halfway between whole numbers. Ties go to the even neighbour: 2.5
    // becomes 2, where rounding away from zero would give 3, and -3.5 becomes -4.
    piece.object().localPosition = {2.5f, 0, -3.5f};
    piece.stopMoving();
    EXPECT_EQ(piece.object().localPosition, (Vec3{2, 0, -4}));
    // Stopping overwrites the shared waypoint's position, so whoever holds the same entry can tell
    // that the ride is over.
    EXPECT_EQ(list.front()->position, noPosition);
    EXPECT_EQ(CubeBase::roundIt({-2.5f, 0.5f, 3.5f}), (Vec3{-2, 0, 4}));
}

TEST(CubeJourney, TheTutorialPieceGoesCloserToItsWaypointBeforeItStops) {
    // The world parameter is generic because the two PlayWorld instantiations are different types.
    auto framesToStop = [](CubeBase& piece, auto& world) {
        piece.startMoving(waypoints(*world.rules, {2}));
        return world.stepUntil([&] { return !piece.moving; }, 600);
    };
    PlayWorld<> game("p_one_walker");
    PlayWorld<TutorialRecordingRules> tutorial("p_tutorial_walker");
    CubeBase& gamePiece = game.piece(0, 0);
    CubeBase& tutorialPiece = tutorial.piece(0, 0);
    // Without this check both sides could be the same class and the frame counts would compare
    // nothing.
    ASSERT_NE(dynamic_cast<CubeTutorial*>(&tutorialPiece), nullptr);
    // Both pieces travel one cell, from x = 0 to x = 1, so the additional frames come from the
    // tutorial piece's narrower stopping distance.
    EXPECT_GT(framesToStop(tutorialPiece, tutorial), framesToStop(gamePiece, game));
    EXPECT_EQ(tutorialPiece.object().localPosition, (Vec3{1, 0, 0}));
}

TEST(CubeFlash, PulsesFromWhiteToRedAndBack) {
    PlayWorld<> world("p_one_walker");
    CubeBase& piece = world.piece(0, 0);
    piece.flashCube();
    // 90 frames are 1.5 s: green and blue fall from 1 to 0 in the first second and are back at 0.5
    // half a second later, while red stays at 1.
    world.step(90);
    const Color c = piece.cubeMaterialRenderer->color;
    EXPECT_NEAR(c.g, 0.5f, 0.03f);
    EXPECT_EQ(c.b, c.g);
    EXPECT_EQ(c.r, 1);
    EXPECT_FALSE(piece.flashRoute); // rising again
    world.step(1);
    EXPECT_GT(piece.cubeMaterialRenderer->color.g, c.g);
    piece.unflashCube();
    world.step(1);
    EXPECT_EQ(piece.cubeMaterialRenderer->color, (Color{1, 1, 1, 1}));
}

TEST(CubeKill, ALostBoardCrumblesAfterARandomDelayAndTheCharactersPlayTheirKillAnimation) {
    PlayWorld<> world("p_one_walker");
    Handle<GameObject> object = world.pieceObject(0, 0);
    CubeBase& piece = world.piece(0, 0);
    // The sound count of 8 matches the eight pieces of the fixture, so each piece takes part in
    // the crumbling.
    world.rules->killPlayer();
    EXPECT_EQ(world.rules->count("playOlumYukariSound"), 8);
    EXPECT_TRUE(world.player(0).dieAnimationPlaying);
    EXPECT_EQ(world.player(0).hideplayerAnimationDelay, 3.0f);
    const float delay = piece.killingDelay;
    EXPECT_GE(delay, 0);
    EXPECT_LE(delay, 1);
    // Standing still for the delay, then sinking from the next frame on.
    const int still = world.stepUntil([&] { return object->worldPosition().y < 0; }, 200);
    // A delay of 0.5 s, for example, gives 0.5 * 60 + 1 = 31 frames, with two frames of tolerance
    // either way.
    EXPECT_NEAR(still, std::ceil(delay * 60) + 1, 2);
    EXPECT_EQ(piece.cubeMaterialRenderer->shader, Material::Shader::TransparentDiffuse);
    const int fading = world.stepUntil([&] { return !object; }, 200);
    // Counted from the first sinking frame, so the random delay does not enter into the one-second
    // fade.
    EXPECT_NEAR(fading, 60, 2);
}

TEST(CubeEffects, RevealDoublePieceLookAndArrows) {
    PlayWorld<> world("p_one_walker");
    CubeBase& plain = world.piece(0, 0);
    plain.object().setShown(false);
    plain.activate();
    EXPECT_TRUE(plain.object().shown());
    EXPECT_TRUE(plain.bornParticle->isPlaying());

    CubeBase& twice = world.piece(0, 1);
    ASSERT_TRUE(twice.originalMaterial);
    twice.changeDoubleCubeMaterial();
    EXPECT_TRUE(twice.doubleCubeChangeParticle->isPlaying());
    EXPECT_EQ(twice.cubeMaterialRenderer, twice.bodyRenderer->material);
    // The body gets a different material with the same texture, so the piece changes its look
    // without losing its picture.
    EXPECT_NE(twice.cubeMaterialRenderer, twice.originalMaterial);
    EXPECT_EQ(twice.cubeMaterialRenderer->texture, twice.originalMaterial->texture);
    twice.doubleCubeChangeParticle->stop();
    // With health down to 1 the call must not start the effect; it was stopped by hand above so
    // that a new start would show.
    twice.cubeInfo.health = 1;
    twice.changeDoubleCubeMaterial();
    EXPECT_FALSE(twice.doubleCubeChangeParticle->isPlaying());

    CubeBase& finish = world.piece(1, 3);
    finish.showArrow();
    EXPECT_TRUE(finish.tutorialArrow->shown());
    finish.hideArrow();
    EXPECT_FALSE(finish.tutorialArrow->shown());
}

TEST(CubeEffects, OnlyTheSoundingKindsTakeTheirSoundSource) {
    PlayWorld<> world("p_one_walker");
    EXPECT_FALSE(world.piece(0, 0).cubeAudio);
    // Columns 1 and 2 hold the "d" and "l" pieces. Their cubeAudio is the prepared pieceSound
    // itself, while the plain "o" piece checked above leaves it null.
    for (int32_t column : {1, 2}) {
        const CubeBase& piece = world.piece(0, column);
        ASSERT_TRUE(piece.pieceSound) << column;
        EXPECT_EQ(piece.cubeAudio, piece.pieceSound);
    }
}

} // namespace
} // namespace quarro::playtest
