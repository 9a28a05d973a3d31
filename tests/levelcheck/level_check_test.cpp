// The level checker on small asset trees: each kind of broken content is named, good content passes.
#include "content/templates.h"
#include "level/level_file.h"
#include "rules/level_check.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace quarro::test {
namespace {

std::filesystem::path tree(const std::string& name) {
    return std::filesystem::path(QUARRO_FIXTURES_DIR) / "levelcheck" / name;
}

struct ExpectedFailure {
    const char* file;   // relative to the tree
    const char* reason; // a part of the reason
};

struct TreeCase {
    const char* name;
    std::vector<ExpectedFailure> failures;
};

void PrintTo(const TreeCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(BrokenTree, NamesTheFileAndNothingElse) {
    const TreeCase& c = GetParam();
    const LevelCheckReport report = LevelCheck(tree(c.name), registerTemplates).run();
    ASSERT_EQ(report.failures.size(), c.failures.size()) << [&] {
        std::string all;
        for (const LevelCheckFailure& f : report.failures)
            all += f.file + ": " + f.reason + "\n";
        return all;
    }();
    for (size_t i = 0; i < c.failures.size(); ++i) {
        EXPECT_EQ(report.failures[i].file, (tree(c.name) / c.failures[i].file).string());
        EXPECT_NE(report.failures[i].reason.find(c.failures[i].reason), std::string::npos)
            << report.failures[i].reason;
    }
    EXPECT_FALSE(report.passed());
}

INSTANTIATE_TEST_SUITE_P(
    LevelCheck, BrokenTree,
    ::testing::Values(
        TreeCase{"hint_loses",
                 {{"Hints/1.json", "hint 2 \"L\" does not win level 1: the level is lost after 1 move"},
                  {"Hints/1.json", "hint 3 \"R X\": \"X\" at position 3 is not a move"}}},
        TreeCase{"no_hint_path", {{"Hints/1.json", "no hint path"}}},
        TreeCase{"missing_hints", {{"Hints/2.json", "missing"}}},
        TreeCase{"numbering_gap",
                 {{"Levels/2.json", "missing: the levels must run from 1 to 3 without a gap"}}},
        TreeCase{"language_missing_key",
                 {{"Languages/German.json", "no \"tutorialPanel.ok\""},
                  {"Languages/German.json", "no \"gamePanel.levelComplete\""}}},
        TreeCase{"wrong_list_length", {{"Languages/English.json", "\"introduction\" has 2 entries"}}},
        TreeCase{"malformed_level", {{"Levels/1.json", "line 1, column 44"}}},
        // A straight row to the finish is won by holding one direction.
        TreeCase{"repeat_wins", {{"Levels/1.json", "level 1 is won by pressing R 2 times over"}}},
        // The hint wins after its first two moves; the three after them are never played.
        TreeCase{"hint_too_long",
                 {{"Levels/1.json", "level 1 is won in 2 presses (RD), more than 2 fewer than its shortest hint path of 5"}}},
        // Won when every move follows the last at once, lost when they come on the hint replay's beat:
        // the clock and the gliding pieces go on between the beats.
        TreeCase{"hint_loses_at_replay_pace",
                 {{"Hints/1.json", "does not win level 1 at the hint replay's pace of one move every 2 s"}}},
        // The finish is reached with a piece left behind, whichever way one goes.
        TreeCase{"unsolvable",
                 {{"Hints/1.json", "hint 1 \"R\" does not win level 1"},
                  {"Levels/1.json", "level 1 cannot be won: the search met all"}}}),
    [](const ::testing::TestParamInfo<TreeCase>& param) { return std::string(param.param.name); });

TEST(LevelCheck, GoodTreePassesWithOneLinePerBoard) {
    const LevelCheckReport report = LevelCheck(tree("good"), registerTemplates).run();
    for (const LevelCheckFailure& f : report.failures)
        ADD_FAILURE() << f.file << ": " << f.reason;
    std::vector<std::string> lines;
    for (const LevelReport& level : report.levels)
        lines.push_back(levelReportLine(level));
    // Level 2 crosses a mirror stretch: its hint wins only when a mirrored character is given the
    // opposite press, and the tutorial's twelve moves cross every piece of its board.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "level 1  2x2  pieces f:1 o:2  characters k  hints 1  shortest 2  won  solvable 2 (2 states)",
                         "level 2  6x1  pieces f:1 me:1 mr:1 o:3  characters k  hints 1  shortest 5  won  solvable 5 "
                         "(5 states)",
                         "tutorial  3x6  pieces f:1 o:12  characters k  hints 1  script 12  won",
                     }));
    EXPECT_EQ(levelCheckSummary(report), "2 levels, 2 hint paths, tutorial, 1 language: passed");
}

TEST(LevelCheck, EmptyFolderFailsOnEveryMissingPart) {
    const std::filesystem::path empty = std::filesystem::temp_directory_path() /
                                        ("quarro-levelcheck-empty-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(empty);
    const LevelCheckReport report = LevelCheck(empty, registerTemplates).run();
    std::filesystem::remove_all(empty);
    std::set<std::string> files;
    for (const LevelCheckFailure& f : report.failures)
        files.insert(std::filesystem::path(f.file).lexically_relative(empty).string());
    EXPECT_EQ(files, (std::set<std::string>{"Levels", "Levels/tutorial.json", "Languages/English.json"}));
    EXPECT_EQ(levelCheckSummary(report), "0 levels, 0 hint paths, no tutorial, 0 languages: 3 failures");
}

// The checker's list of language keys must be the keys the file reader reads: a value of the
// wrong type under each listed key is refused by the reader, naming that key.
TEST(LanguageKeys, EveryListedKeyIsReadByTheReader) {
    std::set<std::string> seen;
    for (const LanguageKey& key : languageKeys()) {
        const std::string name =
            key.record.empty() ? std::string(key.key) : std::string(key.record) + "." + std::string(key.key);
        EXPECT_TRUE(seen.insert(name).second) << name << " is listed twice";
        const std::string text = key.record.empty() ? "{\"" + std::string(key.key) + "\": 0}"
                                                    : "{\"" + std::string(key.record) + "\": {\"" +
                                                          std::string(key.key) + "\": 0}}";
        std::string error;
        EXPECT_FALSE(readLanguageText(text, error)) << name << " is not read";
        EXPECT_EQ(error.rfind(name + ": ", 0), 0u) << name << " -> " << error;
    }
    std::string error;
    EXPECT_TRUE(readLanguageText("{\"notALanguageKey\": 0}", error)) << error;
}

TEST(LanguageKeys, PerLevelListsAreTheThreeLevelLists) {
    std::set<std::string> perLevel;
    for (const LanguageKey& key : languageKeys())
        if (key.perLevel) perLevel.insert(std::string(key.key));
    EXPECT_EQ(perLevel, (std::set<std::string>{"watchVideo", "introduction", "videoDescription"}));
}

// The command line: exit 0 on passing content, 1 on a failure, 2 on a bad option.
TEST(LevelCheckTool, ExitCodes) {
    const std::filesystem::path tool = std::filesystem::path(QUARRO_BINARY_DIR) / "quarro-levelcheck";
    ASSERT_TRUE(std::filesystem::exists(tool)) << "build the quarro-levelcheck target first: " << tool;
    auto exitCode = [&](const std::string& args) {
        const std::string command = "'" + tool.string() + "' " + args + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(exitCode("--assets '" + tree("good").string() + "'"), 0);
    EXPECT_EQ(exitCode("--assets '" + tree("hint_loses").string() + "'"), 1);
    EXPECT_EQ(exitCode("--bogus"), 2);
    EXPECT_EQ(exitCode("--assets"), 2);
    EXPECT_EQ(exitCode("--assets '" + tree("no_such_case").string() + "'"), 2);
    EXPECT_EQ(exitCode("--help"), 0);
}

} // namespace
} // namespace quarro::test
