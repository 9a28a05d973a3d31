// The shipped content with the dead-end watch on: the first hint path of every shipped level played step
// by step as the hint replay plays it, the watch asked after each step. A board on the way to a win can
// be won, so the watch must never call it a dead end: that would be a wrong answer (a key that joins
// two different boards, or a board put onto the worker's badly), and the notice would tell a player
// on the right way that there is none. A search that stops at its limit says nothing, which is
// allowed; such boards are listed.
#include "content/templates.h"
#include "engine/resources.h"
#include "play/joystick.h"
#include "play/player.h"
#include "rules/dead_end.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace quarro::test {
namespace {

// Every character given the press that makes it walk `d`, then frames until the board is at rest or
// the level is decided.
bool walk(Simulation& simulation, Direction d) {
    for (const auto& character : simulation.rules().getPlayers())
        if (auto* player = character ? character->getComponent<PlayerBase>() : nullptr)
            joystickPress(*player, player->mirror ? oppositeDirection(d) : d);
    for (int frame = 0; frame < 60 * 30; ++frame) {
        simulation.engine().step(1.0f / 60.0f);
        if (simulation.rules().outcome != SimulationOutcome::Undecided) return false;
        if (boardSettled(simulation.rules())) return true;
    }
    return false;
}

// The shipped level files, by name; one test case each, so that ctest runs them side by side.
std::vector<std::string> shippedLevels() {
    return Resources().list("Levels");
}

TEST(ShippedHintLevels, ThereAreLevelsToWatch) {
    EXPECT_FALSE(shippedLevels().empty());
}

class ShippedHints : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedHints, NoBoardOnAHintPathIsADeadEnd) {
    const Resources resources;
    const std::string& name = GetParam();
    const std::filesystem::path levelFile = resources.describe("Levels/" + name);
    const std::filesystem::path hintsFile = resources.describe("Hints/" + name);
    std::string error;
    std::unique_ptr<Simulation> paths = Simulation::load(levelFile, hintsFile, registerTemplates, error);
    ASSERT_TRUE(paths) << error;
    const std::vector<std::string> hints = paths->rules().loadedHint;
    paths.reset();
    DeadEndWatch watch(levelFile, registerTemplates);
    ASSERT_FALSE(hints.empty()) << "level " << name << " has no hint path";
    // A watch that could never search would only ever say "unknown": some answer must find the win.
    bool foundAWin = false;
    size_t asked = 0;
    for (size_t h = 0; h < 1; ++h) {
        const std::optional<std::vector<Direction>> moves = parseMoves(hints[h], error);
        ASSERT_TRUE(moves) << name << ": " << error;
        std::unique_ptr<Simulation> played = Simulation::load(levelFile, hintsFile, registerTemplates, error);
        ASSERT_TRUE(played) << error;
        // As in the game: broken pieces stay, hidden, so that a step can be taken back.
        played->rules().keepsVanishedPieces = true;
        played->engine().step(1.0f / 60.0f);
        // The last step wins: the level is over then, and nothing is asked.
        for (size_t m = 0; m + 1 < moves->size(); ++m) {
            ASSERT_TRUE(walk(*played, (*moves)[m]))
                << "level " << name << " hint " << h + 1 << ": step " << m + 1 << " did not come to rest";
            watch.ask(BoardState::capture(played->rules()));
            const DeadEndWatch::Answer answer = watch.wait();
            EXPECT_NE(answer.verdict, DeadEndVerdict::DeadEnd)
                << "level " << name << " after " << hints[h].substr(0, m + 1) << ": called a dead end";
            ++asked;
            foundAWin = foundAWin || answer.verdict == DeadEndVerdict::Winnable;
            if (answer.verdict == DeadEndVerdict::Unknown)
                std::cout << "level " << name << " after " << hints[h].substr(0, m + 1)
                          << ": the search stopped at its limit\n";
        }
    }
    if (asked > 0) {
        EXPECT_TRUE(foundAWin) << "level " << name << ": no answer found the win";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedHints, ::testing::ValuesIn(shippedLevels()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             std::string name = "Level";
                             for (char c : param.param.substr(0, param.param.find('.')))
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

} // namespace
} // namespace quarro::test
