// The breadth-first search on small levels whose answers are known, and the key that tells boards apart.
#include "content/templates.h"
#include "open_board.h"
#include "rules/cube.h"
#include "rules/solver.h"
#include "../support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarro::test {
namespace {

std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(QUARRO_FIXTURES_DIR) / "solver" / (name + ".json");
}

// A failed load is recorded here but cannot end the test from a function that returns a value, so
// callers assert on the pointer before they use it. No hints file is given.
std::unique_ptr<Simulation> load(const std::string& name) {
    std::string error;
    std::unique_ptr<Simulation> simulation = Simulation::load(fixture(name), std::nullopt, registerTemplates, error);
    EXPECT_TRUE(simulation) << error;
    return simulation;
}

// Plays the letters one press at a time, each from the board the last press left. It gives nullopt
// at the first press that yields no board to go on from. Each letter must be one that parseMoves
// accepts, because its result is used unchecked. The start is taken by value, so a caller can
// press again from the same board.
std::optional<BoardState> pressAll(Solver& solver, BoardState from, const std::string& letters) {
    for (char letter : letters) {
        std::string error;
        const std::optional<std::vector<Direction>> moves = parseMoves(std::string(1, letter), error);
        Solver::Step step = solver.press(from, moves->front());
        if (!step.state) return std::nullopt;
        from = std::move(*step.state);
    }
    return from;
}

// One level with its known answer. The name becomes part of the test name, so it holds letters,
// digits and underscores only; the level is the fixture's file name, which may differ from it.
struct Case {
    std::string name;
    std::string level;
    SolveVerdict verdict;
    std::optional<int32_t> shortest;
    uint64_t solutions;
    // Some shortest solution; empty when any will do or there is none.
    std::string example;
};

class SolverCase : public ::testing::TestWithParam<Case> {};

TEST_P(SolverCase, FindsTheKnownAnswer) {
    const Case& c = GetParam();
    std::unique_ptr<Simulation> simulation = load(c.level);
    ASSERT_TRUE(simulation);
    Solver solver(*simulation);
    // Default options: the search must finish without reaching a state limit or a cap, even for
    // the nine solutions of the loop.
    const SolveResult r = solver.solve({});
    // Compared by name so that a failure prints words.
    EXPECT_EQ(verdictName(r.verdict), verdictName(c.verdict)) << solver.error();
    EXPECT_EQ(r.shortest, c.shortest);
    EXPECT_EQ(r.solutions, c.solutions);
    EXPECT_FALSE(r.capped);
    if (!c.example.empty()) {
        EXPECT_EQ(r.example, c.example);
    }
    EXPECT_GE(r.states, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, SolverCase,
    ::testing::Values(
        Case{"unsolvable", "unsolvable", SolveVerdict::Unsolvable, std::nullopt, 0, ""},
        Case{"one_move", "one_move", SolveVerdict::Solvable, 1, 1, "R"},
        // The hidden piece is only there once the piece before it has been stepped on.
        Case{"only_by_an_event", "event_only", SolveVerdict::Solvable, 3, 1, "RRR"},
        // The first character finishes and waits; the second walks on alone.
        Case{"two_characters_apart", "two_apart", SolveVerdict::Solvable, 2, 1, "RR"},
        // Every double piece is left twice, the last time onto the finish: eight presses, and nine
        // walks round the square that leave each piece twice and end next to the finish.
        Case{"round_a_loop", "loop", SolveVerdict::Solvable, 8, 9, ""}),
    [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

// Plays three eight-press answers through Simulation::run instead of the solver, so the solver's
// count is checked against the rules themselves. In RDLUDRUR, RDLU goes once round the square back
// to the start, DRU goes round again as far as the piece beside the finish, and the last R steps
// onto it. Each of the four pieces has then been left twice.
TEST(SolverLoop, ShortestSolutionsWinOnTheRules) {
    for (const std::string letters : {"RDLUDRUR", "DRULDRUR", "DUDRUDUR"}) {
        std::unique_ptr<Simulation> simulation = load("loop");
        ASSERT_TRUE(simulation);
        SimulationOptions options;
        std::string error;
        options.moves = *parseMoves(letters, error);
        const std::optional<SimulationResult> result = simulation->run(options, error);
        ASSERT_TRUE(result) << error;
        EXPECT_EQ(result->result, SimulationOutcome::Won) << letters;
    }
}

// RDLU and DRUL go round the square in opposite directions. Each leaves every piece once and ends
// at the start, so position and health agree and only the path differs. If the path entered the
// key, the search would treat one board as two.
TEST(SolverKey, TwoOrdersToTheSameBoardAreOneState) {
    std::unique_ptr<Simulation> simulation = load("loop");
    ASSERT_TRUE(simulation);
    Solver solver(*simulation);
    const BoardState start = solver.current();
    const std::optional<BoardState> clockwise = pressAll(solver, start, "RDLU");
    const std::optional<BoardState> anticlockwise = pressAll(solver, start, "DRUL");
    ASSERT_TRUE(clockwise && anticlockwise);
    EXPECT_EQ(stateKey(*clockwise), stateKey(*anticlockwise));
    // Round the loop the character is back where it started, every piece one blow weaker.
    EXPECT_NE(stateKey(*clockwise), stateKey(start));
}

TEST(SolverKey, ADifferentHealthIsADifferentState) {
    std::unique_ptr<Simulation> simulation = load("loop");
    ASSERT_TRUE(simulation);
    Solver solver(*simulation);
    const BoardState before = solver.current();
    CubeBase* cube = simulation->rules().getCubeFromPositionIndex(1, 1);
    ASSERT_NE(cube, nullptr);
    // The change is made on the live piece, so a fresh capture is needed to see it. Health 2 is
    // the value the level starts with: putting it back must give the first key again, which shows
    // that the key depends on the board's content and not on when it was captured.
    cube->cubeInfo.health = 1;
    const BoardState after = BoardState::capture(simulation->rules());
    EXPECT_NE(stateKey(before), stateKey(after));
    cube->cubeInfo.health = 2;
    EXPECT_EQ(stateKey(before), stateKey(BoardState::capture(simulation->rules())));
}

TEST(SolverKey, AShownFlagIsPartOfTheState) {
    std::unique_ptr<Simulation> simulation = load("event_only");
    ASSERT_TRUE(simulation);
    Solver solver(*simulation);
    const BoardState start = solver.current();
    const std::optional<BoardState> revealed = pressAll(solver, start, "R");
    ASSERT_TRUE(revealed);
    EXPECT_NE(stateKey(start), stateKey(*revealed));
}

TEST(SolverLimit, ATooSmallLimitIsReportedAsALimit) {
    std::unique_ptr<Simulation> simulation = load("loop");
    ASSERT_TRUE(simulation);
    Solver solver(*simulation);
    SolverOptions options;
    // Three states are too few for a win that lies eight presses away. The result must then be
    // "limit" and not "unsolvable", since the search did not see every board. The same solver is
    // used again below, so a stopped search must not spoil the next one.
    options.maxStates = 3;
    const SolveResult r = solver.solve(options);
    EXPECT_EQ(verdictName(r.verdict), "limit");
    EXPECT_FALSE(r.shortest);
    EXPECT_LE(r.states, 3);
    // The same board with room enough is solvable.
    EXPECT_EQ(verdictName(solver.solve({}).verdict), "solvable");
}

// A 100 × 100 open board cannot be searched to its end: under a budget the search stops, too large to
// decide, and never holds more than the budget; a larger budget lets it meet more boards first.
TEST(SolverBudget, ALargeOpenBoardIsTooLargeToDecideWithinItsBytes) {
    quarro::testing::ScratchFolder folder;
    const std::filesystem::path level = folder.path() / "open.json";
    writeOpenBoard(level, 100);
    std::string error;
    std::unique_ptr<Simulation> simulation = Simulation::load(level, std::nullopt, registerTemplates, error);
    ASSERT_TRUE(simulation) << error;
    Solver solver(*simulation);
    const BoardState start = solver.current();
    int64_t statesBefore = 0;
    for (const uint64_t mebibytes : {24u, 48u}) {
        SolverOptions options;
        options.maxBytes = uint64_t{mebibytes} << 20;
        const SolveResult r = solver.solveFrom(start, options);
        EXPECT_EQ(verdictName(r.verdict), "too large to decide") << mebibytes;
        EXPECT_FALSE(r.shortest);
        EXPECT_LE(r.bytes, options.maxBytes) << mebibytes;
        // A board of this level alone takes megabytes, and the search held a board to try and the one
        // it reached at least: what is held is counted in bytes, not in boards.
        EXPECT_GT(start.heapBytes(), size_t{1} << 20);
        EXPECT_GE(r.bytes, 2 * uint64_t{start.heapBytes()}) << mebibytes;
        EXPECT_GT(r.states, statesBefore) << mebibytes;
        statesBefore = r.states;
    }
}

TEST(SolverBudget, ASmallLevelIsDecidedWellWithinTheDefault) {
    std::unique_ptr<Simulation> simulation = load("loop");
    ASSERT_TRUE(simulation);
    Solver solver(*simulation);
    const SolveResult r = solver.solve({});
    EXPECT_EQ(verdictName(r.verdict), "solvable");
    EXPECT_GT(r.bytes, 0u);
    EXPECT_LT(r.bytes, kDefaultSearchBytes / 64);
}

TEST(SolverCap, TheCountStopsAtTheCap) {
    std::unique_ptr<Simulation> simulation = load("loop");
    ASSERT_TRUE(simulation);
    Solver solver(*simulation);
    SolverOptions options;
    // One of nine solutions is counted. The cap limits the count but not the length, so the
    // shortest is still 8.
    options.cap = 1;
    const SolveResult r = solver.solve(options);
    EXPECT_EQ(r.solutions, 1u);
    EXPECT_TRUE(r.capped);
    EXPECT_EQ(r.shortest, 8);
}

TEST(SolverCap, TheFirstWinIsEnoughWhenAsked) {
    std::unique_ptr<Simulation> simulation = load("loop");
    ASSERT_TRUE(simulation);
    Solver solver(*simulation);
    SolverOptions options;
    // Stopping at the first win leaves the other eight solutions uncounted, so the count of 1 is
    // reported as capped, as with a cap of 1. The example must still be a shortest one.
    options.firstWinOnly = true;
    const SolveResult r = solver.solve(options);
    EXPECT_EQ(verdictName(r.verdict), "solvable");
    EXPECT_EQ(r.shortest, 8);
    EXPECT_EQ(r.example.size(), 8u);
    EXPECT_EQ(r.solutions, 1u);
    EXPECT_TRUE(r.capped);
}

TEST(SolverRepeat, OneDirectionOverAndOver) {
    std::unique_ptr<Simulation> simulation = load("event_only");
    ASSERT_TRUE(simulation);
    Solver solver(*simulation);
    const BoardState start = solver.current();
    // The answer is the number of presses up to the win: RIGHT three times is this level's one
    // solution, RRR. LEFT does not win however often it is pressed, which gives nullopt and not 0.
    EXPECT_EQ(solver.winsByRepeating(start, Direction::RIGHT), 3);
    EXPECT_EQ(solver.winsByRepeating(start, Direction::LEFT), std::nullopt);
    std::unique_ptr<Simulation> loop = load("loop");
    ASSERT_TRUE(loop);
    Solver loopSolver(*loop);
    const BoardState loopStart = loopSolver.current();
    // The way round the square needs turns, so no single direction can win here.
    for (Direction d : {Direction::UP, Direction::DOWN, Direction::LEFT, Direction::RIGHT})
        EXPECT_EQ(loopSolver.winsByRepeating(loopStart, d), std::nullopt);
}

} // namespace
} // namespace quarro::test
