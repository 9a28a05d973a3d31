// Tests of the sound building blocks: exact lengths, envelopes, pitch, filtering, levels and loops.
#include "engine/synth.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numeric>

namespace quarro::synth {
namespace {

constexpr int rate = 44100;

// Upward zero crossings per second over [from, to) seconds: the frequency of a plain tone.
double crossingsPerSecond(const Buffer& b, double from, double to) {
    size_t first = static_cast<size_t>(from * rate), last = static_cast<size_t>(to * rate);
    int count = 0;
    for (size_t i = first + 1; i < last; ++i)
        if (b[i - 1] < 0 && b[i] >= 0) ++count;
    return count / (to - from);
}

double rms(const Buffer& b, size_t from) {
    double sum = 0;
    for (size_t i = from; i < b.size(); ++i)
        sum += static_cast<double>(b[i]) * b[i];
    return std::sqrt(sum / static_cast<double>(b.size() - from));
}

Tone plain(Wave wave, float frequency, float held) {
    Tone t;
    t.wave = wave;
    t.frequency = frequency;
    t.held = held;
    t.envelope = {0.001f, 0, 1, 0.001f};
    t.gain = 1;
    return t;
}

TEST(SynthLength, SampleCountIsTheRoundedProductOfLengthAndRate) {
    struct Case {
        float seconds;
        int rate;
        size_t expected;
    };
    const Case cases[] = {
        {1.0f, 44100, 44100}, {0.09f, 44100, 3969}, {2.0f / 3.0f, 44100, 29400}, {53.333332f, 44100, 2352000},
        {0.5f, 22050, 11025}, {0.0f, 44100, 0},     {-1.0f, 44100, 0},           {1.0f, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sampleCount(c.seconds, c.rate), c.expected) << c.seconds << " s at " << c.rate;
}

TEST(SynthEnvelope, RisesHoldsAndReleasesWithoutJumps) {
    Envelope e{0.1f, 0.2f, 0.5f, 0.4f};
    EXPECT_EQ(e.level(-0.01f, 1), 0);
    EXPECT_NEAR(e.level(0.05f, 1), 0.5f, 1e-5f);
    EXPECT_NEAR(e.level(0.1f, 1), 1.0f, 1e-5f);
    EXPECT_NEAR(e.level(0.5f, 1), 0.5f, 1e-5f); // sustained while held
    EXPECT_NEAR(e.level(1.0f, 1), 0.5f, 1e-5f);
    EXPECT_NEAR(e.level(1.4f, 1), 0, 1e-6f);
    EXPECT_EQ(e.level(3.0f, 1), 0);
    // No step anywhere: neighbouring instants stay close, including at the release of a note let go early.
    for (float held : {1.0f, 0.05f, 0.15f}) {
        for (float t = 0; t < 2; t += 0.001f)
            EXPECT_LT(std::abs(e.level(t + 0.001f, held) - e.level(t, held)), 0.02f)
                << "held " << held << " at " << t;
    }
}

TEST(SynthTone, PlaysItsPitchAndGlidesToTheEndPitch) {
    Buffer b(sampleCount(1, rate));
    addTone(b, rate, plain(Wave::Sine, 441, 1), false);
    EXPECT_NEAR(crossingsPerSecond(b, 0.1, 0.9), 441, 3);

    for (Wave wave : {Wave::Triangle, Wave::SoftSquare}) {
        Buffer w(sampleCount(1, rate));
        addTone(w, rate, plain(wave, 300, 1), false);
        EXPECT_NEAR(crossingsPerSecond(w, 0.1, 0.9), 300, 3);
    }

    Buffer g(sampleCount(1, rate));
    Tone t = plain(Wave::Sine, 200, 1);
    t.endFrequency = 800;
    t.sweepTime = 0.5f;
    addTone(g, rate, t, false);
    EXPECT_NEAR(crossingsPerSecond(g, 0.0, 0.05), 200 * std::pow(4.0, 0.05), 25);
    EXPECT_NEAR(crossingsPerSecond(g, 0.6, 1.0), 800, 8); // the glide stops at its end pitch
}

TEST(SynthTone, WrapsItsTailToTheStartOfALoopExactly) {
    // A tone across the seam of a loop must sound exactly like the same tone in a longer buffer, folded.
    const size_t n = 20000;
    Tone t = plain(Wave::Triangle, 330, 0.3f);
    t.envelope = {0.01f, 0.1f, 0.6f, 0.1f};
    t.start = static_cast<float>(n - 5000) / rate;
    Buffer wrapped(n), cut(n), longer(2 * n);
    addTone(wrapped, rate, t, true);
    addTone(cut, rate, t, false);
    addTone(longer, rate, t, false);
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(wrapped[i], longer[i] + longer[i + n]) << i;
    EXPECT_GT(*std::max_element(wrapped.begin(), wrapped.begin() + 200), 0.1f);
    EXPECT_EQ(cut[100], 0); // without wrapping the tail is dropped, not moved
}

TEST(SynthFilter, LowPassKeepsTheLowsAndCutsTheHighs) {
    auto through = [](float frequency) {
        Buffer b(sampleCount(0.5f, rate));
        addTone(b, rate, plain(Wave::Sine, frequency, 0.5f), false);
        double before = rms(b, 2000);
        LowPass filter;
        filter.setCutoff(500, rate);
        for (float& x : b)
            x = filter.process(x);
        return rms(b, 2000) / before;
    };
    EXPECT_GT(through(100), 0.9);
    EXPECT_LT(through(8000), 0.05);
}

TEST(SynthLevels, NormaliseReachesThePeakAndPcmSaturates) {
    Buffer b{0.1f, -2.0f, 0.5f};
    normalise(b, 0.8f);
    EXPECT_FLOAT_EQ(b[1], -0.8f);
    EXPECT_FLOAT_EQ(b[0], 0.04f);

    Buffer silent(10, 0.0f);
    normalise(silent, 0.8f);
    for (float x : silent)
        EXPECT_EQ(x, 0);

    // Out-of-range values saturate; wrapping round would turn a loud peak into a loud click.
    auto pcm = toPcm({1.5f, -1.5f, 1.0f, -1.0f, 0.5f, 0.0f});
    EXPECT_EQ(pcm, (std::vector<int16_t>{32767, -32768, 32767, -32767, 16384, 0}));
}

TEST(SynthLevels, FadeEdgesStartsAndEndsAtSilence) {
    Buffer b(1000, 1.0f);
    fadeEdges(b, rate, 0.002f);
    EXPECT_EQ(b.front(), 0);
    EXPECT_EQ(b.back(), 0);
    EXPECT_FLOAT_EQ(b[500], 1.0f);
    for (size_t i = 1; i < b.size(); ++i)
        EXPECT_LT(std::abs(b[i] - b[i - 1]), 0.02f);
}

TEST(SynthNoise, IsSeededAndEvenlySpread) {
    Noise a(7), b(7), c(8);
    bool differs = false;
    double sum = 0;
    for (int i = 0; i < 20000; ++i) {
        float x = a.next();
        ASSERT_EQ(x, b.next());
        differs |= x != c.next();
        ASSERT_GE(x, -1.0f);
        ASSERT_LT(x, 1.0f);
        sum += x;
    }
    EXPECT_TRUE(differs);
    EXPECT_NEAR(sum / 20000, 0, 0.02);
    Noise zero(0); // a zero seed would lock xorshift at zero forever
    EXPECT_NE(zero.next(), zero.next());
}

TEST(SynthMusic, PitchesAndScales) {
    EXPECT_FLOAT_EQ(midiToHz(69), 440);
    EXPECT_FLOAT_EQ(midiToHz(81), 880);
    EXPECT_NEAR(midiToHz(60), 261.63f, 0.01f);
    struct Case {
        const Scale* scale;
        int degree;
        int expected;
    };
    const Case cases[] = {{&majorScale, 0, 60},  {&majorScale, 2, 64},  {&majorScale, 7, 72},
                          {&majorScale, 9, 76},  {&majorScale, -1, 59}, {&majorScale, -7, 48},
                          {&majorScale, -8, 47}, {&minorScale, 2, 63},  {&minorScale, 5, 68}};
    for (const auto& c : cases)
        EXPECT_EQ(scaleNote(60, *c.scale, c.degree), c.expected) << c.degree;
}

Song twoNoteSong() {
    Song s;
    s.bpm = 120;
    s.lengthBeats = 8;
    Instrument pluck;
    pluck.voice = plain(Wave::Sine, 0, 0);
    pluck.voice.envelope = {0.005f, 0.3f, 0.2f, 0.5f};
    pluck.echoes = 1;
    pluck.echoBeats = 1;
    s.instruments.push_back(pluck);
    s.notes.push_back({0, 1, 69, 0, 1});
    // The last note rings, and echoes, past the end of the loop.
    s.notes.push_back({7.5, 1, 72, 0, 1});
    return s;
}

TEST(SynthMusic, ASongRendersOneExactLoopThatJoinsItsStart) {
    Song s = twoNoteSong();
    Buffer b = render(s, rate);
    ASSERT_EQ(b.size(), sampleCount(4.0f, rate));
    EXPECT_EQ(b, render(s, rate)); // deterministic

    // The tail and echo of the last note are heard at the start; the first note alone would begin at 0.
    Song first = s;
    first.notes.pop_back();
    Buffer alone = render(first, rate);
    EXPECT_EQ(alone[0], 0);
    EXPECT_NE(b[0], 0);
    // Across the seam the wave moves no more than it does between any two neighbouring samples.
    float largestStep = 0;
    for (size_t i = 1; i < b.size(); ++i)
        largestStep = std::max(largestStep, std::abs(b[i] - b[i - 1]));
    EXPECT_LE(std::abs(b.front() - b.back()), largestStep);
    EXPECT_LT(std::abs(b.front() - b.back()), 0.05f);
}

TEST(SynthMusic, NotesOfAMissingInstrumentAreSkipped) {
    Song s = twoNoteSong();
    s.notes.push_back({2, 1, 60, 5, 1});
    EXPECT_EQ(render(s, rate), render(twoNoteSong(), rate));
}

} // namespace
} // namespace quarro::synth
