// Tests of the shipped language files: every key of the language record is there, read and worded.
#include "engine/json.h"
#include "engine/resources.h"
#include "level/level_controller.h"
#include "level/level_data.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quarro {
namespace {

namespace fs = std::filesystem;

// Levels the game is planned to ship; the per-level lists are written for all of them, so they
// stay complete as level files arrive.
constexpr size_t plannedLevels = 20;

// Pairs the name of a JSON key with a pointer to the string member of R that should hold its text.
// One loop can then check any record through record.*field. The key is a view of a string literal,
// which lives as long as the program, so the tables can be constexpr.
template <class R> struct TextKey {
    std::string_view key;
    std::string R::*field;
};

// The key tables below are compared with the file in both directions. The size checks make sure
// a field added to a record cannot be forgotten here: every record is nothing but its texts.
constexpr std::array<TextKey<RestartPanelLang>, 4> restartKeys{{
    {"title", &RestartPanelLang::title},
    {"message", &RestartPanelLang::message},
    {"yes", &RestartPanelLang::yes},
    {"no", &RestartPanelLang::no},
}};
// With four rows the record must be exactly four strings large. A fifth std::string member makes
// the sizes differ, and the build stops until the table has a fifth row. Only the size is compared
// here: whether each key is paired with the right member is left to the value comparison in
// expectSection.
static_assert(sizeof(RestartPanelLang) == restartKeys.size() * sizeof(std::string));

// This table serves two sections, showHintPanel and quitGamePanel, as both are records of this
// type. A text added here is therefore demanded from both sections of every language file, even if
// only one of the panels shows it.
constexpr std::array<TextKey<ShowHintPanelLang>, 6> showHintKeys{{
    {"title", &ShowHintPanelLang::title},
    {"message", &ShowHintPanelLang::message},
    {"yes", &ShowHintPanelLang::yes},
    {"no", &ShowHintPanelLang::no},
    {"noHintText", &ShowHintPanelLang::noHintText},
    {"ok", &ShowHintPanelLang::ok},
}};
static_assert(sizeof(ShowHintPanelLang) == showHintKeys.size() * sizeof(std::string));

constexpr std::array<TextKey<IAPPanelLang>, 9> iapKeys{{
    {"successTitle", &IAPPanelLang::successTitle},
    {"successMessage", &IAPPanelLang::successMessage},
    {"failTitle", &IAPPanelLang::failTitle},
    {"failMessage", &IAPPanelLang::failMessage},
    {"ok", &IAPPanelLang::ok},
    {"messageTitle", &IAPPanelLang::messageTitle},
    {"waiting", &IAPPanelLang::waiting},
    {"removeAds", &IAPPanelLang::removeAds},
    {"adsRemoved", &IAPPanelLang::adsRemoved},
}};
static_assert(sizeof(IAPPanelLang) == iapKeys.size() * sizeof(std::string));

constexpr std::array<TextKey<RateUsPanelLang>, 2> rateUsKeys{{
    {"rateus", &RateUsPanelLang::rateus},
    {"later", &RateUsPanelLang::later},
}};
static_assert(sizeof(RateUsPanelLang) == rateUsKeys.size() * sizeof(std::string));

constexpr std::array<TextKey<ServicesPanelLang>, 6> servicesKeys{{
    {"consentTitle", &ServicesPanelLang::consentTitle},
    {"consentMessage", &ServicesPanelLang::consentMessage},
    {"consentOk", &ServicesPanelLang::consentOk},
    {"restorePurchases", &ServicesPanelLang::restorePurchases},
    {"adHeading", &ServicesPanelLang::adHeading},
    {"adTutorial", &ServicesPanelLang::adTutorial},
}};
static_assert(sizeof(ServicesPanelLang) == servicesKeys.size() * sizeof(std::string));

constexpr std::array<TextKey<TutorialIntroLang>, 2> tutorialIntroKeys{{
    {"title", &TutorialIntroLang::title},
    {"ok", &TutorialIntroLang::ok},
}};
static_assert(sizeof(TutorialIntroLang) == tutorialIntroKeys.size() * sizeof(std::string));

constexpr std::array<TextKey<GSConnectionTestPanelLang>, 4> connectionKeys{{
    {"title", &GSConnectionTestPanelLang::title},
    {"message", &GSConnectionTestPanelLang::message},
    {"retry", &GSConnectionTestPanelLang::retry},
    {"waiting", &GSConnectionTestPanelLang::waiting},
}};
static_assert(sizeof(GSConnectionTestPanelLang) == connectionKeys.size() * sizeof(std::string));

using T = TutorialPanelLang;
// The stated length has to equal the number of rows: 12 named texts, 18 numbered descriptions,
// then finishDescription and ok make 32. With a row too few, the last entry would be an empty key
// with a null field. The size check below would still pass, and only the key comparison at run
// time would show it.
constexpr std::array<TextKey<T>, 32> tutorialKeys{{
    {"crossOverAllCubeText", &T::crossOverAllCubeText},
    {"firstFallMessage", &T::firstFallMessage},
    {"playerFreeText", &T::playerFreeText},
    {"menuButtonHandText", &T::menuButtonHandText},
    {"settingsButtonHandText", &T::settingsButtonHandText},
    {"joystickButtonHandText", &T::joystickButtonHandText},
    {"closeMenuText", &T::closeMenuText},
    {"tapJoyStickText", &T::tapJoyStickText},
    {"useHintButtonText", &T::useHintButtonText},
    {"bonusHintText", &T::bonusHintText},
    {"useHintMovementText", &T::useHintMovementText},
    {"staticTitle", &T::staticTitle},
    {"panel1Description", &T::panel1Description},
    {"panel2Description", &T::panel2Description},
    {"panel3Description", &T::panel3Description},
    {"panel4Description", &T::panel4Description},
    {"panel5Description", &T::panel5Description},
    {"panel6Description", &T::panel6Description},
    {"panel7Description", &T::panel7Description},
    {"panel8Description", &T::panel8Description},
    {"panel9Description", &T::panel9Description},
    {"panel10Description", &T::panel10Description},
    {"panel11Description", &T::panel11Description},
    {"panel12Description", &T::panel12Description},
    {"panel13Description", &T::panel13Description},
    {"panel14Description", &T::panel14Description},
    {"panel15Description", &T::panel15Description},
    {"panel16Description", &T::panel16Description},
    {"panel17Description", &T::panel17Description},
    {"panel18Description", &T::panel18Description},
    {"finishDescription", &T::finishDescription},
    {"ok", &T::ok},
}};
static_assert(sizeof(TutorialPanelLang) == tutorialKeys.size() * sizeof(std::string));

constexpr std::array<TextKey<GamePanelLang>, 10> gamePanelKeys{{
    {"undo", &GamePanelLang::undo},
    {"restart", &GamePanelLang::restart},
    {"info", &GamePanelLang::info},
    {"ok", &GamePanelLang::ok},
    {"fellIntoGap", &GamePanelLang::fellIntoGap},
    {"fellOffBoard", &GamePanelLang::fellOffBoard},
    {"piecesLeft", &GamePanelLang::piecesLeft},
    {"lastCharacterLost", &GamePanelLang::lastCharacterLost},
    {"levelComplete", &GamePanelLang::levelComplete},
    {"noWayToFinish", &GamePanelLang::noWayToFinish},
}};
static_assert(sizeof(GamePanelLang) == gamePanelKeys.size() * sizeof(std::string));

constexpr std::array<TextKey<LobbyLang>, 2> lobbyKeys{{
    {"tapToStart", &LobbyLang::tapToStart},
    {"pressAnyKey", &LobbyLang::pressAnyKey},
}};
static_assert(sizeof(LobbyLang) == lobbyKeys.size() * sizeof(std::string));

constexpr std::array<TextKey<SettingsPanelLang>, 7> settingsPanelKeys{{
    {"music", &SettingsPanelLang::music},
    {"sound", &SettingsPanelLang::sound},
    {"joystick", &SettingsPanelLang::joystick},
    {"reducedMotion", &SettingsPanelLang::reducedMotion},
    {"deadEndNotice", &SettingsPanelLang::deadEndNotice},
    {"language", &SettingsPanelLang::language},
    {"languageNote", &SettingsPanelLang::languageNote},
}};
static_assert(sizeof(SettingsPanelLang) == settingsPanelKeys.size() * sizeof(std::string));

// These texts stand directly in the root object beside the sections, so EveryFileHasEveryKeyWorded
// checks them in a loop of its own instead of through expectSection.
constexpr std::array<TextKey<LanguageDO>, 4> languageTextKeys{{
    {"gameover", &LanguageDO::gameover},
    {"play", &LanguageDO::play},
    {"pause", &LanguageDO::pause},
    {"videoTitle", &LanguageDO::videoTitle},
}};

// The counterpart of TextKey for members that are lists of texts, one entry per level. It needs no
// template parameter because all such lists belong to LanguageDO itself.
struct ListKey {
    std::string_view key;
    std::vector<std::string> LanguageDO::*field;
    bool entriesMayBeBlank; // a blank introduction means the level has none
};
// Only the lengths and the blank entries of these lists are checked, in
// PerLevelListsCoverEveryLevel. The key test uses this table just for the names of the keys.
constexpr std::array<ListKey, 3> languageListKeys{{
    {"watchVideo", &LanguageDO::watchVideo, false},
    {"introduction", &LanguageDO::introduction, true},
    {"videoDescription", &LanguageDO::videoDescription, false},
}};

// The panel sections, in the order of the record; the size check covers the top-level record.
constexpr std::array<std::string_view, 12> languageSections{
    "restartPanel",  "showHintPanel", "quitGamePanel", "iapPanel", "rateUsPanel", "tutorialPanel",
    "tutorialIntro", "gSConnectionTestPanelLang", "gamePanel", "lobby", "settingsPanel", "servicesPanel"};
// The sum is 4 strings, 3 vectors and 12 sections, with ShowHintPanelLang counted twice because
// quitGamePanel has that type too. A new section must be added to this sum, to languageSections
// and to the expectSection calls; the build enforces only the first of these. The sum holds as
// long as the compiler puts no padding between the members.
static_assert(sizeof(LanguageDO) ==
              languageTextKeys.size() * sizeof(std::string) +
                  languageListKeys.size() * sizeof(std::vector<std::string>) + sizeof(RestartPanelLang) +
                  2 * sizeof(ShowHintPanelLang) + sizeof(IAPPanelLang) + sizeof(RateUsPanelLang) +
                  sizeof(TutorialPanelLang) + sizeof(TutorialIntroLang) + sizeof(GSConnectionTestPanelLang) +
                  sizeof(GamePanelLang) + sizeof(LobbyLang) + sizeof(SettingsPanelLang) + sizeof(ServicesPanelLang));

// An empty text counts as blank, since the loop ends without finding anything. The cast is needed
// because std::isspace is undefined for negative values, and the bytes of non-ASCII UTF-8 letters
// are negative where char is signed.
bool isBlank(std::string_view text) {
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

// The keys of a JSON object; a key written twice is reported, as the reader would keep only the last.
std::set<std::string> keysOf(const json::Value& object) {
    std::set<std::string> keys;
    // The value must already be known to be an object; both callers assert its type first. EXPECT
    // does not stop the loop, so all the repeated keys of one object are reported in a single run.
    for (const json::Member& m : object.asObject())
        EXPECT_TRUE(keys.insert(m.key).second) << "\"" << m.key << "\" is written twice";
    return keys;
}

// Works for TextKey and ListKey tables alike, as it reads nothing but the key. The views are
// copied into strings so that the result has the same type as that of keysOf and the two sets can
// be compared directly.
template <class Table> std::set<std::string> keysOfTable(const Table& table) {
    std::set<std::string> keys;
    for (const auto& entry : table)
        keys.insert(std::string(entry.key));
    return keys;
}

// The file's section has exactly the record's keys, each a worded text that the loader put in
// the field of that name.
template <class R, size_t N>
void expectSection(const json::Value& file, std::string_view section, const R& record,
                   const std::array<TextKey<R>, N>& table) {
    // Adds the section's name to each failure below. A failed ASSERT returns only from this
    // helper, so the calling test still goes on to the remaining sections.
    SCOPED_TRACE(std::string(section));
    const json::Value* object = file.find(section);
    ASSERT_NE(object, nullptr) << "the section is missing";
    ASSERT_EQ(object->type(), json::Type::Object);
    // Comparing whole sets finds errors both ways. A key misspelt as "tittle" shows up once as a
    // key the record does not have and once as the missing "title".
    EXPECT_EQ(keysOf(*object), keysOfTable(table));
    for (const auto& [key, field] : table) {
        const json::Value* value = object->find(key);
        if (!value) continue; // reported by the key comparison
        // The type has to be settled before asString is used on the value.
        ASSERT_EQ(value->type(), json::Type::String) << key;
        EXPECT_FALSE(isBlank(value->asString())) << key << " has no text";
        // The file's own text is the expected value, so no wording is repeated in the test. A
        // loader that put "yes" into the field no is noticed here as soon as the two texts differ.
        EXPECT_EQ(record.*field, value->asString()) << key << " is not read into its field";
    }
}

// The order of the members matters: they are constructed from top to bottom, and the controller is
// built from the resources and the log above it. Each test gets a new fixture and so begins with
// an empty log.
class ShippedLanguages : public ::testing::Test {
  protected:
    Resources shipped{fs::path(QUARRO_ASSETS_DIR)};
    Log log;
    LevelController controller{shipped, log};

    // Level files are named by their number; the tutorial's board is not a level.
    size_t shippedLevelCount() const {
        // A name such as "12" is counted by its first character. The test for an empty name must
        // come first, because front() may not be called on an empty string.
        size_t count = 0;
        for (const std::string& name : shipped.list("Levels"))
            if (!name.empty() && std::isdigit(static_cast<unsigned char>(name.front()))) ++count;
        return count;
    }
};

// Reads each file twice, once through the controller and once as plain JSON. The JSON shows which
// keys are really written, which the record cannot tell, since an absent text simply arrives there
// as an empty string.
TEST_F(ShippedLanguages, EveryFileHasEveryKeyWorded) {
    std::vector<std::string> languages = shipped.list("Languages");
    // Also guards against an empty or misplaced folder: the loop below would then run zero times
    // and the test would pass without having checked a thing.
    ASSERT_NE(std::find(languages.begin(), languages.end(), "English"), languages.end())
        << "English is what every other language falls back to";
    for (const std::string& name : languages) {
        SCOPED_TRACE(name);
        // One log serves all the languages, so it is emptied for each; otherwise a line about one
        // file would be blamed on the next.
        log.clear();
        std::optional<LanguageDO> language = controller.LoadLanguageData(name);
        ASSERT_TRUE(language.has_value());
        // A returned record alone proves little, because a malformed file is replaced by the
        // English texts. That replacement writes a line to the log, so the log must be empty as
        // well. The message after << is evaluated only on failure, when front() has a line to
        // return.
        EXPECT_TRUE(log.lines().empty()) << log.lines().front();

        std::optional<std::string> text = shipped.loadText("Languages/" + name);
        ASSERT_TRUE(text.has_value());
        json::Result parsed = json::parse(*text);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        // A reference into parsed, which therefore has to live until the end of this pass of the
        // loop.
        const json::Value& file = *parsed.value;
        ASSERT_EQ(file.type(), json::Type::Object);

        // The root must have exactly 4 texts, 3 lists and 12 sections, 19 keys in all. A section
        // that the record does not know is as much an error as one that is absent.
        std::set<std::string> expected = keysOfTable(languageTextKeys);
        expected.merge(keysOfTable(languageListKeys));
        expected.insert(languageSections.begin(), languageSections.end());
        EXPECT_EQ(keysOf(file), expected);

        for (const auto& [key, field] : languageTextKeys) {
            const json::Value* value = file.find(key);
            // Unlike in expectSection, a failed ASSERT here leaves the whole test, so the
            // remaining languages are not looked at.
            ASSERT_NE(value, nullptr) << key;
            ASSERT_EQ(value->type(), json::Type::String) << key;
            EXPECT_FALSE(isBlank(value->asString())) << key << " has no text";
            EXPECT_EQ((*language).*field, value->asString()) << key;
        }

        // The section name and the record member are paired by hand. The compiler checks only that
        // the table fits the type of the record.
        expectSection(file, "restartPanel", language->restartPanel, restartKeys);
        expectSection(file, "showHintPanel", language->showHintPanel, showHintKeys);
        expectSection(file, "quitGamePanel", language->quitGamePanel, showHintKeys);
        expectSection(file, "iapPanel", language->iapPanel, iapKeys);
        expectSection(file, "rateUsPanel", language->rateUsPanel, rateUsKeys);
        expectSection(file, "tutorialPanel", language->tutorialPanel, tutorialKeys);
        expectSection(file, "tutorialIntro", language->tutorialIntro, tutorialIntroKeys);
        expectSection(file, "gSConnectionTestPanelLang", language->gSConnectionTestPanelLang, connectionKeys);
        expectSection(file, "gamePanel", language->gamePanel, gamePanelKeys);
        expectSection(file, "lobby", language->lobby, lobbyKeys);
        expectSection(file, "settingsPanel", language->settingsPanel, settingsPanelKeys);
        expectSection(file, "servicesPanel", language->servicesPanel, servicesKeys);
    }
}

// Looks at the loaded record only. That the lists' keys are present in the file is the business of
// the test above.
TEST_F(ShippedLanguages, PerLevelListsCoverEveryLevel) {
    // With 3 level files the lists still need 20 entries, and with 25 level files they need 25.
    const size_t levels = std::max(plannedLevels, shippedLevelCount());
    for (const std::string& name : shipped.list("Languages")) {
        std::optional<LanguageDO> language = controller.LoadLanguageData(name);
        ASSERT_TRUE(language.has_value()) << name;
        for (const auto& [key, field, mayBeBlank] : languageListKeys) {
            SCOPED_TRACE(name + " " + std::string(key));
            const std::vector<std::string>& entries = (*language).*field;
            // Longer lists are accepted; an entry is needed for each level, but extra ones do no
            // harm.
            EXPECT_GE(entries.size(), levels);
            // Skips only the search for blank entries. The length has been checked before, because
            // a level without an introduction still needs its blank entry to keep the later ones
            // in place.
            if (mayBeBlank) continue;
            // Entry 0 belongs to level 1, hence i + 1 in the message. Entries beyond the required
            // number must have a text too.
            for (size_t i = 0; i < entries.size(); ++i)
                EXPECT_FALSE(isBlank(entries[i])) << "level " << i + 1 << " has no text";
        }
    }
}

} // namespace
} // namespace quarro
