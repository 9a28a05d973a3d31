// The dead-end watch: a board in play asked about after each step, answered by a worker on its own board.
#include "../support/scratch.h"
#include "content/templates.h"
#include "open_board.h"
#include "play/joystick.h"
#include "play/player.h"
#include "rules/dead_end.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quarro::test {
namespace {

std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(QUARRO_FIXTURES_DIR) / "solver" / (name + ".json");
}

// A board played as the game plays it: broken pieces fade out and are destroyed.
class Played {
  public:
    explicit Played(const char* level) : Played(fixture(level)) {}
    explicit Played(const std::filesystem::path& level) {
        std::string error;
        simulation_ = Simulation::load(level, std::nullopt, registerTemplates, error);
        EXPECT_TRUE(simulation_) << error;
        simulation_->engine().step(1.0f / 60.0f);
    }
    // One press, then frames until every character stands still and the broken piece has faded.
    void press(Direction d) {
        joystickPress(simulation_->rules(), d);
        for (int frame = 0; frame < 600; ++frame)
            simulation_->engine().step(1.0f / 60.0f);
    }
    BoardState state() const { return BoardState::capture(simulation_->rules()); }
    bool ok() const { return simulation_ != nullptr; }

  private:
    std::unique_ptr<Simulation> simulation_;
};

TEST(DeadEndWatch, NamedAfterTheMoveThatMakesTheBoardImpossibleNotBefore) {
    Played board("dead_end");
    ASSERT_TRUE(board.ok());
    DeadEndWatch watch(fixture("dead_end"), registerTemplates);
    const uint64_t first = watch.ask(board.state());
    const DeadEndWatch::Answer atStart = watch.wait();
    EXPECT_EQ(atStart.question, first);
    EXPECT_EQ(atStart.verdict, DeadEndVerdict::Winnable);
    // Going right first leaves the lower row cut off from the finish.
    board.press(Direction::RIGHT);
    const uint64_t second = watch.ask(board.state());
    const DeadEndWatch::Answer afterRight = watch.wait();
    EXPECT_EQ(afterRight.question, second);
    EXPECT_EQ(afterRight.verdict, DeadEndVerdict::DeadEnd);
    ASSERT_TRUE(watch.answer());
    EXPECT_EQ(watch.answer()->verdict, DeadEndVerdict::DeadEnd);
}

TEST(DeadEndWatch, AWinnableBoardIsNeverADeadEnd) {
    Played board("dead_end");
    ASSERT_TRUE(board.ok());
    DeadEndWatch watch(fixture("dead_end"), registerTemplates);
    // The way round: down, right, up, and the finish is one step away.
    for (Direction d : {Direction::DOWN, Direction::RIGHT, Direction::UP}) {
        board.press(d);
        watch.ask(board.state());
        EXPECT_EQ(watch.wait().verdict, DeadEndVerdict::Winnable);
    }
}

TEST(DeadEndWatch, ASearchAtItsLimitSaysNothing) {
    Played board("loop");
    ASSERT_TRUE(board.ok());
    SolverOptions options;
    options.maxStates = 2;
    DeadEndWatch watch(fixture("loop"), registerTemplates, options);
    watch.ask(board.state());
    EXPECT_EQ(watch.wait().verdict, DeadEndVerdict::Unknown);
}

TEST(DeadEndWatch, AnOlderAnswerDoesNotAnswerANewerQuestion) {
    Played board("dead_end");
    ASSERT_TRUE(board.ok());
    DeadEndWatch watch(fixture("dead_end"), registerTemplates);
    watch.ask(board.state());
    watch.wait();
    ASSERT_TRUE(watch.answer());
    board.press(Direction::RIGHT);
    const uint64_t newer = watch.ask(board.state());
    // Until the worker has answered the newer question, no answer is given at all.
    if (const std::optional<DeadEndWatch::Answer> now = watch.answer()) {
        EXPECT_EQ(now->question, newer);
    }
    EXPECT_EQ(watch.wait().question, newer);
}

// A 200 × 200 open board: the watch's search stops at the watch's own budget, well below the tool's,
// and answers that the board is too large to decide rather than hold on.
TEST(DeadEndWatch, ABoardTooLargeForItsBytesIsTooLargeToDecide) {
    quarro::testing::ScratchFolder folder;
    const std::filesystem::path level = folder.path() / "open.json";
    writeOpenBoard(level, 200);
    Played board(level);
    ASSERT_TRUE(board.ok());
    DeadEndWatch watch(level, registerTemplates);
    watch.ask(board.state());
    const DeadEndWatch::Answer answer = watch.wait();
    EXPECT_EQ(answer.verdict, DeadEndVerdict::TooLarge);
    EXPECT_GT(answer.bytes, 0u);
    EXPECT_LE(answer.bytes, kDeadEndWatchBytes);
    EXPECT_LT(kDeadEndWatchBytes, kDefaultSearchBytes);
    EXPECT_FALSE(watch.busy());
}

TEST(DeadEndWatch, ALevelThatCannotBeReadSaysNothing) {
    Played board("dead_end");
    ASSERT_TRUE(board.ok());
    DeadEndWatch watch(fixture("no_such_level"), registerTemplates);
    watch.ask(board.state());
    EXPECT_EQ(watch.wait().verdict, DeadEndVerdict::Unknown);
}

} // namespace
} // namespace quarro::test
