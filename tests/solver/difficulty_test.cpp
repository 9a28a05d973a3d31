// The difficulty figures on a small board counted by hand, the backward walk from the wins, and the
// warning for a score out of line with its neighbours.
#include "content/templates.h"
#include "rules/difficulty.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarro::test {
namespace {

// The corner board, one character on id 1 (row 0, column 0):
//
//     row 0:  o  o  f        R: column + 1, D: row + 1
//     row 1:  o  o  .
//
// Boards at rest, by hand (a piece breaks when it is walked off; a fall, or the finish reached with a
// plain piece still standing, loses):
//   S0 (0,0) every piece       R -> S1, D -> S2, U and L fall
//   S1 (0,1) 1 gone            R reaches the finish with 4 and 5 standing: lost; D -> S3
//   S2 (1,0) 1 gone            R -> S4
//   S3 (1,1) 1, 2 gone         L -> S5
//   S4 (1,1) 1, 4 gone         U -> S6
//   S5 (1,0) 1, 2, 5 gone      nothing left to walk to
//   S6 (0,1) 1, 4, 5 gone      R wins: only the finish is left
// Seven boards; S6, S4, S2 and S0 lead to the win, S1, S3 and S5 are dead ends (3 of 7). The one
// shortest solution is D R U R, four presses, found once the breadth-first search has met all
// seven. Two piece kinds: o and f.
TEST(Difficulty, FiguresOfTheCornerBoardAreTheHandCount) {
    std::string error;
    std::unique_ptr<Simulation> simulation =
        Simulation::load(std::filesystem::path(QUARRO_FIXTURES_DIR) / "difficulty" / "corner.json", std::nullopt,
                         registerTemplates, error);
    ASSERT_TRUE(simulation) << error;
    const DifficultyFigures d = measureDifficulty(*simulation, 2);
    EXPECT_EQ(d.shortest, 4);
    EXPECT_EQ(d.solutions, 1u);
    EXPECT_FALSE(d.capped);
    EXPECT_EQ(d.explored, 7);
    EXPECT_EQ(d.reachable, 7);
    EXPECT_EQ(d.deadEnds, 3);
    EXPECT_TRUE(d.complete);
    ASSERT_TRUE(d.deadEndShare());
    EXPECT_DOUBLE_EQ(*d.deadEndShare(), 3.0 / 7.0);
    EXPECT_EQ(d.pieceKinds, 2);
    // 4/3 + 1.5 log10 7 + 4 * 3/7 - log10 1 + 0.5 * (2 - 1) = 4.815...
    EXPECT_EQ(scoreText(d.score()), "4.8");
}

TEST(Difficulty, AWalkCutShortHasNoDeadEndShare) {
    std::string error;
    std::unique_ptr<Simulation> simulation =
        Simulation::load(std::filesystem::path(QUARRO_FIXTURES_DIR) / "difficulty" / "corner.json", std::nullopt,
                         registerTemplates, error);
    ASSERT_TRUE(simulation) << error;
    const DifficultyFigures d = measureDifficulty(*simulation, 2, 4);
    EXPECT_FALSE(d.complete);
    EXPECT_EQ(d.reachable, 4);
    EXPECT_FALSE(d.deadEndShare());
}

struct GraphCase {
    std::string name;
    std::vector<std::vector<int32_t>> next;
    std::vector<bool> winsNext;
    std::vector<bool> winnable;
};

class WinnableCase : public ::testing::TestWithParam<GraphCase> {};

TEST_P(WinnableCase, WalksBackFromTheWins) {
    const GraphCase& c = GetParam();
    ReachableGraph graph;
    graph.next = c.next;
    graph.winsNext = c.winsNext;
    graph.complete = true;
    EXPECT_EQ(winnableBoards(graph), c.winnable);
}

INSTANTIATE_TEST_SUITE_P(
    Graphs, WinnableCase,
    ::testing::Values(
        GraphCase{"no_win", {{1}, {0}}, {false, false}, {false, false}},
        // 0 -> 1 -> 2 wins; 0 -> 3 and 3 only loops on itself.
        GraphCase{"chain_and_trap", {{1, 3}, {2}, {}, {3}}, {false, false, true, false}, {true, true, true, false}},
        // A loop that a win hangs off: every board of the loop can still win.
        GraphCase{"loop", {{1}, {2}, {0}}, {false, true, false}, {true, true, true}}),
    [](const ::testing::TestParamInfo<GraphCase>& param) { return param.param.name; });

struct LineCase {
    std::string name;
    std::vector<std::optional<double>> scores;
    // Which levels are out of line.
    std::vector<bool> flagged;
};

class OutOfLineCase : public ::testing::TestWithParam<LineCase> {};

TEST_P(OutOfLineCase, FlagsOnlyTheBumps) {
    const LineCase& c = GetParam();
    const std::vector<std::optional<double>> out = scoresOutOfLine(c.scores);
    ASSERT_EQ(out.size(), c.flagged.size());
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i].has_value(), c.flagged[i]) << "level " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Curves, OutOfLineCase,
    ::testing::Values(
        LineCase{"smooth_rise", {2.0, 3.0, 4.0, 5.0, 6.0, 7.0}, {false, false, false, false, false, false}},
        // 20 among neighbours of mean 7.5: more than 2 + 35% of 7.5 = 4.625 apart; its neighbours,
        // pulled up by it, stay inside.
        LineCase{"one_spike", {5.0, 6.0, 7.0, 20.0, 8.0, 9.0, 10.0}, {false, false, false, true, false, false, false}},
        // 1 among neighbours of mean 9.5: 8.5 apart, more than 2 + 3.325.
        LineCase{"one_dip", {9.0, 10.0, 1.0, 10.0, 9.0}, {false, false, true, false, false}},
        // Just inside: 10 against a mean of 6 is 4 apart, and 2 + 35% of 6 is 4.1.
        LineCase{"inside_the_slack", {6.0, 6.0, 10.0, 6.0, 6.0}, {false, false, false, false, false}},
        // An unknown score is neither flagged nor counted.
        LineCase{"unknown", {5.0, std::nullopt, 6.0}, {false, false, false}}),
    [](const ::testing::TestParamInfo<LineCase>& param) { return param.param.name; });

} // namespace
} // namespace quarro::test
