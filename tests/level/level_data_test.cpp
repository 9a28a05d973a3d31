// Tests of the level-data helpers: enum names, piece codes, CubeInfo, templates, hint narrowing, locales.
#include "level/cube_info.h"
#include "level/hint_narrowing.h"
#include "level/language_name.h"
#include "level/level_data.h"
#include "level/level_file.h"
#include "level/prefab_objects.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace quarro {
namespace {

TEST(LevelEnums, NamesAndValuesRoundTripExactly) {
    const std::pair<Direction, const char*> directions[] = {{Direction::UP, "UP"},
                                                            {Direction::DOWN, "DOWN"},
                                                            {Direction::LEFT, "LEFT"},
                                                            {Direction::RIGHT, "RIGHT"}};
    // The index is also the expected numeric value, so the order of the enumerators is fixed:
    // inserting or moving one makes this test fail even if all the names still match.
    for (int i = 0; i < 4; ++i) {
        auto [value, name] = directions[i];
        EXPECT_EQ(static_cast<int>(value), i);
        EXPECT_EQ(directionName(value), name);
        // The lookup returns an optional, which equals the value only if it holds one. An unknown
        // name therefore fails here too.
        EXPECT_EQ(directionFromName(name), value);
    }
    const std::pair<EventType, const char*> events[] = {{EventType::CREATE_PLAYER, "CREATE_PLAYER"},
                                                        {EventType::CREATE_BOX, "CREATE_BOX"},
                                                        {EventType::REMOVE, "REMOVE"},
                                                        {EventType::TRANSPORT, "TRANSPORT"},
                                                        {EventType::MOVE_PLAYER, "MOVE_PLAYER"},
                                                        {EventType::MOVE_BOX, "MOVE_BOX"},
                                                        {EventType::RECORD, "RECORD"},
                                                        {EventType::REPLAY, "REPLAY"}};
    for (int i = 0; i < 8; ++i) {
        auto [value, name] = events[i];
        EXPECT_EQ(static_cast<int>(value), i);
        EXPECT_EQ(eventTypeName(value), name);
        EXPECT_EQ(eventTypeFromName(name), value);
    }
}

// The match is exact: no change of case, no trimming of "UP ", no numbers, no hyphen for the
// underscore and no beginnings of names such as "MOVE".
TEST(LevelEnums, UnknownOrMiscasedNamesGiveNothing) {
    for (const char* name : {"up", "Up", "UP ", "", "NORTH", "0"})
        EXPECT_FALSE(directionFromName(name)) << name;
    for (const char* name : {"remove", "Remove", "CREATE-BOX", "", "MOVE", "7"})
        EXPECT_FALSE(eventTypeFromName(name)) << name;
}

TEST(PieceCodes, TheClosedSetOfCellAndCharacterCodes) {
    // The code "e" for an empty cell belongs to the set although it has no template. The other 18
    // codes are those of the template table further down, so a new code has to be added in both
    // places.
    for (const char* code : {"e", "o", "f", "d", "b", "bc", "l", "n", "t", "td", "rm", "tm", "ra", "rb", "mt",
                             "i", "s", "mr", "me"})
        EXPECT_TRUE(isPieceCode(code)) << code;
    // Piece and character codes are separate sets: "k" is refused here and "o" is refused as a
    // character below. The code "p" is taken only when a level is read for the preview.
    for (const char* code : {"p", "O", "", "k", "x", "oo", " o"})
        EXPECT_FALSE(isPieceCode(code)) << code;
    EXPECT_TRUE(isCharacterCode("k"));
    EXPECT_TRUE(isCharacterCode("m"));
    for (const char* code : {"K", "o", "", "km"})
        EXPECT_FALSE(isCharacterCode(code)) << code;
}

// One row of three cells with one event each, read by the real loader. It is returned as a
// shared_ptr because recognizeCubeType takes the level in that form to keep the events alive.
std::shared_ptr<const LevelDO> sampleLevel() {
    std::string error;
    auto level = readLevelText(R"({"level": [{"row": [
        {"id": 1, "type": "o", "visible": true, "events": [{"type": "REMOVE", "target": [3]}]},
        {"id": 2, "type": "d", "visible": false, "events": [{"type": "CREATE_BOX", "target": [3]}]},
        {"id": 3, "type": "e", "visible": true, "events": [{"type": "RECORD"}]}]}]})",
                               error);
    // EXPECT is used because ASSERT works only in functions that return void. If reading fails,
    // value_or supplies an empty level, so the optional is not dereferenced without a value.
    EXPECT_TRUE(level.has_value()) << error;
    return std::make_shared<const LevelDO>(level.value_or(LevelDO{}));
}

TEST(LevelReading, AStartPieceThatIsNotThereIsLeftToTheBoard) {
    // The board leaves such a character out and the level goes on; the file itself is fine.
    std::string error;
    // Character 1 starts on piece 7, whose code is that of an empty cell, and character 2 on piece
    // 99, which no cell has. The loader keeps both of them.
    auto level = readLevelText(R"({"level": [{"row": [{"id": 1, "type": "o"}, {"id": 7, "type": "e"}]}],
        "players": [{"id": 1, "type": "k", "startId": 7}, {"id": 2, "type": "m", "startId": 99}]})",
                               error);
    ASSERT_TRUE(level) << error;
    EXPECT_EQ(level->players.size(), 2u);
}

TEST(LevelReading, ThePreviewAloneTakesThePlainCodeP) {
    const char* text = R"({"level": [{"row": [{"id": 1, "type": "p"}]}]})";
    std::string error;
    // Without a third argument the strict set of codes applies, which is the one used for playable
    // levels.
    EXPECT_FALSE(readLevelText(text, error));
    EXPECT_NE(error.find("unknown piece code \"p\""), std::string::npos) << error;
    error.clear();
    // The very same text is now accepted, so the set of codes is all that makes the difference.
    // The error string was cleared before, so any message shown comes from this call.
    EXPECT_TRUE(readLevelText(text, error, LevelCodes::Preview)) << error;
}

TEST(LevelReading, AHugeUnknownCodeIsQuotedByItsStartOnly) {
    struct Case {
        std::string text;
        const char* reason;
    };
    // 3 * 1024 * 1024 is 3145728, the number of bytes the messages must give. Quoting the code in
    // full would put all of it into the log line.
    const std::string huge(3 * 1024 * 1024, 'x');
    // The first two cases place the long code in a cell and in a character, because both kinds of
    // message have to shorten it. The JSON is put together around it from two raw strings.
    const Case cases[] = {
        {R"({"level": [{"row": [{"id": 1, "type": ")" + huge + R"("}]}]})",
         "level[0].row[0].type: unknown piece code \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" (3145728 bytes)"},
        {R"({"level": [{"row": [{"id": 1, "type": "o"}]}], "players": [{"id": 1, "type": ")" + huge +
             R"(", "startId": 1}]})",
         "players[0].type: unknown character code \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" (3145728 bytes)"},
        // Short codes are quoted whole.
        {R"({"level": [{"row": [{"id": 1, "type": "zz"}]}]})", "level[0].row[0].type: unknown piece code \"zz\""},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(readLevelText(c.text, error));
        EXPECT_EQ(error, c.reason);
    }
}

TEST(CubeInfoMaking, CopiesTheCellAndStartsAtHealthOne) {
    auto level = sampleLevel();
    // A reference into the level, so it can be used only while something still owns that level.
    const auto& row = level->level[0].row;
    CubeInfo plain = recognizeCubeType(level, row[0]);
    EXPECT_EQ(plain.cubeId, 1);
    EXPECT_EQ(plain.cubeCode, "o");
    EXPECT_TRUE(plain.visible);
    EXPECT_EQ(plain.health, 1);
    CubeInfo hiddenDouble = recognizeCubeType(level, row[1]);
    EXPECT_FALSE(hiddenDouble.visible);
    EXPECT_EQ(hiddenDouble.health, 1); // the board builder raises "d" to 2 once the piece is made
}

TEST(CubeInfoMaking, EventsAreTheLevelsOwnListAndKeepItAlive) {
    auto level = sampleLevel();
    const auto& row = level->level[0].row;
    CubeInfo first = recognizeCubeType(level, row[0]);
    CubeInfo again = recognizeCubeType(level, row[0]);
    CubeInfo second = recognizeCubeType(level, row[1]);
    // The addresses are compared, not the contents: the info points at the list inside the level.
    // Two infos made from one cell consequently share their events, while fields such as cubeId
    // are separate in each.
    EXPECT_EQ(first.events.get(), &row[0].events); // not a copy
    EXPECT_EQ(again.events.get(), first.events.get());
    EXPECT_EQ(second.events.get(), &row[1].events);
    first.cubeId = 99; // two pieces never share a CubeInfo
    EXPECT_EQ(again.cubeId, 1);

    // This gives up the test's own share of the level. The events pointers must hold shares of
    // their own, or the reads below would use freed memory.
    level.reset(); // the board dropped its record; the piece still reads its events
    ASSERT_EQ(first.events->size(), 1u);
    EXPECT_EQ((*first.events)[0].type, "REMOVE");
    EXPECT_EQ((*first.events)[0].target, (std::vector<int32_t>{3}));
}

// The events pointer is never null in a new info, so code can loop over it without testing it
// first.
TEST(CubeInfoMaking, AFreshInfoHasAnEmptyEventList) {
    CubeInfo fresh;
    ASSERT_NE(fresh.events, nullptr);
    EXPECT_TRUE(fresh.events->empty());
    EXPECT_EQ(fresh.health, 1);
}

// With no level to share ownership of, the info cannot simply point into the cell. The cell is on
// the heap so that it can be destroyed before the events are read, which shows that they do not
// depend on it.
TEST(CubeInfoMaking, WithoutAnOwningLevelTheEventsAreHeldSafely) {
    auto cell = std::make_unique<LevelCubeDO>();
    cell->events.push_back(LevelCubeEventDO{"RECORD", {}, {}, {}});
    CubeInfo info = recognizeCubeType(nullptr, *cell);
    cell.reset();
    ASSERT_EQ(info.events->size(), 1u);
    EXPECT_EQ((*info.events)[0].type, "RECORD");
}

TEST(PrefabCatalogue, EveryPieceCodeHasItsTemplatePath) {
    const PrefabObjects prefabs;
    // The 18 codes that put something on the board, each with its path in the normal scene.
    const std::pair<const char*, const char*> table[] = {
        {"o", "Prefabs/o"},   {"f", "Prefabs/f"},   {"d", "Prefabs/d"},   {"b", "Prefabs/b"},
        {"bc", "Prefabs/bc"}, {"l", "Prefabs/l"},   {"n", "Prefabs/n"},   {"t", "Prefabs/t"},
        {"td", "Prefabs/td"}, {"rm", "Prefabs/rm"}, {"tm", "Prefabs/tm"}, {"ra", "Prefabs/ra"},
        {"rb", "Prefabs/rb"}, {"mt", "Prefabs/mt"}, {"i", "Prefabs/i"},   {"s", "Prefabs/s"},
        {"mr", "Prefabs/mr"}, {"me", "Prefabs/me"}};
    for (auto [code, path] : table) {
        SCOPED_TRACE(code);
        EXPECT_EQ(prefabs.pieceTemplatePath(code), path);
        // Only "o" and "f" have a template of their own for the tutorial; the other codes use the
        // normal one there too. The code is turned into a std::string because == on two char
        // pointers would compare addresses.
        std::string tutorialPath = std::string(code) == "o"   ? "Prefabs/o_tutorial"
                                   : std::string(code) == "f" ? "Prefabs/f_tutorial"
                                                              : path;
        EXPECT_EQ(prefabs.pieceTemplatePath(code, BoardScene::Tutorial), tutorialPath);
    }
    // An empty cell, the preview code and a character code all give no path, so the caller has to
    // be ready for an empty result.
    for (const char* code : {"e", "p", "k", ""})
        EXPECT_FALSE(prefabs.pieceTemplatePath(code)) << code;
}

TEST(PrefabCatalogue, CharacterTemplatesAndGhosts) {
    const PrefabObjects prefabs;
    EXPECT_EQ(prefabs.characterTemplatePath("k"), "Prefabs/k");
    EXPECT_EQ(prefabs.characterTemplatePath("m"), "Prefabs/m");
    EXPECT_EQ(prefabs.characterTemplatePath("k", BoardScene::Tutorial), "Prefabs/k");
    // Of the two characters only "m" has a separate tutorial template. The hint templates below do
    // not depend on the scene, so that lookup takes just the code.
    EXPECT_EQ(prefabs.characterTemplatePath("m", BoardScene::Tutorial), "Prefabs/m_tutorial");
    EXPECT_EQ(prefabs.characterHintTemplatePath("k"), "Prefabs/k_hint");
    EXPECT_EQ(prefabs.characterHintTemplatePath("m"), "Prefabs/m_hint");
    EXPECT_EQ(prefabs.getPlayerVessaFallObject(), "Prefabs/m_fall");
    EXPECT_FALSE(prefabs.characterTemplatePath("o"));
    EXPECT_FALSE(prefabs.characterHintTemplatePath("x"));
}

// R is offered once although two hints begin with it. Moving right drops "L", removes the first
// letter of the others and trims them, so "R U" and "RD" become "U" and "D". Moving up then uses
// up "U" and drops "D". A finished hint is not kept as an empty string, so an empty list can mean
// that a solution is complete or that no solution fits the move.
TEST(HintNarrowing, EachMoveKeepsTheSolutionsThatStartWithIt) {
    const std::vector<std::string> hints{"R U", "RD", "L"};
    EXPECT_EQ(offeredHintLetters(hints), (std::vector<char>{'R', 'L'}));
    std::vector<std::string> afterRight = narrowHints(hints, Direction::RIGHT);
    EXPECT_EQ(afterRight, (std::vector<std::string>{"U", "D"}));
    EXPECT_EQ(offeredHintLetters(afterRight), (std::vector<char>{'U', 'D'}));
    EXPECT_TRUE(narrowHints(afterRight, Direction::UP).empty());
    EXPECT_EQ(narrowHints(hints, Direction::LEFT), std::vector<std::string>{});
    EXPECT_TRUE(narrowHints(hints, Direction::DOWN).empty());
}

TEST(HintNarrowing, TrimsWhiteSpaceAndOffersLettersInFirstSeenOrder) {
    // Going up turns "U \t L  R " into "L  R": the white space at both ends goes, the double space
    // inside stays. "UUD" loses only one letter and becomes "UD". The empty hint offers no letter
    // and is never kept.
    const std::vector<std::string> hints{"U \t L  R ", "D", "UUD", "", "L"};
    EXPECT_EQ(offeredHintLetters(hints), (std::vector<char>{'U', 'D', 'L'}));
    EXPECT_EQ(narrowHints(hints, Direction::UP), (std::vector<std::string>{"L  R", "UD"}));
    EXPECT_EQ(hintLetter(Direction::LEFT), 'L');
    EXPECT_EQ(hintLetter(Direction::RIGHT), 'R');
    EXPECT_EQ(hintLetter(Direction::UP), 'U');
    EXPECT_EQ(hintLetter(Direction::DOWN), 'D');
}

TEST(DeviceLanguage, LocaleCodesMapToLanguageNames) {
    // Upper and lower case, "-" or "_" as separator and an ending such as ".UTF-8" make no
    // difference. Several codes may share a name, as "iw" and "he" do. For Chinese the region or
    // script decides: CN and Hans give simplified, TW and Hant traditional, and "zh" alone gives
    // plain Chinese.
    const std::pair<const char*, const char*> table[] = {
        {"tr", "Turkish"},
        {"en", "English"},
        {"EN-us", "English"},
        {"pt_BR", "Portuguese"},
        {"de_CH.UTF-8", "German"},
        {"nb_NO", "Norwegian"},
        {"nn", "Norwegian"},
        {"iw", "Hebrew"},
        {"he", "Hebrew"},
        {"sr", "SerboCroatian"},
        {"hr_HR", "SerboCroatian"},
        {"vi", "Vietnamese"},
        {"zh", "Chinese"},
        {"zh_CN", "ChineseSimplified"},
        {"zh-Hans", "ChineseSimplified"},
        {"zh_TW", "ChineseTraditional"},
        {"zh-Hant-HK", "ChineseTraditional"},
        {"gsw", "Unknown"},
        {"x", "Unknown"},
        {"", "Unknown"},
    };
    for (auto [code, name] : table)
        EXPECT_EQ(languageNameForLocale(code), name) << code;
}

// The list is searched in order of preference. "gsw_CH" is not recognised and is passed over,
// "de_CH" gives German, and "fr" after it has no say. If nothing is recognised, or the list is
// empty, the result is "Unknown", for which the language loader uses English.
TEST(DeviceLanguage, TheFirstKnownPreferredLocaleWins) {
    EXPECT_EQ(languageNameForLocales({"gsw_CH", "de_CH", "fr"}), "German");
    EXPECT_EQ(languageNameForLocales({"xx"}), "Unknown");
    EXPECT_EQ(languageNameForLocales({}), "Unknown");
}

} // namespace
} // namespace quarro
