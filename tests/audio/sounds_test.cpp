// Tests of the game's named clips: every one exists, is exactly as long as it says, is loud but never
// clipped, one-shots fade out inside their length and loops join their start without a click.
#include "content/sounds.h"
#include "engine/synth.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace quarro {
namespace {

int peakOf(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
    int peak = 0;
    for (size_t i = from; i < std::min(to, s.size()); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    return peak;
}

const std::string_view musicTracks[] = {soundName::musicLevelSelection, soundName::musicGame1,
                                        soundName::musicGame2, soundName::musicGame3};

TEST(Sounds, EveryNameHasAClipOfExactlyItsLengthLoudButNeverClipped) {
    const std::string_view required[] = {soundName::buttonClick,
                                         soundName::movement,
                                         soundName::jump,
                                         soundName::slide,
                                         soundName::crack,
                                         soundName::sink,
                                         soundName::fall,
                                         soundName::boardLoss,
                                         soundName::levelWon,
                                         soundName::hint,
                                         soundName::coin,
                                         soundName::breath,
                                         soundName::lock,
                                         soundName::transport,
                                         soundName::recordBeep,
                                         soundName::replay,
                                         soundName::musicLevelSelection,
                                         soundName::musicGame1,
                                         soundName::musicGame2,
                                         soundName::musicGame3};
    const auto& names = soundNames();
    for (auto name : required)
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

    for (auto name : names) {
        SCOPED_TRACE(std::string(name));
        AudioClipHandle clip = sound(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name(), name);
        EXPECT_GT(clip->length(), 0);
        EXPECT_EQ(clip->sampleRate(), 44100);
        EXPECT_EQ(clip->samples().size(), synth::sampleCount(clip->length(), clip->sampleRate()));
        EXPECT_EQ(sound(name), clip); // one shared clip, made once
        int peak = peakOf(clip->samples());
        EXPECT_GT(peak, 3000) << "nearly silent";
        EXPECT_LT(peak, 32000) << "reaches full scale";
    }
}

TEST(Sounds, UnknownNamesHaveNoClip) {
    EXPECT_EQ(sound("nosuchsound"), nullptr);
    EXPECT_EQ(sound(""), nullptr);
    EXPECT_EQ(sound("ButtonClick"), nullptr); // names are exact
    EXPECT_EQ(makeSound("nosuchsound"), nullptr);
    EXPECT_FALSE(isLoopingSound("nosuchsound"));
}

TEST(Sounds, OneShotsHaveFadedOutBeforeTheirEnd) {
    // A tone still sounding at the end of the clip would be cut off with a click.
    for (auto name : soundNames()) {
        if (isLoopingSound(name)) continue;
        const auto& s = sound(name)->samples();
        size_t lastMs = synth::sampleCount(0.01f, 44100);
        EXPECT_LT(peakOf(s, s.size() - lastMs), peakOf(s) / 30 + 2) << name;
        EXPECT_EQ(s.front(), 0) << name;
        EXPECT_EQ(s.back(), 0) << name;
    }
}

TEST(Sounds, BoardLossIsQuietWhereTheGameStartsIt) {
    // The board-loss sound is played from 1.0 s into the clip; starting mid-tone there would click.
    const auto& s = sound(soundName::boardLoss)->samples();
    EXPECT_LT(peakOf(s, synth::sampleCount(0.97f, 44100), synth::sampleCount(1.01f, 44100)), peakOf(s) / 50);
    EXPECT_GT(peakOf(s, synth::sampleCount(1.0f, 44100)), peakOf(s) / 2); // and it has its phrase after that
}

TEST(Sounds, LoopsJoinTheirStartWithoutAClick) {
    for (auto name : soundNames()) {
        if (!isLoopingSound(name)) continue;
        const auto& s = sound(name)->samples();
        int largestStep = 0;
        for (size_t i = 1; i < s.size(); ++i)
            largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
        int seam = std::abs(s.front() - s.back());
        EXPECT_LE(seam, largestStep) << name;
        EXPECT_LT(seam, 600) << name;
    }
    EXPECT_FALSE(isLoopingSound(soundName::buttonClick));
}

TEST(Sounds, MusicTracksAreDistinctLoopsOfHalfAMinuteToAMinute) {
    for (auto name : musicTracks) {
        EXPECT_TRUE(isLoopingSound(name)) << name;
        EXPECT_GE(sound(name)->length(), 30) << name;
        EXPECT_LE(sound(name)->length(), 60) << name;
    }
    // Each track has its own tempo and so its own length (and no two names share one recipe).
    for (size_t a = 0; a < 4; ++a)
        for (size_t b = a + 1; b < 4; ++b)
            EXPECT_NE(sound(musicTracks[a])->length(), sound(musicTracks[b])->length())
                << musicTracks[a] << " " << musicTracks[b];
}

TEST(Sounds, AreTheSameEveryTimeTheyAreMade) {
    for (auto name : soundNames()) {
        // The tracks share one renderer; one of them stands for all, which keeps this test quick.
        if (name.starts_with("music") && name != soundName::musicGame2) continue;
        AudioClipHandle fresh = makeSound(name);
        ASSERT_NE(fresh, sound(name));
        EXPECT_EQ(fresh->samples(), sound(name)->samples()) << name;
    }
}

TEST(Sounds, CanBeMadeAtAnotherRateWithTheSameLength) {
    for (auto name :
         {soundName::buttonClick, soundName::boardLoss, soundName::birds, soundName::musicGame3}) {
        AudioClipHandle clip = makeSound(name, 22050);
        EXPECT_EQ(clip->sampleRate(), 22050);
        EXPECT_FLOAT_EQ(clip->length(), sound(name)->length());
        EXPECT_EQ(clip->samples().size(), synth::sampleCount(clip->length(), 22050)) << name;
    }
}

} // namespace
} // namespace quarro
