// Tests of the mixer against SDL's dummy audio driver: channels start, stop, wait, mute and fall
// silent exactly as the engine's sound sources say.
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/synth.h"
#include "platform/audio_mixer.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <span>

namespace quarro {
namespace {

constexpr float frame = 1.0f / 60;
constexpr size_t second = 44100u * 4u; // bytes of one second, 16-bit stereo

// A three-second tone whose samples all differ, so that a chunk's bytes show where in the clip it begins.
AudioClipHandle rampClip() {
    return std::make_shared<AudioClip>("ramp", 3.0f, [](int rate) {
        std::vector<int16_t> s(synth::sampleCount(3.0f, rate));
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<int16_t>(static_cast<int>(i % 60000) - 30000);
        return s;
    });
}

class AudioMixerTest : public testing::Test {
protected:
    void SetUp() override {
        // Never a real sound card in tests, even when run outside ctest.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string error;
        if (!mixer.open(error)) GTEST_SKIP() << "the dummy audio driver cannot open: " << error;
        engine.scenes().add("t", [](Scene&) {});
        engine.scenes().add("u", [](Scene&) {});
        engine.scenes().loadNow("t");
    }

    AudioSource& addSource(Scene& scene, const char* name) {
        auto& o = scene.createObject(name);
        auto& src = o.addComponent<AudioSource>();
        src.clip = clip;
        return src;
    }

    void frameAndFollow() {
        engine.step(frame);
        mixer.follow(engine);
    }

    // The bytes playing on the source's channel, or none.
    std::span<const uint8_t> soundOf(const AudioSource& src) const {
        return mixer.channelSound(mixer.channelOf(src));
    }

    Engine engine;
    AudioMixer mixer;
    AudioClipHandle clip = rampClip();
};

TEST_F(AudioMixerTest, PlayStartsAChannelAndStopHaltsIt) {
    auto& src = addSource(*engine.activeScene(), "s");
    frameAndFollow();
    EXPECT_EQ(mixer.channelOf(src), -1); // not playing yet

    src.play();
    frameAndFollow();
    int c = mixer.channelOf(src);
    ASSERT_GE(c, 0);
    EXPECT_TRUE(mixer.isChannelPlaying(c));
    EXPECT_EQ(mixer.channelSound(c).size(), 3 * second); // the whole clip

    for (int i = 0; i < 5; ++i)
        frameAndFollow();
    EXPECT_EQ(mixer.channelOf(src), c);
    EXPECT_EQ(mixer.endedChannels(), 0); // following again does not restart it

    src.stop();
    frameAndFollow();
    EXPECT_FALSE(mixer.isChannelPlaying(c));
    EXPECT_EQ(mixer.channelOf(src), -1);
    EXPECT_EQ(mixer.endedChannels(), 1);
}

TEST_F(AudioMixerTest, EachSourceHasItsOwnChannel) {
    auto& a = addSource(*engine.activeScene(), "a");
    auto& b = addSource(engine.persistentScene(), "b"); // sources that outlive scene changes are heard too
    a.play();
    b.play();
    frameAndFollow();
    ASSERT_GE(mixer.channelOf(a), 0);
    ASSERT_GE(mixer.channelOf(b), 0);
    EXPECT_NE(mixer.channelOf(a), mixer.channelOf(b));
}

TEST_F(AudioMixerTest, VolumeAndMuteSetTheChannelVolume) {
    struct Case {
        float volume;
        bool mute;
        int expected;
    };
    const Case cases[] = {{1, false, 128}, {0.5f, false, 64}, {1, true, 0},
                          {0.5f, true, 0}, {2, false, 128},   {-1, false, 0}};
    auto& src = addSource(*engine.activeScene(), "s");
    src.loop = true;
    src.play();
    frameAndFollow();
    int c = mixer.channelOf(src);
    ASSERT_GE(c, 0);
    for (const auto& k : cases) {
        src.volume = k.volume;
        src.mute = k.mute;
        frameAndFollow();
        EXPECT_EQ(mixer.channelVolume(c), k.expected) << k.volume << (k.mute ? " muted" : "");
        EXPECT_TRUE(mixer.isChannelPlaying(c)); // muting silences, it does not stop
    }
}

TEST_F(AudioMixerTest, AMutedStartIsSilentFromItsFirstSample) {
    auto& src = addSource(*engine.activeScene(), "s");
    src.mute = true;
    src.play();
    mixer.follow(engine);
    int c = mixer.channelOf(src);
    ASSERT_GE(c, 0);
    EXPECT_EQ(mixer.channelVolume(c), 0);
}

TEST_F(AudioMixerTest, ADelayedPlayStartsOnceItsDelayIsOver) {
    auto& src = addSource(*engine.activeScene(), "s");
    src.playDelayed(0.5f);
    for (int i = 0; i < 25; ++i) {
        frameAndFollow();
        ASSERT_EQ(mixer.channelOf(src), -1) << "frame " << i;
    }
    for (int i = 0; i < 10 && mixer.channelOf(src) < 0; ++i)
        frameAndFollow();
    ASSERT_GE(mixer.channelOf(src), 0);
    EXPECT_EQ(soundOf(src).size(), 3 * second); // from the top
}

TEST_F(AudioMixerTest, ANewPlayWhilePlayingRestartsAndADelayedOneSilencesTheOld) {
    auto& src = addSource(*engine.activeScene(), "s");
    src.play();
    frameAndFollow();
    ASSERT_GE(mixer.channelOf(src), 0);
    src.play();
    frameAndFollow();
    EXPECT_EQ(mixer.endedChannels(), 1);
    int first = mixer.channelOf(src);
    ASSERT_GE(first, 0);
    EXPECT_TRUE(mixer.isChannelPlaying(first));

    src.playDelayed(1);
    frameAndFollow();
    EXPECT_FALSE(mixer.isChannelPlaying(first));
    EXPECT_EQ(mixer.channelOf(src), -1);
}

TEST_F(AudioMixerTest, PlayFromAnOffsetStartsThere) {
    auto& whole = addSource(*engine.activeScene(), "whole");
    auto& tail = addSource(*engine.activeScene(), "tail");
    auto& loop = addSource(*engine.activeScene(), "loop");
    loop.loop = true;
    whole.play();
    tail.playFrom(1.0f);
    loop.playFrom(1.0f);
    // The sources' clocks run on during the frame, but each sound begins where its source was started.
    frameAndFollow();

    std::span<const uint8_t> w = soundOf(whole);
    std::span<const uint8_t> t = soundOf(tail);
    std::span<const uint8_t> l = soundOf(loop);
    ASSERT_EQ(w.size(), 3 * second);
    // Without a loop: what is left of the clip, its first milliseconds faded in, the rest untouched.
    ASSERT_EQ(t.size(), 2 * second);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(std::memcmp(t.data() + second / 2, w.data() + second + second / 2, second / 2), 0);
    // A loop: the whole clip turned round to begin at the offset, so every repeat is the full clip.
    ASSERT_EQ(l.size(), 3 * second);
    EXPECT_EQ(std::memcmp(l.data(), w.data() + second, 2 * second), 0);
    EXPECT_EQ(std::memcmp(l.data() + 2 * second, w.data(), second), 0);
}

TEST_F(AudioMixerTest, SourcesThatAreGoneFallSilent) {
    auto& kept = addSource(engine.persistentScene(), "kept");
    auto& src = addSource(*engine.activeScene(), "s");
    kept.play();
    src.play();
    frameAndFollow();
    int c = mixer.channelOf(src);
    ASSERT_GE(c, 0);
    engine.activeScene()->destroy(&src.object());
    frameAndFollow();
    EXPECT_FALSE(mixer.isChannelPlaying(c));

    // A scene change takes its sources with it; the persistent one plays on.
    auto& other = addSource(*engine.activeScene(), "other");
    other.play();
    frameAndFollow();
    int o = mixer.channelOf(other);
    ASSERT_GE(o, 0);
    engine.scenes().loadNow("u");
    mixer.follow(engine);
    EXPECT_FALSE(mixer.isChannelPlaying(o));
    EXPECT_GE(mixer.channelOf(kept), 0);
}

TEST_F(AudioMixerTest, HidingTheObjectStopsItsSound) {
    auto& src = addSource(*engine.activeScene(), "s");
    src.play();
    frameAndFollow();
    int c = mixer.channelOf(src);
    ASSERT_GE(c, 0);
    src.object().setShown(false);
    frameAndFollow();
    EXPECT_FALSE(mixer.isChannelPlaying(c));
}

TEST_F(AudioMixerTest, ClosingSilencesEverythingAndFollowThenDoesNothing) {
    auto& src = addSource(*engine.activeScene(), "s");
    src.play();
    frameAndFollow();
    ASSERT_GE(mixer.channelOf(src), 0);
    mixer.close();
    EXPECT_FALSE(mixer.isOpen());
    frameAndFollow();
    EXPECT_EQ(mixer.channelOf(src), -1);
    std::string error;
    ASSERT_TRUE(mixer.open(error)) << error; // and it opens again
    frameAndFollow();
    EXPECT_GE(mixer.channelOf(src), 0);
}

} // namespace
} // namespace quarro
