// The tutorial scene's menu: its music and sound switches, the stored switches at start, and the restart question.
#include <gtest/gtest.h>

#include "tutorial/menu_tutorial.h"
#include "tutorial_harness.h"

#include <string>
#include <string_view>

namespace quarro::test {
namespace {

MenuTutorial& menuOf(TutorialWorld& world) { return *world.scene().findComponent<MenuTutorial>(); }

struct SwitchCase {
    const char* name;
    const char* button;
    std::string_view key;
    void (MenuTutorial::*press)();
    // Whether the scene runs with the switch on.
    bool (*appliedOn)(GameScriptTutorial&);
};

const SwitchCase kSwitches[] = {
    {"music", "ButtonMusic", PlayerController::MUSIC_STATUS_KEY, &MenuTutorial::musicButtonClick,
     [](GameScriptTutorial& s) { return s.musicSoundOpen; }},
    {"sound", "ButtonSound", PlayerController::SOUND_STATUS_KEY, &MenuTutorial::soundButtonClick,
     [](GameScriptTutorial& s) { return s.audioSoundOpen; }},
};

// The steps only let the settings page open at their own time, so the switches are pressed on the menu.
TEST(TutorialMenu, MusicAndSoundStoreTheirFlagShowTheirCrossAndApply) {
    for (const SwitchCase& c : kSwitches) {
        TutorialWorld world;
        MenuTutorial& menu = menuOf(world);
        GameObject& cross = *world.scene().findAny(std::string("Canvas/Menu/Settings/") + c.button + "/Cross");
        ASSERT_FALSE(cross.shown()) << c.name << " starts on";
        for (bool on : {false, true}) {
            (menu.*c.press)();
            EXPECT_EQ(world.settings().getInt(c.key, -1), on ? 1 : 0) << c.name;
            EXPECT_EQ(cross.shown(), !on) << c.name;
            EXPECT_EQ(c.appliedOn(world.script()), on) << c.name;
        }
    }
}

TEST(TutorialMenu, SwitchesStoredOffShowTheirCrossWhenTheSceneOpens) {
    for (const SwitchCase& c : kSwitches) {
        TutorialWorld world([&c](const PlayerController& settings) {
            if (c.key == PlayerController::MUSIC_STATUS_KEY)
                settings.setMusicStatus(false);
            else
                settings.setSoundStatus(false);
        });
        EXPECT_TRUE(world.scene().findAny(std::string("Canvas/Menu/Settings/") + c.button + "/Cross")->shown())
            << c.name;
        EXPECT_FALSE(c.appliedOn(world.script())) << c.name;
    }
}

// The question opens from the menu's restart button; its yes closes the menu, ends the pause and
// puts the characters back where the level starts.
TEST(TutorialMenu, RestartYesClosesTheMenuAndPutsTheCharactersBack) {
    TutorialWorld world;
    world.passIntro();
    const auto start = world.cells();
    world.doSteps(1);
    ASSERT_NE(world.cells(), start);
    MenuTutorial& menu = menuOf(world);
    menu.openMenu();
    EXPECT_TRUE(world.shown("Canvas/Menu/MainMenu"));
    EXPECT_TRUE(world.character(0).paused) << "the open menu pauses the board";
    menu.restartButtonClick();
    EXPECT_TRUE(world.shown("Canvas/Menu/MainMenu/RestartQuestion"));
    menu.restartClickNo();
    EXPECT_FALSE(world.shown("Canvas/Menu/MainMenu/RestartQuestion"));
    EXPECT_TRUE(menu.isMenuOpen);
    menu.restartButtonClick();
    menu.restartClickYes();
    world.step();
    EXPECT_FALSE(world.shown("Canvas/Menu/MainMenu/RestartQuestion"));
    EXPECT_FALSE(menu.isMenuOpen);
    EXPECT_FALSE(world.shown("Canvas/Menu/MainMenu"));
    EXPECT_FALSE(world.character(0).paused);
    EXPECT_EQ(world.cells(), start);
}

} // namespace
} // namespace quarro::test
