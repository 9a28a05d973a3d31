// Tests of the resolution of an arrival: falls, movement kinds, arrival actions, the finish rule, the lock
// hand-over and the tutorial scene's differences.
#include "board_rules_harness.h"

#include <gtest/gtest.h>

namespace quarro::test {
namespace {

// Checks what an arrival does to a board. The tests load a fixture into a RulesWorld and mostly
// call arrive with the character's index, the row and column reached, and the row and column left.
// They then read the flags of characters and pieces, and the names of the outcome calls recorded
// in rules->calls. Pieces break and characters stay locked or finished between calls on one world,
// so the order of arrivals matters, and independent cases build a new world.
bool fell(const RulesWorld& world, size_t index) {
    return world.player(index)->falling;
}

// r_arrival, one character (Zode, id 1) on o1 at (0, 0):
// row 0: o1 e2 bc3(hidden) o4; row 1: i5[MOVE_PLAYER LEFT X UP] s6 d7 n8; row 2: mr9 me10 ra11 rb12.
TEST(Arrival, TheVoidAHiddenPieceAndABrokenPieceAreFalls) {
    struct Case {
        const char* what;
        int32_t row, column;
        bool falls;
    };
    // The fixture has rows 0 to 2 and columns 0 to 3, so column 4, row 3 and the two -1 values lie
    // one step outside. Column 1 of row 0 is inside but holds no piece.
    const Case cases[] = {
        {"off the right edge", 0, 4, true}, {"off the top", -1, 0, true},  {"off the left edge", 1, -1, true},
        {"below the last row", 3, 0, true}, {"an empty cell", 0, 1, true}, {"a hidden piece", 0, 2, true},
        {"a plain piece", 0, 3, false},
    };
    for (const Case& c : cases) {
        RulesWorld world;
        world.load("r_arrival");
        world.arrive(0, c.row, c.column, 0, 0);
        EXPECT_EQ(fell(world, 0), c.falls) << c.what;
        // A fall must announce the end exactly once, and a safe arrival not at all.
        EXPECT_EQ(world.rules->count("showGameOverText"), c.falls ? 1 : 0) << c.what;
    }
}

TEST(Arrival, SteppingBackOntoAPieceThatBrokeIsAFallAndARevealedPieceIsSafe) {
    RulesWorld world;
    world.load("r_arrival");
    world.arrive(0, 0, 3, 0, 0); // o1 breaks behind the character
    EXPECT_FALSE(fell(world, 0));
    EXPECT_TRUE(world.rules->platformCubes.at(0, 0) == nullptr);
    // The character returns from column 3 to the cell it broke by leaving, which the grid now
    // holds as null.
    world.arrive(0, 0, 0, 0, 3);
    EXPECT_TRUE(fell(world, 0));

    RulesWorld other;
    other.load("r_arrival");
    // Piece 3 is the hidden "bc" at (0, 2). Arriving there without this reveal is a fall, as the
    // case table above shows.
    other.rules->openConnectedCubes({3});
    other.arrive(0, 0, 2, 0, 3);
    EXPECT_FALSE(fell(other, 0));
}

TEST(Arrival, IcePutsItsRouteInFrontOfTheQueueAndSlides) {
    RulesWorld world;
    world.load("r_arrival");
    PlayerBase& zode = *world.player(0);
    // One move is queued beforehand so that the check can tell insertion at the front from
    // appending.
    zode.moveQueue = {{0, 0, -1}};
    world.arrive(0, 1, 0, 0, 0);
    // LEFT gives (-1, 0, 0) and UP gives (0, 0, 1), in route order; the move that was already
    // waiting comes last.
    const std::vector<Vec3> expected{{-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    EXPECT_EQ(zode.moveQueue, expected) << "LEFT and UP in front, X skipped";
    EXPECT_EQ(zode.ANIM_CURRENT_MOVEMENT_KEY, PlayerAnimKeys::ANIM_KEY_SLIDE);
    EXPECT_TRUE(dynamic_cast<Cube*>(world.cube(1, 0))->iceParticle->isPlaying());

    world.arrive(0, 1, 1, 1, 0);
    // The slide key does not outlast the ice: the arrival on "s" sets the jump key again, although
    // that piece plays a slide effect of its own.
    EXPECT_EQ(zode.ANIM_CURRENT_MOVEMENT_KEY, PlayerAnimKeys::ANIM_KEY_JUMP);
    EXPECT_TRUE(dynamic_cast<Cube*>(world.cube(1, 1))->slideParticle->isPlaying());
}

TEST(Arrival, TheDoublePieceSoundsOnlyOnTheFirstArrival) {
    RulesWorld world;
    world.load("r_arrival");
    CubeBase& dbl = *world.cube(1, 2);
    ASSERT_TRUE(dbl.cubeAudio);
    world.arrive(0, 1, 2, 0, 0);
    EXPECT_TRUE(dbl.cubeAudio->isPlaying());
    // Stopped by hand, so that a sound playing after the second arrival could only have been
    // started by it.
    dbl.cubeAudio->stop();
    // Leaving the double piece costs it one health, 2 - 1 = 1, so it still stands for the return.
    world.arrive(0, 1, 3, 1, 2);
    EXPECT_EQ(dbl.cubeInfo.health, 1);
    EXPECT_FALSE(dbl.isDied);
    world.arrive(0, 1, 2, 1, 3);
    EXPECT_FALSE(dbl.cubeAudio->isPlaying());
}

TEST(Arrival, SoundsAreSkippedWhileSoundIsOff) {
    RulesWorld world;
    world.load("r_arrival");
    world.rules->audioSoundOpen = false;
    world.arrive(0, 1, 3, 0, 0); // "n" plays only its sound
    EXPECT_FALSE(world.cube(1, 3)->cubeAudio->isPlaying());
    world.rules->audioSoundOpen = true;
    // The flag is read at the arrival, so switching it on does not need a reload.
    world.arrive(0, 1, 3, 0, 3);
    EXPECT_TRUE(world.cube(1, 3)->cubeAudio->isPlaying());
}

TEST(Arrival, MirrorOnAndOffAndTheRecordPanelWithItsArrow) {
    RulesWorld world;
    world.load("r_arrival");
    PlayerBase& zode = *world.player(0);
    world.arrive(0, 2, 0, 0, 0);
    EXPECT_TRUE(zode.mirror);
    world.arrive(0, 2, 1, 2, 0);
    EXPECT_FALSE(zode.mirror);

    Cube& record = *dynamic_cast<Cube*>(world.cube(2, 2));
    // Hidden first, so that a visible arrow at the end could only come from the arrivals.
    record.rbArrow->setShown(false);
    world.arrive(0, 2, 2, 2, 1);
    world.arrive(0, 2, 3, 2, 2); // leaving "ra" breaks it: no record piece is left
    // The whole list is compared, so a repeated or additional call fails as well as a missing one.
    EXPECT_EQ(world.rules->calls, (std::vector<std::string>{"enableRecodPanel", "disableRecordPanel"}));
    EXPECT_FALSE(record.rbArrow->shown());
}

TEST(Arrival, RepeatBShowsTheRecordArrowWhileARecordPieceStands) {
    RulesWorld world;
    world.load("r_arrival");
    Cube& record = *dynamic_cast<Cube*>(world.cube(2, 2));
    record.rbArrow->setShown(false);
    // The character comes from (0, 0), so "ra" at (2, 2) is still whole. The arrow that appears
    // belongs to that record piece, not to the piece arrived on.
    world.arrive(0, 2, 3, 0, 0);
    EXPECT_TRUE(record.rbArrow->shown());
    // Walking off the repeat-B piece hides the arrow and leaves the piece whole.
    world.arrive(0, 1, 3, 2, 3);
    EXPECT_FALSE(record.rbArrow->shown());
    EXPECT_FALSE(world.cube(2, 3)->isDied);
}

// r_finish: f1 o2 f3, Zode on o2.
TEST(Finish, OneCharacterWinsOnlyWhenNothingButFinishPiecesIsLeft) {
    struct Case {
        int32_t to, from;
        const char* expected;
    };
    const Case cases[] = {
        {0, 1, "nextLevel"}, // o2 breaks behind: f1, f3 left
        {2, 0, "gameOver"},  // f1 breaks behind: o2 still stands
    };
    for (const Case& c : cases) {
        RulesWorld world;
        world.load("r_finish");
        // The piece that breaks is the one at the given origin: in the second case f1 goes
        // although the fixture starts Zode on o2.
        world.arrive(0, 0, c.to, 0, c.from);
        EXPECT_EQ(world.rules->calls, std::vector<std::string>{c.expected});
        EXPECT_FALSE(world.player(0)->finished) << "a single character is not marked by the finish rule";
    }
}

// r_two_players: row 0: f1 o2 o3 f4; row 1: l5 o6 o7 l8. Zode (1) on o2, Vessa (2) on o3.
TEST(Finish, TwoCharactersTheFirstWaitsLockedAndTheSecondDecides) {
    RulesWorld world;
    world.load("r_two_players");
    world.arrive(0, 0, 0, 0, 1);
    EXPECT_TRUE(world.player(0)->finished);
    EXPECT_TRUE(world.player(0)->locked);
    // With two characters the first finish gives no verdict, neither a win nor a loss.
    EXPECT_TRUE(world.rules->calls.empty());
    world.arrive(1, 0, 3, 0, 2);
    EXPECT_EQ(world.rules->calls, std::vector<std::string>{"gameOver"}) << "the lock pieces still stand";

    RulesWorld clear;
    clear.load("r_two_players");
    // With the lock row gone, the two arrivals break o2 and o3 and leave just f1 and f4, which
    // meets the winning condition.
    for (int32_t id : {5, 6, 7, 8})
        clear.rules->clearCubeFromObjects(id);
    clear.arrive(0, 0, 0, 0, 1);
    clear.arrive(1, 0, 3, 0, 2);
    EXPECT_EQ(clear.rules->calls, std::vector<std::string>{"nextLevel"});
}

TEST(Lock, TheSecondCharacterOnALockReleasesTheFirst) {
    RulesWorld world;
    world.load("r_two_players");
    world.arrive(0, 1, 0, 0, 1);
    EXPECT_TRUE(world.player(0)->locked);
    EXPECT_TRUE(world.cube(1, 0)->playerLockParticle->object().shown());
    // Vessa's arrival on l8 swaps the roles: she is held and Zode, held on l5 until now, may move.
    world.arrive(1, 1, 3, 0, 2);
    EXPECT_TRUE(world.player(1)->locked);
    EXPECT_FALSE(world.player(0)->locked);
}

TEST(Lock, NobodyIsReleasedWhenTheOtherHasFinished) {
    RulesWorld world;
    world.load("r_two_players");
    world.arrive(0, 0, 0, 0, 1); // finished and locked
    // Zode is locked here too, but by finishing, so the hand-over must pass him by and Vessa's
    // lock frees nobody.
    world.arrive(1, 1, 3, 0, 2);
    EXPECT_TRUE(world.player(0)->locked);
    EXPECT_TRUE(world.player(1)->locked);
}

TEST(Lock, ReleasesTheFirstUnfinishedOtherCharacterInListOrder) {
    RulesWorld world;
    world.load("r_two_players");
    PlayerBase& zode = *world.player(0);
    PlayerBase& vessa = *world.player(1);
    // The lock is set directly, without an arrival, so that setPlayerLock alone accounts for the
    // change.
    zode.locked = true;
    world.rules->setPlayerLock(vessa);
    EXPECT_FALSE(zode.locked);
    EXPECT_TRUE(vessa.locked);
    world.rules->setPlayerLock(vessa); // Zode free again: Vessa only waits
    EXPECT_FALSE(zode.locked);
}

TEST(TutorialScene, ArrivalsPlayNoKindEffectsShowNoArrowAndWinNothing) {
    struct Result {
        bool iceEffect;
        bool arrowShown;
        std::vector<std::string> finishCalls;
    };
    // Both scenes go through the same arrivals, so a difference between the two results comes from
    // the scene alone.
    auto run = [](BoardScene scene) {
        Result result;
        RulesWorld world(scene);
        world.load("r_arrival");
        world.arrive(0, 1, 0, 0, 0);
        result.iceEffect = dynamic_cast<Cube*>(world.cube(1, 0))->iceParticle->isPlaying();
        Cube& record = *dynamic_cast<Cube*>(world.cube(2, 2));
        record.rbArrow->setShown(false);
        // The record piece at (2, 2) is untouched by this move, so the condition for showing its
        // arrow is met in either scene.
        world.arrive(0, 2, 3, 1, 0);
        result.arrowShown = record.rbArrow->shown();

        RulesWorld finish(scene);
        finish.load("r_finish");
        // Leaving o2 for f1 is the winning move of r_finish, which the tutorial must let pass
        // without an outcome call.
        finish.arrive(0, 0, 0, 0, 1);
        result.finishCalls = finish.rules->calls;
        return result;
    };
    const Result game = run(BoardScene::Game);
    const Result tutorial = run(BoardScene::Tutorial);
    EXPECT_TRUE(game.iceEffect);
    EXPECT_TRUE(game.arrowShown);
    EXPECT_EQ(game.finishCalls, std::vector<std::string>{"nextLevel"});
    EXPECT_FALSE(tutorial.iceEffect);
    EXPECT_FALSE(tutorial.arrowShown);
    EXPECT_TRUE(tutorial.finishCalls.empty());
}

} // namespace
} // namespace quarro::test
