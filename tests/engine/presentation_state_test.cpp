// Tests of presentation state over time: animation states and curves, sound sources, particle effects.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/effects.h"
#include "engine_harness.h"

namespace quarro::test {
namespace {

// A door that rises by 2 over its one-second "open" clip while its panel fades out, then idles.
struct Door : World {
    // The initializers run in the order of these members, after the World base is ready: the panel
    // needs the door and the image needs the panel.
    GameObject& door = scene().createObject("Door");
    GameObject& panel = scene().createObject("Panel", &door);
    Image& panelImage = panel.addComponent<Image>();
    Animator* animator = nullptr;
    int halfway = 0;

    Door() {
        // Built as a template would be: the default state is set before the animator wakes.
        scene().beginBuild();
        animator = &door.addComponent<Animator>();
        AnimClip idle;
        idle.loop = true;
        idle.length = 2;
        // The curve rises to 0.5 in the first second and falls back in the next, so it has the
        // same value at both ends of the loop.
        idle.curves.push_back({"", AnimProperty::PositionX, {{0, 0}, {1, 0.5f}, {2, 0}}});
        AnimClip open;
        open.length = 1;
        open.next = "idle";
        open.curves.push_back({"", AnimProperty::PositionY, {{0, 0}, {1, 2}}});
        // The fade is over after half the clip; from there on the alpha stays at its last key, 0.
        open.curves.push_back({"Panel", AnimProperty::Alpha, {{0, 1}, {0.5f, 0}}});
        open.events.push_back({0.5f, [this] { ++halfway; }});
        AnimClip gone;
        gone.length = 0.5f;
        // Two keys at the same time make a step: the panel is shown up to 0.25 s and hidden after
        // it, with nothing in between.
        gone.curves.push_back({"Panel", AnimProperty::Shown, {{0, 1}, {0.25f, 1}, {0.25f, 0}}});
        animator->addState("idle", idle);
        animator->addState("open", open);
        animator->addState("gone", gone);
        animator->addTransition("Open", "open");
        animator->addTransition("Vanish", "gone");
        animator->setDefaultState("idle");
        // Ending the build wakes the animator, which is why the states and the default must be in
        // place by now.
        scene().endBuild();
    }
};

// A frame lasts 1/60 s, so frame counts translate directly into clip time. After 15 frames of
// "open", 0.25 s, the door has risen by a quarter of 2 and the panel is halfway through its fade.
TEST(Animator, TriggerMovesToTheStateAndItsCurvesMoveTheObject) {
    Door w;
    EXPECT_EQ(w.animator->currentState(), "idle");
    w.step(30);
    EXPECT_NEAR(w.door.localPosition.x, 0.25f, 1e-3f);

    w.animator->setTrigger("Open");
    // The trigger takes effect inside the call, and the checks that follow see the values of the
    // first keys before any frame has run.
    EXPECT_EQ(w.animator->currentState(), "open");
    EXPECT_FLOAT_EQ(w.door.localPosition.y, 0);
    EXPECT_FLOAT_EQ(w.panelImage.color.a, 1);
    w.step(15);
    EXPECT_NEAR(w.door.localPosition.y, 0.5f, 1e-3f);
    EXPECT_NEAR(w.panelImage.color.a, 0.5f, 1e-3f);
    w.step(14);
    EXPECT_EQ(w.halfway, 0);
    w.step();
    EXPECT_EQ(w.halfway, 1) << "the event at 0.5 s comes on frame 30";
    EXPECT_NEAR(w.door.localPosition.y, 1.0f, 1e-3f);
    w.step(29);
    EXPECT_EQ(w.animator->currentState(), "open");
    w.step();
    EXPECT_EQ(w.animator->currentState(), "idle") << "a one-second clip ends on frame 60";
    // The idle clip has no curve for this property, so the door stays where "open" left it.
    EXPECT_FLOAT_EQ(w.door.localPosition.y, 2) << "the last frame of the clip is applied before the next state";
    EXPECT_FLOAT_EQ(w.panelImage.color.a, 0);
    EXPECT_EQ(w.animator->currentState(), "idle");
    EXPECT_EQ(w.halfway, 1);

    // A trigger without a transition is recorded but leaves the state as it is.
    w.animator->setTrigger("Nowhere");
    EXPECT_EQ(w.animator->currentState(), "idle");
    EXPECT_EQ(w.animator->firedTriggers(), (std::vector<std::string>{"Open", "Nowhere"}));
}

// The speed belongs to the animator and not to a state, so it still applies after the trigger: 15
// frames at double speed are 0.5 s of "open", which puts the door at 1.
TEST(Animator, SpeedScalesTheClockAndLoopsWrap) {
    Door w;
    w.animator->speed = 2;
    w.step(180); // 3 s of a 2 s loop at double speed: 6 s, three loops
    EXPECT_LT(w.animator->stateTime(), 2.0f);
    // The loop starts and ends at 0, so a clock that lands slightly before or after the wrap
    // through rounding passes as well.
    EXPECT_NEAR(w.door.localPosition.x, 0, 2e-3f);
    w.animator->setTrigger("Open");
    w.step(15);
    EXPECT_NEAR(w.door.localPosition.y, 1.0f, 1e-3f);
}

TEST(Animator, ShownCurveHidesAPartOfTheObject) {
    Door w;
    w.animator->setTrigger("Vanish");
    // Ten frames are about 0.17 s, before the step in the curve, and twenty are about 0.33 s,
    // after it.
    w.step(10);
    EXPECT_TRUE(w.panel.activeInHierarchy());
    w.step(10);
    EXPECT_FALSE(w.panel.activeInHierarchy());
    EXPECT_EQ(w.scene().find("Door/Panel"), nullptr);
}

// The animator looks its targets up once per state; a target that appears, is replaced, or goes after
// the state began is found again, and a gone one is left alone.
TEST(Animator, TargetsFollowTheTreeAfterTheStateStarted) {
    Door w;
    w.animator->setTrigger("Open");
    w.step(10);
    ASSERT_LT(w.panelImage.color.a, 1);
    w.scene().destroy(&w.panel);
    // From here on panel and panelImage of the fixture refer to freed objects and must not be
    // used.
    w.step(2); // the frame that removes it, and one after: nothing of it is touched
    GameObject& second = w.scene().createObject("Panel", &w.door);
    Image& secondImage = second.addComponent<Image>();
    secondImage.color.a = 1;
    // This is frame 13 of the 60 that "open" lasts, well inside the fade: the alpha should be near
    // 0.57. The state does not change during the test, so the new target is not picked up through
    // a state change.
    w.step();
    EXPECT_LT(secondImage.color.a, 1) << "the new panel of that name is faded";

    GameObject& renamed = w.scene().createObject("Other", &w.door);
    Image& renamedImage = renamed.addComponent<Image>();
    renamedImage.color.a = 1;
    // The old name is given up before the other object takes it, so there are never two panels
    // under the door.
    second.setName("Old");
    renamed.setName("Panel");
    const float oldAlpha = secondImage.color.a;
    w.step();
    EXPECT_LT(renamedImage.color.a, 1) << "a renamed object takes the curve over";
    EXPECT_FLOAT_EQ(secondImage.color.a, oldAlpha) << "the object that lost the name is no longer moved";
}

// Components whose class has no update of their own cost nothing per frame, and stay where they are
// in the update order of those that do.
TEST(Scene, UpdatesRunInCreationOrderAmongComponentsThatUpdate) {
    std::vector<std::string> log; // the probes write to it until the world is gone
    std::vector<std::string> order;
    World w;
    for (const char* id : {"a", "b", "c"}) {
        GameObject& o = w.scene().createObject(id);
        o.addComponent<Image>(); // updates nothing
        Probe& p = o.addComponent<Probe>(log, id);
        p.onUpdate = [&order, id](Probe&) { order.push_back(id); };
    }
    w.step(3);
    GameObject& late = w.scene().createObject("d");
    late.addComponent<Probe>(log, "d").onUpdate = [&order](Probe&) { order.push_back("d"); };
    w.scene().find("b")->setShown(false);
    w.step();
    // The hidden object has to be fetched with findAny, as find skips it.
    w.scene().findAny("b")->setShown(true);
    w.step();
    // Three full rounds, then a round without b and with the new d, then b again between a and c.
    // A component that was hidden returns to its old place and does not move to the end.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "a", "b", "c", "a", "b", "c", "a", "c", "d", "a", "b",
                                               "c", "d"}));
}

// A source with a one-second clip, asked to play in different ways before the first frame.
struct SourceCase {
    const char* name;
    std::function<void(AudioSource&)> ask;
    int lastPlayingFrame; // playing after this frame, not after the next one
};

class Source : public ::testing::TestWithParam<SourceCase> {};

// The source starts out as a root object with no play asked for; the length lets a test choose how
// many frames the clip lasts.
AudioSource& makeSource(World& w, float length = 1.0f) {
    AudioSource& s = w.scene().createObject("Speaker").addComponent<AudioSource>();
    s.clip = std::make_shared<AudioClip>("tone", length, nullptr);
    return s;
}

// The time is counted in frames of 1/60 s. Each case must still be playing after its last frame
// and have stopped one frame later, so an error of a single frame in either direction fails.
TEST_P(Source, PlaysForTheClipLength) {
    World w;
    AudioSource& s = makeSource(w);
    uint64_t serial = s.playSerial();
    GetParam().ask(s);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_GT(s.playSerial(), serial);
    w.step(GetParam().lastPlayingFrame);
    EXPECT_TRUE(s.isPlaying());
    w.step();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.time(), 0);
}

// One second is 60 frames, so a plain play is last heard after frame 59. A delay of 0.5 s adds 30,
// and starting at 0.25 s takes away 15. Starting past the end still counts as playing until the
// first frame ends it.
INSTANTIATE_TEST_SUITE_P(
    Audio, Source,
    ::testing::Values(SourceCase{"Play", [](AudioSource& s) { s.play(); }, 59},
                      SourceCase{"PlayDelayed", [](AudioSource& s) { s.playDelayed(0.5f); }, 89},
                      SourceCase{"PlayFrom", [](AudioSource& s) { s.playFrom(0.25f); }, 44},
                      SourceCase{"PlayFromPastTheEnd", [](AudioSource& s) { s.playFrom(5); }, 0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Audio, DelayedPlayHoldsTheClipAtItsStart) {
    World w;
    AudioSource& s = makeSource(w);
    s.playDelayed(0.5f);
    w.step(29);
    EXPECT_FLOAT_EQ(s.time(), 0);
    EXPECT_GT(s.remainingDelay(), 0);
    // The thirtieth frame uses up the delay without moving the clip; the next 15 frames bring it
    // to 0.25 s.
    w.step();
    EXPECT_NEAR(s.time(), 0, 1e-6f);
    EXPECT_FLOAT_EQ(s.remainingDelay(), 0);
    w.step(15);
    EXPECT_NEAR(s.time(), 0.25f, 1e-6f);
}

TEST(Audio, StopLoopAndReplay) {
    World w;
    AudioSource& s = makeSource(w, 0.5f);
    s.loop = true;
    s.play();
    // 200 frames are about 3.3 s, more than six rounds of the half-second clip, so the time must
    // have wrapped.
    w.step(200);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_LT(s.time(), 0.5f);
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    w.step();
    EXPECT_FLOAT_EQ(s.time(), 0);

    uint64_t serial = s.playSerial();
    s.play();
    // Starting again without a stop or a frame in between still raises the serial, so two plays in
    // one frame can be told apart.
    s.play();
    EXPECT_EQ(s.playSerial(), serial + 2) << "every play is a new start for the mixer";
}

TEST(Audio, SourceWithoutClipDoesNotPlay) {
    World w;
    AudioSource& s = w.scene().createObject("Mute").addComponent<AudioSource>();
    s.play();
    EXPECT_FALSE(s.isPlaying());
}

// The clip and the flag are set after the component was added, which works because the scene
// builder delays the wake. No step is needed before the source plays.
TEST(Audio, PlayOnAwakeStartsWhenTheBuiltObjectWakes) {
    World w([](World&, Scene& s) {
        AudioSource& source = s.createObject("Music").addComponent<AudioSource>();
        source.clip = std::make_shared<AudioClip>("theme", 3.0f, nullptr);
        source.playOnAwake = true;
    });
    EXPECT_TRUE(w.scene().find("Music")->getComponent<AudioSource>()->isPlaying());
}

// An effect plays for longer than it emits: it goes on while particles are alive. The burst
// appears inside play, before any frame. After 50 frames, about 0.83 s, the longest-lived particle
// is gone.
TEST(Effects, BurstPlaysUntilItsLastParticleIsGone) {
    World w;
    ParticleEffect& fx = w.scene().createObject("Sparks").addComponent<ParticleEffect>();
    fx.play();
    EXPECT_TRUE(fx.isPlaying());
    EXPECT_EQ(fx.particles().size(), static_cast<size_t>(fx.burst));
    w.step(36); // the effect emits for 0.6 s
    EXPECT_TRUE(fx.isPlaying());
    EXPECT_FALSE(fx.isEmitting());
    w.step(14); // every particle lives at most 0.8 s
    EXPECT_FALSE(fx.isPlaying());
    EXPECT_TRUE(fx.particles().empty());

    fx.play();
    w.step(5);
    // Stopping clears the living particles at once and does not let them run out.
    fx.stop();
    EXPECT_FALSE(fx.isPlaying());
    EXPECT_TRUE(fx.particles().empty());
}

TEST(Effects, StreamEmitsAtItsRateAndALoopKeepsPlaying) {
    World w;
    ParticleEffect& fx = w.scene().createObject("Stream").addComponent<ParticleEffect>();
    // Without a burst the particles come from the rate alone, and the long lifetime keeps them all
    // alive while they are counted: 100 per second for half a second make 50, give or take one for
    // rounding.
    fx.burst = 0;
    fx.rate = 100;
    fx.lifetime = 10;
    fx.play();
    w.step(30);
    EXPECT_NEAR(static_cast<float>(fx.particles().size()), 50.0f, 1.0f);

    fx.looping = true;
    fx.lifetime = 0.1f;
    fx.play();
    // Ten seconds are far longer than one round of emission, so without looping the effect would
    // have ended.
    w.step(600);
    EXPECT_TRUE(fx.isPlaying());
    EXPECT_TRUE(fx.isEmitting());
}

// Hiding a sounding or sparkling object silences it; a hidden one cannot be started.
enum class Player { Sound, Effect };

class HiddenPlayer : public ::testing::TestWithParam<Player> {};

// The clip and the particles both last 10 s, far longer than the test runs, so it is the hiding
// that ends them. Showing the holder again does not resume what was playing, nor does it make up
// for the play asked for while hidden. It takes a new play.
TEST_P(HiddenPlayer, IsNotPlaying) {
    World w;
    GameObject& holder = w.scene().createObject("Holder");
    AudioSource& sound = makeSource(w, 10.0f);
    // The helper makes the source at the top level, so it has to be moved under the holder to be
    // hidden with it.
    sound.object().setParent(&holder);
    ParticleEffect& fx = holder.scene().createObject("Fx", &holder).addComponent<ParticleEffect>();
    fx.lifetime = 10;
    auto play = [&] { GetParam() == Player::Sound ? sound.play() : fx.play(); };
    auto playing = [&] { return GetParam() == Player::Sound ? sound.isPlaying() : fx.isPlaying(); };

    play();
    w.step();
    ASSERT_TRUE(playing());
    holder.setShown(false);
    EXPECT_FALSE(playing());
    play();
    EXPECT_FALSE(playing());
    w.step(10);
    holder.setShown(true);
    EXPECT_FALSE(playing());
    play();
    EXPECT_TRUE(playing());
}

INSTANTIATE_TEST_SUITE_P(Presentation, HiddenPlayer, ::testing::Values(Player::Sound, Player::Effect));

} // namespace
} // namespace quarro::test
