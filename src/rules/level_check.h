// The check of the shipped content: every level won by each of its hints, the tutorial won by its script,
// every language complete.
#pragma once

#include "rules/difficulty.h"
#include "rules/simulation.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarro {

// One key a language file must carry: "gameover", or "tutorialPanel.ok" for a key of a panel record.
struct LanguageKey {
    std::string_view record; // the language-file key of the panel record, empty at the top level
    std::string_view key;
    // The entry holds one text per level ("introduction").
    bool perLevel = false;
};

// Every key of `LanguageDO` and of the panel records it holds, in the order of the records.
const std::vector<LanguageKey>& languageKeys();

// The moves of the tutorial's script that walk the characters, in order: its swipes and its
// joystick presses, which reach every character as they are.
const std::vector<Direction>& tutorialScriptMoves();

struct LevelCheckFailure {
    std::string file;
    std::string reason;
};

// What was found for one board.
struct LevelReport {
    // 0 for the tutorial board.
    int32_t number = 0;
    bool tutorial = false;
    int32_t width = 0;
    int32_t height = 0;
    // Piece code and count, codes sorted; empty cells are not pieces.
    std::vector<std::pair<std::string, int32_t>> pieces;
    // Character codes in the level's order.
    std::vector<std::string> characters;
    int32_t hintPaths = 0;
    // Moves of the shortest hint path (of the script, for the tutorial); nothing when none was played.
    std::optional<int32_t> shortestMoves;
    // "won" when every path played won; otherwise the first outcome that was not, or "not played".
    std::string result = "not played";
    // The exhaustive search from the start ("solvable", "unsolvable", "limit"); empty when not searched
    // (the tutorial keeps to its script).
    std::string search;
    // Presses of the shortest solutions the search found, and the boards it met.
    std::optional<int32_t> searchShortest;
    int64_t searchStates = 0;
    // The difficulty figures (docs/tools.md); nothing for the tutorial or a level that did not load.
    std::optional<DifficultyFigures> difficulty;
};

// A level may be won in up to this many presses fewer than its shortest hint path: a hint may take
// a safe detour, but one much longer than the level needs teaches the wrong way to play it.
inline constexpr int32_t hintMargin = 2;
// The search of one level gives up after meeting this many distinct boards.
inline constexpr int64_t levelCheckMaxStates = 200000;

struct LevelCheckReport {
    std::vector<LevelReport> levels; // by number, the tutorial last
    std::vector<LevelCheckFailure> failures;
    // Worth a look, but no failure: a level whose difficulty score is out of line with its neighbours'.
    std::vector<LevelCheckFailure> warnings;
    int32_t levelCount = 0;
    int32_t languageCount = 0;
    bool passed() const { return failures.empty(); }
};

// Plays the content of an assets folder ("Levels/", "Hints/", "Languages/") through the simulator.
class LevelCheck {
  public:
    LevelCheck(std::filesystem::path assetsRoot, Simulation::TemplateSetup templates)
        : root_(std::move(assetsRoot)), templates_(std::move(templates)) {}

    LevelCheckReport run() const;

  private:
    std::filesystem::path root_;
    Simulation::TemplateSetup templates_;
};

// "level 3  5x4  pieces d:2 f:1 o:9  characters k m  hints 2  shortest 11  won  solvable 9 (412 states)"
std::string levelReportLine(const LevelReport& report);
// "level 3  par 9  solutions 2  explored 412  dead ends 31.0% (130 of 419)  kinds 4  score 7.3"; empty
// for a board without figures.
std::string difficultyLine(const LevelReport& report);
// The whole report as one JSON object: every board with its checks and difficulty figures, the
// failures, the warnings and the summary.
std::string levelCheckJson(const LevelCheckReport& report);
// "20 levels, 41 hint paths, tutorial, 2 languages: passed" (or ": 3 failures").
std::string levelCheckSummary(const LevelCheckReport& report);

} // namespace quarro
