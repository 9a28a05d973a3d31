// Tests of the lobby: the held background load of the game scene, the fade on a tap and the hand-over.
#include "content/scenes/scenes.h"
#include "content/templates.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "flow/lobby_script_external.h"
#include "store/player_controller.h"
#include "store/settings_store.h"

#include <functional>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace quarro {
namespace {

// Counts how often the stand-in game scene woke up.
class WakeCounter : public Component {
  public:
    // Only the address of the caller's counter is kept, so the counter must outlive every scene
    // that holds this component. Lobby ensures it by declaring gameAwakes before its engine, which
    // is therefore destroyed first.
    explicit WakeCounter(int& awakes) : awakes_(&awakes) {}
    void awake() override { ++*awakes_; }

  private:
    int* awakes_;
};

// The defaults leave both switches on, so a test names a switch just when its value matters.
struct Switches {
    bool music = true;
    bool sound = true;
};

// The game's content with the real lobby, and a small stand-in for the game scene when asked.
class Lobby {
  public:
    // The stored switches are written before the lobby is loaded, so the scene finds them in place
    // from its first frame.
    explicit Lobby(float frameTime, bool withGameScene = true, Switches switches = {}) : dt(frameTime) {
        engine.screen().width = 1920;
        engine.screen().height = 1080;
        PlayerController(store).setMusicStatus(switches.music);
        PlayerController(store).setSoundStatus(switches.sound);
        // Only the lobby and the stand-in: the test decides whether a game scene exists at all.
        registerTemplates(engine.templates());
        // The scene builders capture this, so a Lobby has to stay at one address for as long as
        // its engine lives.
        engine.scenes().add("lobby", [this](Scene& s) { buildStartScene(s, &store); });
        if (withGameScene)
            engine.scenes().add(LobbyScriptExternal::gameSceneName, [this](Scene& s) {
                // The count goes up on waking and not on building, which lets a test tell a scene
                // held in the background from one that has taken over.
                s.createObject("GameStandIn").addComponent<WakeCounter>(gameAwakes);
            });
        // A constructor cannot hold an ASSERT, which returns from the function, so a failed load
        // is reported here with EXPECT.
        EXPECT_TRUE(engine.scenes().loadNow("lobby"));
        controller = engine.activeScene()->findComponent<LobbyScriptExternal>();
        EXPECT_NE(controller, nullptr);
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine.step(dt);
    }
    // Frames in `seconds`; the frame times used here divide a second exactly.
    int frames(float seconds) const { return static_cast<int>(std::lround(seconds / dt)); }
    // Press and release are both given before the next frame, so a step must follow before the
    // lobby can react.
    void tap() {
        Vec2 at{960, 300};
        engine.input().pressPointer(at);
        engine.input().releasePointer(at);
    }
    // Runs the frames up to the one in which the load is asked for (1 s after the first frame).
    void stepUntilLoading() { step(1 + frames(1)); }

    std::string sceneName() const { return engine.activeScene()->name(); }
    // Reads the cover through the controller, so it is meant for the time before the game scene
    // replaces the lobby.
    float coverAlpha() const { return controller->lobbyBlockObject->color.a; }
    float markerAlpha() const {
        return engine.activeScene()->find("Canvas/StartPrompt")->getComponent<CanvasGroup>()->alpha;
    }

    float dt;
    int gameAwakes = 0;
    Log storeLog;
    // The store is built with storeLog and so must be declared after it.
    SettingsStore store{SettingsStore::memoryPath, storeLog};
    Engine engine; // torn down before the store, which its scenes may still use
    Handle<LobbyScriptExternal> controller;
};

// Binary fractions of a second, so that clocks and delays add up without rounding.
class LobbyTiming : public ::testing::TestWithParam<float> {};
// A second is 4 frames at the first value and 64 at the second, so the same timing is checked with
// coarse and fine steps.
INSTANTIATE_TEST_SUITE_P(FrameTimes, LobbyTiming, ::testing::Values(0.25f, 1.0f / 64.0f));

TEST_P(LobbyTiming, TheGameSceneIsAskedForOneSecondInAndHeldBack) {
    Lobby lobby(GetParam());
    // The second is counted from the first frame. With frames of 0.25 s, frames 1 to 4 lie 0 to
    // 0.75 s after it, and frame 5 is the first at a full second.
    lobby.step(lobby.frames(1));
    EXPECT_EQ(lobby.controller->asyncLoad, nullptr) << "not before a full second";

    lobby.step();
    const auto load = lobby.controller->asyncLoad;
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->name, "game");
    EXPECT_FALSE(load->allowSceneActivation);
    EXPECT_FALSE(load->failed);

    // Three more seconds give the load ample time, so a progress of 0.9 means it is waiting for
    // activation and not still building.
    lobby.step(lobby.frames(3));
    EXPECT_FLOAT_EQ(load->progress, 0.9f) << "built in the background";
    EXPECT_FALSE(load->isDone);
    EXPECT_EQ(lobby.gameAwakes, 0) << "a held scene does not wake";
    EXPECT_EQ(lobby.sceneName(), "lobby");
    EXPECT_FLOAT_EQ(lobby.coverAlpha(), 0);
}

TEST_P(LobbyTiming, ATapFadesToTheCoverInOneSecondThenTheGameSceneTakesOver) {
    Lobby lobby(GetParam());
    const Color clear = lobby.controller->lobbyBlockObject->color;

    lobby.tap(); // too early: nothing is loading yet
    lobby.step();
    // Together with the step above this runs the frames of stepUntilLoading, so a load exists by
    // now. The fade still has not begun, which shows that the early tap was dropped and not kept
    // for later.
    lobby.step(lobby.frames(1));
    EXPECT_FALSE(lobby.controller->startAnimating);
    EXPECT_FLOAT_EQ(lobby.coverAlpha(), 0);
    lobby.step(lobby.frames(0.5f)); // the load is under way and the stand-in is built

    lobby.tap();
    lobby.step();
    ASSERT_TRUE(lobby.controller->startAnimating);
    const int fadeFrames = lobby.frames(1);
    // The frame that takes the tap already counts towards the fade. With frames of 0.25 s the loop
    // sees 0.25, 0.5 and 0.75, and its last step brings the cover to 1.
    for (int k = 1; k < fadeFrames; ++k) {
        EXPECT_FLOAT_EQ(lobby.coverAlpha(), static_cast<float>(k) * lobby.dt) << "frame " << k;
        // If this tap restarted the fade, the alpha would fall behind k * dt in the next round.
        if (k == fadeFrames / 2) lobby.tap(); // a second tap changes nothing
        lobby.step();
    }
    EXPECT_FLOAT_EQ(lobby.coverAlpha(), 1);
    const Color covered = lobby.controller->lobbyBlockObject->color;
    // Setting both alphas to 0 leaves just the colour channels to compare.
    EXPECT_EQ(covered.withAlpha(0), clear.withAlpha(0)) << "the cover keeps its colour";
    EXPECT_FALSE(lobby.controller->asyncLoad->allowSceneActivation) << "the fade has only just covered";
    EXPECT_EQ(lobby.sceneName(), "lobby");

    // The load is copied out first because the next frame replaces the lobby, and its controller
    // with it.
    const auto load = lobby.controller->asyncLoad;
    lobby.step();
    EXPECT_TRUE(load->allowSceneActivation);
    EXPECT_TRUE(load->isDone);
    EXPECT_EQ(lobby.sceneName(), "game");
    EXPECT_EQ(lobby.gameAwakes, 1);
}

TEST(Lobby, AnyKeyStartsTheFadeAsATapDoes) {
    // One named key, one arrow and one key without a name of its own cover the different ways a
    // key press arrives.
    const std::function<void(Input&)> presses[] = {
        [](Input& in) { in.pressKey(Key::Return); },
        [](Input& in) { in.pressKey(Key::Left); },
        [](Input& in) { in.pressOtherKey(); }, // a letter or the space bar
    };
    for (const auto& press : presses) {
        // Each press gets a fresh lobby, since a fade already started would hide whether this
        // press works.
        Lobby lobby(0.25f);
        lobby.stepUntilLoading();
        press(lobby.engine.input());
        lobby.step();
        EXPECT_TRUE(lobby.controller->startAnimating);
        // One frame of 0.25 s gives a quarter of the one-second fade, the same as after a tap.
        EXPECT_FLOAT_EQ(lobby.coverAlpha(), 0.25f);
    }
}

TEST(Lobby, ThePromptSaysHowToStartInTheLanguageOfTheGame) {
    struct Case {
        const char* language;
        const char* tap;
        const char* key;
    };
    const Case cases[] = {{"English", "Tap to start", "Press any key"},
                          {"Turkish", "Başlamak için dokun", "Bir tuşa bas"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The Lobby fixture has no way to choose a language, so this test builds its own engine
        // and loads the scene without a store. No frame is stepped: the texts must be right as
        // soon as the scene is loaded.
        Engine engine;
        registerTemplates(engine.templates());
        engine.scenes().add("lobby", [&c](Scene& s) { buildStartScene(s, nullptr, c.language); });
        ASSERT_TRUE(engine.scenes().loadNow("lobby"));
        Scene& scene = *engine.activeScene();
        GameObject* tap = scene.find("Canvas/StartPrompt/TapToStart");
        GameObject* key = scene.find("Canvas/StartPrompt/PressAnyKey");
        ASSERT_TRUE(tap && key);
        EXPECT_EQ(tap->getComponent<Text>()->text, c.tap);
        EXPECT_EQ(key->getComponent<Text>()->text, c.key);
    }
}

TEST(Lobby, ThePressSoundFollowsTheStoredSoundSwitch) {
    for (bool sound : {true, false}) {
        SCOPED_TRACE(sound ? "sound on" : "sound off");
        Lobby lobby(0.25f, true, {.music = true, .sound = sound});
        lobby.stepUntilLoading();
        AudioSource* click = lobby.controller->buttonClick.get();
        ASSERT_NE(click, nullptr);
        ASSERT_NE(click->clip, nullptr);
        EXPECT_EQ(click->clip->name(), "buttonClick");
        // Silence before the tap shows that a sound heard after it comes from the tap.
        EXPECT_FALSE(click->isPlaying());
        lobby.tap();
        lobby.step();
        // The fade starts with the sound off as well; the switch silences the click and nothing
        // more.
        EXPECT_TRUE(lobby.controller->startAnimating);
        EXPECT_EQ(click->isPlaying(), sound);
    }
}

TEST(Lobby, TheMusicFollowsTheStoredMusicSwitch) {
    for (bool music : {true, false}) {
        SCOPED_TRACE(music ? "music on" : "music off");
        Lobby lobby(0.25f, true, {.music = music, .sound = true});
        lobby.step();
        auto* source = lobby.engine.activeScene()->find("Music")->getComponent<AudioSource>();
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->isPlaying(), music);
    }
}

TEST(Lobby, WithoutAGameSceneTheLobbyStaysAndTapsDoNothing) {
    Lobby lobby(0.25f, false);
    lobby.stepUntilLoading();
    EXPECT_TRUE(lobby.engine.log().contains("unknown scene: game"));
    // Asking for an unknown scene still leaves a load object, marked as failed. A load that merely
    // exists is therefore not enough for a tap to start the fade.
    ASSERT_NE(lobby.controller->asyncLoad, nullptr);
    EXPECT_TRUE(lobby.controller->asyncLoad->failed);

    lobby.tap();
    // Three seconds is longer than the whole fade, so one started by mistake would show in the
    // checks below.
    lobby.step(lobby.frames(3));
    EXPECT_FALSE(lobby.controller->startAnimating);
    EXPECT_FALSE(lobby.controller->buttonClick->isPlaying());
    EXPECT_FLOAT_EQ(lobby.coverAlpha(), 0);
    EXPECT_FLOAT_EQ(lobby.markerAlpha(), 0) << "no invitation to tap when a tap cannot work";
    EXPECT_EQ(lobby.sceneName(), "lobby");
}

TEST(Lobby, GoToGameSceneHandsOverAtOnceOnceALoadExists) {
    Lobby lobby(0.25f);
    lobby.step();
    lobby.controller->goToGameScene(); // nothing is loading yet
    // With the first step this makes 4 frames, one short of the load. The early call must neither
    // change the scene nor bring the load forward.
    lobby.step(lobby.frames(1) - 1);
    EXPECT_EQ(lobby.sceneName(), "lobby");
    EXPECT_EQ(lobby.controller->asyncLoad, nullptr);

    lobby.step(); // the load starts
    lobby.controller->goToGameScene();
    lobby.step();
    EXPECT_EQ(lobby.sceneName(), "game") << "without a fade";
    EXPECT_EQ(lobby.gameAwakes, 1);
}

TEST(Lobby, TheTapMarkerInvitesATapOnlyWhileOneWouldStartTheFade) {
    Lobby lobby(0.25f);
    lobby.step(lobby.frames(1));
    EXPECT_FLOAT_EQ(lobby.markerAlpha(), 0);
    // One frame starts the load, and the second after it gives the marker time to reach full
    // alpha.
    lobby.step(1 + lobby.frames(1));
    EXPECT_FLOAT_EQ(lobby.markerAlpha(), 1);
    lobby.tap();
    lobby.step(lobby.frames(0.5f));
    EXPECT_FLOAT_EQ(lobby.markerAlpha(), 0);
}

TEST(Lobby, TheCoverLiesOverEverythingAndLetsThePointerThrough) {
    Lobby lobby(0.25f);
    lobby.step();
    Scene& scene = *lobby.engine.activeScene();
    Image* cover = lobby.controller->lobbyBlockObject.get();
    ASSERT_NE(cover, nullptr);
    EXPECT_FALSE(cover->raycastTarget);
    EXPECT_FLOAT_EQ(cover->color.a, 0);

    // The box is compared with the 1920 by 1080 screen set in the fixture, so the cover must reach
    // all four edges.
    UiBox box = lobby.engine.ui().boxOf(cover->object(), lobby.engine.screen());
    EXPECT_FLOAT_EQ(box.min.x, 0);
    EXPECT_FLOAT_EQ(box.min.y, 0);
    EXPECT_FLOAT_EQ(box.max.x, 1920);
    EXPECT_FLOAT_EQ(box.max.y, 1080);

    std::vector<UiElement> drawn = lobby.engine.ui().collect(scene, lobby.engine.screen());
    ASSERT_FALSE(drawn.empty());
    // The list is in drawing order, so the last element lies above the others.
    EXPECT_EQ(drawn.back().object, &cover->object()) << "drawn last, on top";

    GameObject* title = scene.find("Canvas/Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getComponent<Text>()->text, "Quarro");
    EXPECT_EQ(scene.find("Board")->children().size(), 14u) << "twelve pieces and both characters";
}

} // namespace
} // namespace quarro
