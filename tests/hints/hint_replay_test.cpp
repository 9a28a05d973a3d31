// The hint replay: a path played through the joystick to a win, and the --hint-replay option.
#include "app/options.h"
#include "hints_harness.h"

#include <gtest/gtest.h>

namespace quarro::test {
namespace {

struct ReplayCase {
    int32_t level;
    const char* why;
};

class HintReplay : public ::testing::TestWithParam<ReplayCase> {};

// Path 0 of each level solves it; the replay starts by itself once the board is released, and
// presses through an introduction on the way.
TEST_P(HintReplay, PlaysThePathToAWin) {
    const ReplayCase c = GetParam();
    GameSceneSetup setup;
    setup.hintReplay = 0;
    HintWorld world(setup);
    ASSERT_TRUE(world.runUntil([&] { return !world.transition().anyAnimation; }));
    world.button("Canvas/LevelSelection/LevelScroll/Levels/Level" + std::to_string(c.level))->click();
    // 2 s between moves; a tick that finds a character walking waits for the next one.
    // A win leads on to the next level; a loss would return to the level selection.
    ASSERT_TRUE(world.runUntil([&] { return world.script().selectedLevel == c.level + 1; }, 40)) << c.why;
    EXPECT_TRUE(world.scene().findAny("HintTest")->getComponent<HintTest>()->invoked);
}

INSTANTIATE_TEST_SUITE_P(Levels, HintReplay,
                         ::testing::Values(ReplayCase{1, "plain level"},
                                           ReplayCase{2, "with an introduction"}),
                         [](const ::testing::TestParamInfo<ReplayCase>& param) {
                             return "Level" + std::to_string(param.param.level);
                         });

TEST(HintReplayMoves, OneMoveEveryTwoSecondsFromTheListTakenOnActivation) {
    HintWorld world;
    ASSERT_TRUE(world.startLevel(1));
    auto* hintTest = world.scene().findAny("HintTest")->getComponent<HintTest>();
    hintTest->object().setShown(true);
    EXPECT_EQ(hintTest->totalhint, 3);
    hintTest->selectedHint = 0;
    ASSERT_TRUE(hintTest->startHint());
    EXPECT_EQ(hintTest->dirList, (std::vector<std::string>{"RIGHT", "RIGHT", "DOWN", "LEFT", "LEFT"}));
    world.step(static_cast<int>(1.9f / kDt));
    EXPECT_FALSE(world.player(0).getPlayerIsWalking());
    world.step(static_cast<int>(0.2f / kDt));
    EXPECT_TRUE(world.player(0).getPlayerIsWalking());
    EXPECT_EQ(hintTest->dirList.size(), 4u);
    // The board's list narrows; the test's own copy does not.
    EXPECT_EQ(hintTest->hintlist.size(), 3u);
    hintTest->object().setShown(false);
    EXPECT_EQ(hintTest->totalhint, 0);
    EXPECT_FALSE(world.engine.scheduler().isPending(*hintTest, "test"));
}

TEST(HintReplayMoves, AMirroredCharacterGetsTheOppositeButtonAndWalksThePath) {
    HintWorld world;
    // Level 2: "DRURDLD" from o1 of a 3x3 board.
    ASSERT_TRUE(world.startLevel(2));
    world.player(0).mirror = true;
    auto* hintTest = world.scene().findAny("HintTest")->getComponent<HintTest>();
    hintTest->object().setShown(true);
    ASSERT_TRUE(hintTest->startHint());
    world.step(static_cast<int>(3.0f / kDt));
    EXPECT_EQ(world.player(0).pInfo.x, 1);
    EXPECT_EQ(world.player(0).pInfo.y, 0);
}

// A pause that holds the board over several beats of the replay: the move due waits for the board,
// none is lost, and the path still wins once the pause ends.
TEST(HintReplayMoves, AMoveThatFallsIntoAPauseWaitsForTheBoard) {
    HintWorld world;
    ASSERT_TRUE(world.startLevel(1));
    auto* hintTest = world.scene().findAny("HintTest")->getComponent<HintTest>();
    hintTest->object().setShown(true);
    hintTest->selectedHint = 0; // "RRDLL"
    ASSERT_TRUE(hintTest->startHint());
    world.step(static_cast<int>(1.0f / kDt));
    world.script().pauseGame();
    world.step(static_cast<int>(7.0f / kDt));
    EXPECT_EQ(hintTest->dirList.size(), 5u) << "no move is handed to a paused board";
    EXPECT_TRUE(world.player(0).moveQueue.empty());
    world.script().unPauseGame();
    EXPECT_TRUE(world.runUntil([&] { return world.script().selectedLevel == 2; }, 30));
    EXPECT_TRUE(hintTest->dirList.empty());
}

// The walk-throughs of the first levels are the board's own again once the path has been played.
TEST(HintReplayMoves, TheBoardShowsNoPromptsWhileThePathPlays) {
    HintWorld world;
    ASSERT_TRUE(world.startLevel(1));
    auto* hintTest = world.scene().findAny("HintTest")->getComponent<HintTest>();
    hintTest->object().setShown(true);
    hintTest->selectedHint = 0;
    ASSERT_TRUE(hintTest->startHint());
    EXPECT_TRUE(world.script().hintReplayPlaying);
    EXPECT_TRUE(world.runUntil([&] { return !world.script().hintReplayPlaying; }, 30));
    EXPECT_TRUE(hintTest->dirList.empty());
    hintTest->object().setShown(false);
    EXPECT_FALSE(world.script().hintReplayPlaying);
}

TEST(HintReplayMoves, APathNumberTheLevelHasNotStartsNothing) {
    HintWorld world;
    ASSERT_TRUE(world.startLevel(3));
    auto* hintTest = world.scene().findAny("HintTest")->getComponent<HintTest>();
    hintTest->object().setShown(true);
    hintTest->selectedHint = 1;
    EXPECT_FALSE(hintTest->startHint());
    EXPECT_FALSE(hintTest->invoked);
    EXPECT_FALSE(world.engine.scheduler().isPending(*hintTest, "test"));
}

TEST(HintReplayMoves, PathLettersBecomeDirections) {
    const struct {
        const char* path;
        std::vector<std::string> moves;
    } cases[] = {
        {"U R", {"UP", "RIGHT"}},
        {"UR", {"UP", "RIGHT"}},
        {"  L x D ", {"LEFT", "DOWN"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HintTest::toDirectionList(c.path), c.moves) << "'" << c.path << "'";
}

TEST(HintReplayOption, NeedsALevelAndAPathNumber) {
    const struct {
        std::vector<std::string> args;
        bool ok;
    } cases[] = {
        {{"--level", "3", "--hint-replay", "2"}, true},
        {{"--hint-replay=1", "--level=1"}, true},
        {{"--hint-replay", "1"}, false},
        {{"--level", "1", "--hint-replay", "0"}, true},
        {{"--level", "1", "--hint-replay", "-1"}, false},
        {{"--level", "1", "--hint-replay", "two"}, false},
        {{"--level", "1", "--hint-replay"}, false},
    };
    for (const auto& c : cases) {
        ParseResult r = parseOptions(c.args);
        EXPECT_EQ(r.error.empty(), c.ok) << r.error;
        if (c.ok) {
            EXPECT_TRUE(r.options.hintReplay.has_value());
        }
    }
    EXPECT_EQ(parseOptions({"--level", "3", "--hint-replay", "2"}).options.hintReplay, 2);
}

} // namespace
} // namespace quarro::test
