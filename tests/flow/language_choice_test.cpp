// The interface language: the device's, the settings page's stored choice over it, and the run's over both;
// the settings page's language button, its stored choice and the scenes built after it.
#include "../game/game_harness.h"
#include "content/scenes/scenes.h"
#include "content/templates.h"
#include "flow/language_choice.h"
#include "flow/menu.h"
#include "level/language_name.h"
#include "level/level_controller.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace quarro::test {
namespace {

// Checks how the interface language is picked and where it shows. The first tests hand
// chooseLanguage a run's name, a device's name and an in-memory settings store, and look at the
// name returned and at the log. The next ones build the game scene over the shipped content, click
// the language button and read back both the page's texts and the stored choice. The last test
// shares one store between that scene and separately registered content, so a choice made by the
// button is seen by scenes loaded later.
Resources shipped() {
    return Resources(QUARRO_ASSETS_DIR);
}

TEST(LanguageChoice, TheRunBeatsTheStoredChoiceWhichBeatsTheDevice) {
    struct Case {
        // Names the case in failure messages through SCOPED_TRACE, since the cases share one test
        // body.
        const char* name;
        std::vector<std::string> locales; // the device's, most preferred first
        const char* run;                  // --lang
        // With nullopt the key is never written, which is a different case from a stored name the
        // game cannot use.
        std::optional<std::string> stored;
        const char* expected;
        const char* logged; // a part of the one log line, or nothing
    };
    // Two kinds of fallback are told apart here. A device language without a file ends in English
    // silently, as it_IT does. A stored name without a file is reported and then treated as if
    // nothing were stored: Klingon on a German device gives German, and Italian on an Italian
    // device falls through twice, to English.
    const Case cases[] = {
        {"a German device", {"de_DE.UTF-8"}, "", std::nullopt, "German", nullptr},
        {"a Spanish device", {"es-419"}, "", std::nullopt, "Spanish", nullptr},
        {"a French device", {"fr_CA"}, "", std::nullopt, "French", nullptr},
        {"a Russian device", {"ru"}, "", std::nullopt, "Russian", nullptr},
        {"a device whose first language the game does not name",
         {"gsw", "fr"},
         "",
         std::nullopt,
         "French",
         nullptr},
        {"a device language without a file", {"it_IT"}, "", std::nullopt, "English", nullptr},
        {"a device that says nothing", {}, "", std::nullopt, "English", nullptr},
        {"a stored choice over the device", {"de"}, "", "Russian", "Russian", nullptr},
        {"the run over a stored choice", {"de"}, "Spanish", "Russian", "Spanish", nullptr},
        {"the run over the device", {"de"}, "Turkish", std::nullopt, "Turkish", nullptr},
        {"a stored language the game does not have",
         {"de"},
         "",
         "Klingon",
         "German",
         "settings: player.language is \"Klingon\", a language the game has no file for in Languages; "
         "using German, the device's language"},
        {"a stored name that is a path", {"fr"}, "", "../Levels/1", "French", "\"../Levels/1\""},
        {"a stored choice the game lacks on a device without a file",
         {"it"},
         "",
         "Italian",
         "English",
         "using English (the device's language has no file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Log and store are new for each case, so a choice stored by one row cannot decide the
        // next.
        Log log;
        SettingsStore store(SettingsStore::memoryPath, log);
        // The name is stored as given, without a check against the languages there are; the
        // Klingon and path rows depend on that.
        if (c.stored) PlayerController(store).setLanguage(*c.stored);
        // Drops whatever opening and writing the store may have logged, so the counts below
        // concern chooseLanguage alone.
        log.clear();
        const LanguageSources sources{c.run, std::string(languageNameForLocales(c.locales)), &store};
        const std::string chosen = chooseLanguage(sources, shipped(), log);
        EXPECT_EQ(chosen, c.expected);
        if (c.logged) {
            // Has to be an ASSERT: front() on an empty list would be undefined.
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_NE(log.lines().front().find(c.logged), std::string::npos) << log.lines().front();
        } else {
            // The streamed front() is evaluated only when the expectation fails, that is when
            // there is a line to show.
            EXPECT_TRUE(log.lines().empty()) << log.lines().front();
        }
        // The choice is a language whose own file is read, not English in its place.
        std::optional<LanguageDO> words = LevelController(shipped(), log).LoadLanguageData(chosen);
        ASSERT_TRUE(words.has_value());
        // Words read from English in place of the chosen language would have "Play" here. The
        // check therefore needs every other language to use a different word for it.
        if (chosen != "English") {
            EXPECT_NE(words->play, "Play") << chosen;
        }
    }
}

TEST(LanguageChoice, AStoredValueOfAnotherKindIsReportedAndTheDeviceIsFollowed) {
    Log log;
    SettingsStore store(SettingsStore::memoryPath, log);
    // Puts an integer under the key that setLanguage fills with text, so the key exists but holds
    // no readable name.
    store.setInt(PlayerController::LANGUAGE_KEY, 3);
    log.clear();
    EXPECT_EQ(chooseLanguage({"", "Russian", &store}, shipped(), log), "Russian");
    bool said = false;
    // Searches all lines instead of demanding exactly one, so other messages about the value do
    // not fail the test.
    for (const std::string& line : log.lines())
        said = said || line.find("player.language cannot be read; using Russian") != std::string::npos;
    EXPECT_TRUE(said);
}

// Choosing must only read. If the German fallback were written to the store, it would count as the
// player's choice from then on and beat the device.
TEST(LanguageChoice, NoChoiceMeansNothingStored) {
    Log log;
    SettingsStore store(SettingsStore::memoryPath, log);
    EXPECT_EQ(chooseLanguage({"", "German", &store}, shipped(), log), "German");
    EXPECT_FALSE(store.has(PlayerController::LANGUAGE_KEY)) << "a later device language is still followed";
}

// The game scene over the shipped content, in `language`, with `before` run on its fresh store.
class ShippedGameWorld : public GameWorld {
  public:
    // The language is captured by value, so the scene builder does not depend on the constructor's
    // parameter staying alive.
    explicit ShippedGameWorld(std::string language,
                              const std::function<void(const PlayerController&)>& before = {})
        : GameWorld(QUARRO_ASSETS_DIR, before, [language](Scene& scene, SettingsStore* settings) {
              buildGameScene(scene, settings, language);
          }) {}
    // Returns a reference into the component, so it shows later changes of the text and must not
    // be kept past the scene. The static string gives the missing case something to refer to.
    const std::string& text(const std::string& path) {
        GameObject* o = scene().findAny(path);
        static const std::string none = "(no text)";
        return o && o->getComponent<Text>() ? o->getComponent<Text>()->text : none;
    }
    // Presses the language button as a player would: the settings page opened from the level selection.
    void pressLanguage() {
        // The page stays open after the first press, so later calls go straight to the button.
        // Opening it starts with settle(), because the way there leads through the level
        // selection.
        if (!shown("Canvas/Menu/Settings")) {
            ASSERT_TRUE(settle());
            press("Canvas/LevelSelection/MenuButton");
            press("Canvas/Menu/MainMenu/ButtonSettings");
            // A failed ASSERT here leaves only this helper; the calling test goes on and fails at
            // its own expectations.
            ASSERT_TRUE(shown("Canvas/Menu/Settings/ButtonLanguage"));
        }
        press("Canvas/Menu/Settings/ButtonLanguage");
    }
    // Clicks the component directly, without a pointer position, then runs one frame before the
    // caller looks at the page. The object must carry a Button; only its existence is checked.
    void press(const std::string& path) {
        GameObject* o = scene().findAny(path);
        ASSERT_NE(o, nullptr) << path;
        o->getComponent<Button>()->click();
        step();
    }
};

// The label names the chosen language in that language. The text beside it is the plain word for
// "language" while choice and scene agree, and otherwise the restart notice in the chosen
// language.
const char* const kChoice = "Canvas/Menu/Settings/ButtonLanguage/Label";
const char* const kNote = "Canvas/Menu/Settings/ButtonLanguageLabel/Text";

TEST(SettingsLanguage, TheButtonGoesThroughTheLanguagesInTheirOwnNamesAndStoresTheChoice) {
    // Nothing is stored yet, so the label starts from the scene's own language.
    ShippedGameWorld world("English");
    ASSERT_TRUE(world.settle());
    EXPECT_EQ(world.text(kChoice), "English");
    EXPECT_EQ(world.text(kNote), "Language");
    struct Step {
        const char* stored;
        const char* shown;
        const char* note; // in the chosen language
    };
    // The order is that of the button, starting after English and wrapping from Turkish back to
    // it. Each row builds on the press before, so rows cannot be moved or run alone.
    const Step steps[] = {
        {"French", "Français", "Appliquée au redémarrage"},
        {"German", "Deutsch", "Gilt nach einem Neustart"},
        {"Russian", "Русский", "Применится после перезапуска"},
        {"Spanish", "Español", "Se aplica al reiniciar"},
        {"Turkish", "Türkçe", "Yeniden başlatınca geçerli"},
        {"English", "English", "Language"}, // back to the language spoken: nothing waits for a restart
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.stored);
        world.pressLanguage();
        EXPECT_EQ(world.text(kChoice), s.shown);
        EXPECT_EQ(world.text(kNote), s.note);
        // The status is checked before the value, so an absent key is not mistaken for a wrong
        // name.
        const Lookup<std::string> stored = world.settings().getLanguage();
        ASSERT_EQ(stored.status, LookupStatus::Found);
        EXPECT_EQ(stored.value, s.stored);
    }
    EXPECT_EQ(world.text("Canvas/Menu/Settings/ButtonMusicLabel/Text"), "Music")
        << "the page itself speaks the scene's language until the next one is built";
}

TEST(SettingsLanguage, AStoredChoiceIsShownWhenTheSceneOpens) {
    struct Case {
        const char* speaking; // the scene's language
        const char* stored;
        const char* shown;
        const char* note;
    };
    // The note depends on comparing the stored choice with the scene's language. Russian over
    // Russian needs no restart and shows the plain word; German stored under a Spanish scene shows
    // the notice in German. Klingon counts as no choice, so the label falls back to the scene's
    // French.
    const Case cases[] = {
        {"Russian", "Russian", "Русский", "Язык"},
        {"Spanish", "German", "Deutsch", "Gilt nach einem Neustart"}, // --lang Spanish over a stored German
        {"French", "Klingon", "Français", "Langue"},                  // a stored name without a file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.speaking) + " stored " + c.stored);
        ShippedGameWorld world(c.speaking, [&c](const PlayerController& pc) { pc.setLanguage(c.stored); });
        ASSERT_TRUE(world.settle());
        EXPECT_EQ(world.text(kChoice), c.shown);
        EXPECT_EQ(world.text(kNote), c.note);
    }
    // Read without settle(): the page's texts are there as soon as the scene is built.
    ShippedGameWorld russian("Russian");
    EXPECT_EQ(russian.text("Canvas/Menu/Settings/ButtonMusicLabel/Text"), "Музыка");
}

// The scenes the content registers, each built in the language chosen as it is built.
struct ContentWorld {
    // Only a pointer to the store goes into the config, so the store must outlive this object. An
    // empty run means no --lang was given.
    explicit ContentWorld(SettingsStore& store, std::string run = {}, std::string device = "English")
        : engine(shipped()) {
        ContentConfig config;
        config.settings = &store;
        config.language = std::move(run);
        config.deviceLanguage = std::move(device);
        registerContent(engine, config);
    }
    std::string lobbyPrompt() {
        // The scene is loaded at the call, not in the constructor, so the language follows what
        // the store holds at that moment. The two bracketed results keep a scene that failed to
        // load apart from a missing prompt.
        if (!engine.scenes().loadNow(kStartScene)) return "(not built)";
        GameObject* tap = engine.activeScene()->find("Canvas/StartPrompt/TapToStart");
        return tap ? tap->getComponent<Text>()->text : "(no prompt)";
    }
    Engine engine;
};

TEST(SettingsLanguage, TheChoiceIsSpokenByTheScenesBuiltAfterItAndTheRunStillOverridesIt) {
    ShippedGameWorld world("German");
    // Borrowed from the game scene's world, which therefore has to stay alive as long as the
    // content engines below.
    SettingsStore& store = *world.store;
    {
        ContentWorld device(store, "", "German");
        EXPECT_EQ(device.lobbyPrompt(), "Zum Starten tippen") << "the device's language without a choice";
    }
    world.pressLanguage(); // German, then Russian
    ASSERT_EQ(world.settings().getLanguage().value, "Russian");
    // The device is still German, so a Russian prompt can only come from the stored choice.
    ContentWorld chosen(store, "", "German");
    EXPECT_EQ(chosen.lobbyPrompt(), "Коснись, чтобы начать");
    ContentWorld run(store, "Spanish", "German");
    EXPECT_EQ(run.lobbyPrompt(), "Toca para empezar") << "--lang for the run";
    EXPECT_EQ(world.settings().getLanguage().value, "Russian") << "--lang does not replace the choice";
}

} // namespace
} // namespace quarro::test
