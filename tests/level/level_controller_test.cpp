// Tests of loading level, hint and language files: the reading rules, refusals and the language fallback.
#include "level/level_controller.h"
#include "level/level_data.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quarro {
namespace {

namespace fs = std::filesystem;

// The two roots are kept apart because the files are found by number or language name:
// Levels/1.json has to be readable in one and broken in the other.
const fs::path goodRoot = fs::path(QUARRO_FIXTURES_DIR) / "levels" / "good";
const fs::path malformedRoot = fs::path(QUARRO_FIXTURES_DIR) / "levels" / "malformed";

// For tests that read the good root. The controller uses the two members above it, so they must
// stay declared first. The fixture is new for each test, which is why the tests can count log
// lines from zero.
class LevelLoading : public ::testing::Test {
  protected:
    Resources good{goodRoot};
    Log log;
    LevelController controller{good, log};
};

TEST_F(LevelLoading, ReadsEveryLevelFieldAndTakesTheSizeFromTheRows) {
    std::optional<LevelDO> level = controller.LoadLevelData(1);
    ASSERT_TRUE(level.has_value());
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(level->levelNumber, 1);
    // The size follows from the rows actually read, here 2 rows of 3 cells. The numbers written in
    // the file differ on purpose, so taking them over would be noticed.
    EXPECT_EQ(level->width, 3);  // the file says 9
    EXPECT_EQ(level->height, 2); // the file says 1
    EXPECT_FLOAT_EQ(level->rotationY, 135.5f);
    EXPECT_FLOAT_EQ(level->position.x, -1.0f);
    EXPECT_FLOAT_EQ(level->position.y, 0.25f);
    EXPECT_FLOAT_EQ(level->position.z, 2.5f);
    EXPECT_EQ(level->dieCount, 3);
    EXPECT_EQ(level->finishCount, 2);
    EXPECT_TRUE(level->introVideo);
    EXPECT_FALSE(level->rateUs);

    // Stops the test before the rows are indexed if their number is wrong.
    ASSERT_EQ(level->level.size(), 2u);
    const LevelCubeDO& ice = level->level[0].row[1];
    EXPECT_EQ(ice.id, 2);
    EXPECT_EQ(ice.type, "i");
    EXPECT_TRUE(ice.visible);
    ASSERT_EQ(ice.events.size(), 1u);
    EXPECT_EQ(ice.events[0].type, "MOVE_PLAYER");
    // The route is stored exactly as written, including the lower-case "up", which names no
    // direction. Dropping such entries is left to whoever walks the route, as the next test does.
    EXPECT_EQ(ice.events[0].route, (std::vector<std::string>{"UP", "up", "LEFT"}));

    const LevelCubeDO& hiddenDouble = level->level[1].row[0];
    EXPECT_FALSE(hiddenDouble.visible);
    ASSERT_EQ(hiddenDouble.events.size(), 2u);
    EXPECT_EQ(hiddenDouble.events[0].target, (std::vector<int32_t>{5}));
    EXPECT_TRUE(hiddenDouble.events[0].dest.empty()); // absent list
    EXPECT_TRUE(hiddenDouble.events[0].route.empty());
    // An event naming no kind is kept as written; it simply never fires.
    EXPECT_EQ(hiddenDouble.events[1].type, "remove");
    // Names are matched with their exact case, so "remove" is not REMOVE. The loader accepts the
    // event all the same, while an unknown piece code makes it refuse the whole file.
    EXPECT_FALSE(eventTypeFromName(hiddenDouble.events[1].type).has_value());

    const LevelCubeDO& bareEmpty = level->level[1].row[1];
    EXPECT_EQ(bareEmpty.type, "e");
    EXPECT_FALSE(bareEmpty.visible);
    EXPECT_TRUE(bareEmpty.events.empty());

    ASSERT_EQ(level->players.size(), 2u);
    EXPECT_EQ(level->players[0].type, "k");
    EXPECT_TRUE(level->players[0].visible);
    EXPECT_EQ(level->players[1].type, "m");
    EXPECT_FALSE(level->players[1].visible);
    EXPECT_EQ(level->players[1].startId, 4);
}

// Shows the intended way to use a route: ask directionFromName for each entry and pass over those
// without a result. From "UP", "up", "LEFT" this gives UP and LEFT, so a bad entry costs one step
// and does not end the route.
TEST_F(LevelLoading, ARouteWalksOnlyTheEntriesThatNameADirection) {
    std::optional<LevelDO> level = controller.LoadLevelData(1);
    ASSERT_TRUE(level.has_value());
    std::vector<Direction> walked;
    for (const auto& entry : level->level[0].row[1].events[0].route)
        if (auto d = directionFromName(entry)) walked.push_back(*d);
    EXPECT_EQ(walked, (std::vector<Direction>{Direction::UP, Direction::LEFT}));
}

TEST_F(LevelLoading, ReadsHintsAndTheTutorialFiles) {
    std::optional<HintsDO> hints = controller.LoadHintData(1);
    ASSERT_TRUE(hints.has_value());
    // The space in "R U" survives loading. White space is dealt with later, when the hints are
    // narrowed move by move.
    EXPECT_EQ(hints->hints, (std::vector<std::string>{"R U", "RD", "L"}));

    // A hint file can be read successfully and still offer nothing: the result has a value whose
    // list is empty. A hint file that does not exist gives no value at all, as the test with
    // number 404 shows.
    std::optional<HintsDO> hintless = controller.LoadHintData(2);
    ASSERT_TRUE(hintless.has_value());
    EXPECT_TRUE(hintless->hints.empty());

    std::optional<LevelDO> tutorial = controller.LoadTutorialData();
    ASSERT_TRUE(tutorial.has_value());
    EXPECT_EQ(tutorial->width, 2);
    EXPECT_EQ(tutorial->height, 1);
    std::optional<HintsDO> tutorialHints = controller.LoadTutorialHintData();
    ASSERT_TRUE(tutorialHints.has_value());
    EXPECT_EQ(tutorialHints->hints, (std::vector<std::string>{"R"}));
    // Covers all four loads above, including the one without hints, which is not worth a log line.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(LevelLoading, MissingLevelOrHintFileIsReportedWithItsPath) {
    EXPECT_FALSE(controller.LoadLevelData(404).has_value());
    EXPECT_FALSE(controller.LoadHintData(404).has_value());
    ASSERT_EQ(log.lines().size(), 2u);
    // The whole line is compared, so the loader has to join root, folder, number and ".json" into
    // the same text as here. The lines come in the order of the calls, level first and hints
    // second.
    EXPECT_EQ(log.lines()[0], "Cannot load " + (goodRoot / "Levels/404.json").string() + ": not found");
    EXPECT_EQ(log.lines()[1], "Cannot load " + (goodRoot / "Hints/404.json").string() + ": not found");
}

TEST_F(LevelLoading, VideoClipIsFoundOrIsNothing) {
    std::optional<VideoClip> clip = controller.loadVideoClip(1);
    ASSERT_TRUE(clip.has_value());
    // The clip carries two paths: the resource path without an extension, and the file on disk
    // with its extension. The second is compared as fs::path, element by element, so the style of
    // separator does not matter.
    EXPECT_EQ(clip->path, "Videos/1");
    EXPECT_EQ(fs::path(clip->file), goodRoot / "Videos/1.webm");
    EXPECT_FALSE(controller.loadVideoClip(2).has_value());
    EXPECT_TRUE(log.lines().empty()); // a level without a clip is normal
}

TEST_F(LevelLoading, LanguageFileOfTheDeviceIsRead) {
    std::optional<LanguageDO> turkish = controller.LoadLanguageData("Turkish");
    ASSERT_TRUE(turkish.has_value());
    EXPECT_EQ(turkish->gameover, "Oyun bitti");
    // The escapes are the UTF-8 bytes of a Turkish letter. A hex escape runs on through all
    // following hex digits and ends here only because "l" is not one; a letter from a to f in that
    // place would be swallowed by it.
    EXPECT_EQ(turkish->restartPanel.title, "Yeniden ba\xC5\x9Flat");
    // The fallback to English works for whole files, not for single keys. A translation with a
    // missing key is accepted and leaves that text empty.
    EXPECT_TRUE(turkish->restartPanel.yes.empty()); // absent: no English text mixed in
    EXPECT_EQ(turkish->videoDescription, (std::vector<std::string>{"\xC4\xB0lk ad\xC4\xB1mlar"}));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(LevelLoading, EnglishReadsEveryPanelRecord) {
    std::optional<LanguageDO> english = controller.LoadLanguageData("English");
    ASSERT_TRUE(english.has_value());
    EXPECT_EQ(english->watchVideo.size(), 2u);
    // Blank entries are kept with their spaces and not trimmed or removed, so the entries after
    // them keep their position, which ties them to a level.
    EXPECT_EQ(english->introduction[1], "   ");
    EXPECT_EQ(english->play, "Play");
    EXPECT_EQ(english->pause, "Pause");
    // showHintPanel and quitGamePanel are of the same type, so one text from each shows that both
    // sections are read, and not one of them twice.
    EXPECT_EQ(english->showHintPanel.noHintText, "This level has no hint.");
    EXPECT_EQ(english->quitGamePanel.title, "Quit");
    EXPECT_EQ(english->iapPanel.adsRemoved, "Ads removed");
    EXPECT_EQ(english->rateUsPanel.rateus, "Rate us");
    EXPECT_EQ(english->tutorialPanel.crossOverAllCubeText, "Cross every piece");
    // The first and the last of the numbered descriptions stand for the 18 between and including
    // them.
    EXPECT_EQ(english->tutorialPanel.panel1Description, "First");
    EXPECT_EQ(english->tutorialPanel.panel18Description, "Last");
    EXPECT_EQ(english->tutorialPanel.finishDescription, "Done");
    EXPECT_EQ(english->tutorialIntro.ok, "Start");
    EXPECT_EQ(english->gSConnectionTestPanelLang.retry, "Retry");
    EXPECT_EQ(english->videoTitle, "Intro");
}

TEST_F(LevelLoading, LanguageWithoutAFileFallsBackToEnglishQuietly) {
    // "Unknown" is what the locale lookup returns when it recognises nothing, so it must lead to
    // usable texts. "../Levels/1" would lead from the language folder to an existing level file;
    // getting "Game over" shows that this file is not taken for a language.
    for (const char* language : {"Japanese", "Unknown", "", "../Levels/1"}) {
        SCOPED_TRACE(language);
        std::optional<LanguageDO> texts = controller.LoadLanguageData(language);
        ASSERT_TRUE(texts.has_value());
        EXPECT_EQ(texts->gameover, "Game over");
    }
    EXPECT_TRUE(log.lines().empty());
}

// A damaged file is handled differently from an absent one: the player gets English in both cases,
// but only the damaged file is logged, as somebody has to repair it.
TEST_F(LevelLoading, MalformedLanguageFileIsReportedAndEnglishUsed) {
    std::optional<LanguageDO> texts = controller.LoadLanguageData("German");
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(texts->gameover, "Game over");
    ASSERT_EQ(log.lines().size(), 1u);
    // The end of the line tells that the load still succeeded with English texts. When the English
    // file itself is broken, the line has no such ending.
    EXPECT_EQ(log.lines()[0],
              "Cannot load " + (goodRoot / "Languages/German.json").string() +
                  ": line 1, column 29: expected ',' or '}', found '\"' (using English instead)");
}

// Follows the fallback to its end: there is no Japanese file, so English is tried, and that one
// cannot be parsed. The missing language stays unreported, which leaves one line about English and
// no record. The fixture cannot be used because it reads the good root.
TEST(LanguageLoading, BrokenEnglishFileGivesNoRecordAndOneLine) {
    Resources malformed(malformedRoot);
    Log log;
    LevelController controller(malformed, log);
    EXPECT_FALSE(controller.LoadLanguageData("Japanese").has_value());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "Cannot load " + (malformedRoot / "Languages/English.json").string() +
                                  ": line 1, column 26: expected a key in double quotes, found '}'");
}

TEST(MalformedFiles, EachIsRefusedWithOneLineNamingFileAndReason) {
    // level is the number of the file in the malformed root, shows labels the case when it fails,
    // and reason is the rest of the log line after the path.
    struct Case {
        int32_t level;
        const char* shows;
        std::string reason;
    };
    // Errors of syntax are given by line and column, errors of content by the path to the value.
    // The indices in these paths count from 0, so level[1].row[0] is the first cell of the second
    // row. Case 6 uses 4294967296, which is 2 to the power of 32 and thus too large for any 32-bit
    // integer. Cases 7 and 12 name both places that use the same id.
    const Case cases[] = {
        {1, "bad syntax", "line 4, column 3: expected ',' or '}', found '\"'"},
        {2, "a value of the wrong type", "level[1].row[0].id: expected an integer, found a string"},
        {3, "rows of unequal length", "level[1].row: 2 cells where the first row has 3"},
        {4, "an unknown piece code", "level[0].row[1].type: unknown piece code \"x\""},
        {5, "an unknown character code", "players[0].type: unknown character code \"z\""},
        {6, "an id outside 32 bits", "level[0].row[0].id: 4294967296 is outside the 32-bit integer range"},
        {7, "a duplicate piece id", "level[1].row[0].id: piece id 2 is already used by level[0].row[1]"},
        {8, "a level without rows", "level: the level has no rows"},
        {11, "a root that is not an object", "expected an object, found a list"},
        {12, "a duplicate character id", "players[1].id: character id 1 is already used by players[0]"},
        {13, "invalid UTF-8", "line 1, column 40: invalid UTF-8 in a string"},
        {14, "an empty file", "line 1, column 1: expected a value, found the end of the text"},
        {15, "a boolean written as text", "level[0].row[0].visible: expected true or false, found a string"},
        {16, "rows without cells", "level[0].row: the first row has no cells"},
        {17, "a decimal piece id",
         "level[0].row[0].events[0].dest[0]: expected an integer, found a decimal number"},
        {18, "the preview-only code", "level[0].row[0].type: unknown piece code \"p\""},
    };
    Resources malformed(malformedRoot);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        // Log and controller are made anew for each case, so that exactly one line can be demanded
        // below. The resources keep no more than the common root for all cases and can be shared.
        Log log;
        LevelController controller(malformed, log);
        EXPECT_FALSE(controller.LoadLevelData(c.level).has_value());
        ASSERT_EQ(log.lines().size(), 1u);
        fs::path file = malformedRoot / "Levels" / (std::to_string(c.level) + ".json");
        EXPECT_EQ(log.lines()[0], "Cannot load " + file.string() + ": " + c.reason);
    }
}

TEST(MalformedFiles, HintFilesOfTheWrongShapeAreRefused) {
    Resources malformed(malformedRoot);
    Log log;
    LevelController controller(malformed, log);
    // The first file has a string in place of the list. The second has a list with a single wrong
    // entry, and that is enough to refuse it: the hint before the wrong one is not returned alone.
    EXPECT_FALSE(controller.LoadHintData(1).has_value());
    EXPECT_FALSE(controller.LoadHintData(2).has_value());
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0], "Cannot load " + (malformedRoot / "Hints/1.json").string() +
                                  ": hints: expected a list, found a string");
    EXPECT_EQ(log.lines()[1], "Cannot load " + (malformedRoot / "Hints/2.json").string() +
                                  ": hints[1]: expected a string, found an integer");
}

// Files too big to commit are written for the test into a fresh resource root.
class GeneratedFiles : public ::testing::Test {
  protected:
    // The folder carries the name of the running test, so tests run at the same time in separate
    // processes do not share it. It is removed first because a run that crashed never reached
    // TearDown; remove_all accepts a path that does not exist.
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("quarro_level_test_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root / "Levels");
    }
    void TearDown() override { fs::remove_all(root); }
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before a test loads it. Binary mode writes the bytes unchanged. The folder has to exist
    // already, as a stream creates only the file.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(root / name, std::ios::binary) << text;
    }
    fs::path root;
};

// The object is level 1 of the nesting, and its text before the first bracket takes 10 columns.
// The bracket in column 11 opens level 2, the one in column 73 level 64, and the one in column 74
// is one too many. The reader must stop there instead of following 100000 brackets.
TEST_F(GeneratedFiles, AbsurdlyDeepLevelIsRefused) {
    write("Levels/1.json", "{\"level\": " + std::string(100000, '[') + std::string(100000, ']') + "}");
    Resources resources(root);
    Log log;
    EXPECT_FALSE(LevelController(resources, log).LoadLevelData(1).has_value());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "Cannot load " + (root / "Levels/1.json").string() +
                                  ": line 1, column 74: nesting deeper than 64");
}

TEST_F(GeneratedFiles, AbsurdlyLargeLevelIsRefused) {
    // The file has 13 bytes besides the spaces and so exceeds the limit by 13. Its JSON is well
    // formed, which leaves the size as the reason for the refusal; if it were parsed, the line
    // would complain about a level without rows.
    write("Levels/1.json", "{\"level\": []" + std::string(Resources::maxTextBytes, ' ') + "}");
    Resources resources(root);
    Log log;
    EXPECT_FALSE(LevelController(resources, log).LoadLevelData(1).has_value());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "Cannot load " + (root / "Levels/1.json").string() + ": file too large");
}

} // namespace
} // namespace quarro
