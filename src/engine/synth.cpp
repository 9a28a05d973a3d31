// Sound made in code: the building blocks and the looping sequencer behind every clip of the game.
#include "engine/synth.h"

#include <algorithm>
#include <cmath>

namespace quarro::synth {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int tableBits = 12;
constexpr int tableSize = 1 << tableBits;
constexpr uint32_t fractionMask = (1u << (32 - tableBits)) - 1;
constexpr float fractionScale = 1.0f / static_cast<float>(1u << (32 - tableBits));
// Oscillators run on a 32-bit phase (a full cycle is 2^32), which wraps by itself: no floor per sample.
constexpr double cycle = 4294967296.0;
// Envelopes, pitch and filter move every this many samples, linearly in between: fine for the ear and
// several times cheaper than per sample, which the music's tens of millions of samples need.
constexpr size_t controlBlock = 16;

using Table = std::array<float, tableSize + 1>;

struct Tables {
    Table sine;
    Table softSquare;
};

const Tables& tables() {
    static const Tables t = [] {
        Tables made{};
        for (int i = 0; i <= tableSize; ++i) {
            double x = 2.0 * pi * i / tableSize;
            made.sine[i] = static_cast<float>(std::sin(x));
            // 4/π scaling would put the peak near 1.1 with three harmonics; 0.9 keeps it under 1.
            made.softSquare[i] =
                static_cast<float>(0.9 * (std::sin(x) + std::sin(3 * x) / 3 + std::sin(5 * x) / 5));
        }
        return made;
    }();
    return t;
}

inline float lookup(const Table& table, uint32_t phase) {
    uint32_t i = phase >> (32 - tableBits);
    float f = static_cast<float>(phase & fractionMask) * fractionScale;
    return table[i] + f * (table[i + 1] - table[i]);
}

inline float triangleAt(uint32_t phase) {
    // A quarter-cycle shift, so that the triangle starts at zero on its way up like the sine.
    uint32_t p = phase + 0x40000000u;
    float x = static_cast<float>(p >> 8) * (1.0f / 16777216.0f);
    return 1.0f - 4.0f * std::abs(x - 0.5f);
}

inline float waveAt(Wave wave, const Tables& t, uint32_t phase) {
    switch (wave) {
    case Wave::Sine:
        return lookup(t.sine, phase);
    case Wave::Triangle:
        return triangleAt(phase);
    case Wave::SoftSquare:
        return lookup(t.softSquare, phase);
    case Wave::Noise:
        return 0;
    }
    return 0;
}

// Cycles to a phase; any real number, only the fraction counts.
uint32_t toPhase(double cycles) {
    double f = cycles - std::floor(cycles);
    return static_cast<uint32_t>(static_cast<uint64_t>(f * cycle));
}

// A phase step per sample; frequencies far above the sample rate still wrap correctly.
uint32_t phaseStep(double frequency, int sampleRate) {
    double cycles = std::max(0.0, frequency) / sampleRate;
    return toPhase(cycles);
}

size_t wrapIndex(long long position, size_t size) {
    long long s = static_cast<long long>(size);
    long long m = position % s;
    return static_cast<size_t>(m < 0 ? m + s : m);
}

} // namespace

size_t sampleCount(float seconds, int sampleRate) {
    if (!(seconds > 0) || sampleRate <= 0) return 0;
    return static_cast<size_t>(std::llround(static_cast<double>(seconds) * sampleRate));
}

Noise::Noise(uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}

float Noise::unit() {
    // xorshift32: tiny, fast and the same everywhere, unlike the standard distributions.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ >> 8) * (1.0f / 16777216.0f);
}

float Noise::next() {
    return unit() * 2.0f - 1.0f;
}

float Envelope::level(float t, float held) const {
    if (t < 0) return 0;
    auto gate = [this](float g) {
        if (attack > 0 && g < attack) return g / attack;
        g -= attack;
        if (decay > 0 && g < decay) {
            float x = 1 - g / decay;
            return sustain + (1 - sustain) * x * x;
        }
        return sustain;
    };
    if (t <= held) return gate(t);
    float r = t - held;
    if (release <= 0 || r >= release) return 0;
    float x = 1 - r / release;
    return gate(held) * x * x;
}

float Envelope::end(float held) const {
    if (sustain <= 0 && held >= attack + decay) return attack + decay;
    return held + std::max(release, 0.0f);
}

void LowPass::setCutoff(float hz, int sampleRate) {
    // The bilinear-free one-pole coefficient w / (1 + w): close to 1 − e^−w and always in (0, 1).
    float w = static_cast<float>(2.0 * pi * std::max(hz, 1.0f) / std::max(sampleRate, 1));
    a_ = w / (1 + w);
    b_ = 1 - a_;
}

float LowPass::process(float x) {
    y1_ = b_ * y1_ + a_ * x;
    y2_ = b_ * y2_ + a_ * y1_;
    return y2_;
}

namespace {

// What a tone carries from one stretch of samples to the next.
struct Voice {
    uint32_t phase = 0;
    uint32_t modPhase = 0;
    float env = 0;
    Noise noise{1};
    LowPass filter;
};

// Settings that hold for one control block.
struct Block {
    uint32_t step;
    uint32_t modStep;
    float envStep;
    float gain;
    float fmScale;
};

// The per-sample loop, made once for each kind of tone so that no choice is left inside it.
template <Wave W, bool Filtered, bool Modulated>
void runSamples(float* out, size_t n, Voice& v, const Block& b) {
    const Tables& tab = tables();
    for (size_t i = 0; i < n; ++i) {
        float sample;
        if constexpr (W == Wave::Noise) {
            sample = v.noise.next();
        } else {
            uint32_t p = v.phase;
            if constexpr (Modulated) {
                float mod = lookup(tab.sine, v.modPhase);
                v.modPhase += b.modStep;
                // Converting through a signed 64-bit value wraps a negative offset round the cycle.
                p += static_cast<uint32_t>(static_cast<int64_t>(b.fmScale * v.env * mod));
            }
            sample = waveAt(W, tab, p);
        }
        v.phase += b.step;
        if constexpr (Filtered) sample = v.filter.process(sample);
        out[i] += sample * v.env * b.gain;
        v.env += b.envStep;
    }
}

using Runner = void (*)(float*, size_t, Voice&, const Block&);

template <Wave W> Runner runnerFor(bool filtered, bool modulated) {
    if (filtered) return modulated ? runSamples<W, true, true> : runSamples<W, true, false>;
    return modulated ? runSamples<W, false, true> : runSamples<W, false, false>;
}

Runner runnerFor(Wave wave, bool filtered, bool modulated) {
    switch (wave) {
    case Wave::Sine:
        return runnerFor<Wave::Sine>(filtered, modulated);
    case Wave::Triangle:
        return runnerFor<Wave::Triangle>(filtered, modulated);
    case Wave::SoftSquare:
        return runnerFor<Wave::SoftSquare>(filtered, modulated);
    case Wave::Noise:
        return runnerFor<Wave::Noise>(filtered, false);
    }
    return runnerFor<Wave::Sine>(filtered, modulated);
}

} // namespace

void addTone(Buffer& out, int sampleRate, const Tone& tone, bool wrap) {
    if (out.empty() || sampleRate <= 0) return;
    const size_t total = sampleCount(std::min(tone.duration(), tone.envelope.end(tone.held)), sampleRate);
    if (total == 0) return;
    const double rate = sampleRate;
    const long long size = static_cast<long long>(out.size());
    long long position = std::llround(tone.start * rate);
    if (wrap) position = static_cast<long long>(wrapIndex(position, out.size()));

    const bool sweeping = tone.endFrequency > 0 && tone.frequency > 0;
    const double sweepSeconds = tone.sweepTime > 0 ? tone.sweepTime : tone.duration();
    const double sweepOctaves =
        sweeping ? std::log2(static_cast<double>(tone.endFrequency) / tone.frequency) : 0.0;
    const double vibratoRatio = std::pow(2.0, tone.vibratoDepth / 12.0) - 1.0;
    const bool filtered = tone.cutoff > 0;
    const double cutoffOctaves =
        filtered && tone.endCutoff > 0 ? std::log2(static_cast<double>(tone.endCutoff) / tone.cutoff) : 0.0;
    const bool modulated = tone.fmIndex > 0 && tone.wave != Wave::Noise;
    const Runner run = runnerFor(tone.wave, filtered, modulated);

    Voice voice;
    voice.noise = Noise(tone.seed);
    voice.env = tone.envelope.level(0, tone.held);
    const bool pitchMoves = sweeping || tone.vibratoRate > 0;
    Block block{};
    block.gain = tone.gain;
    // The modulation depth in phase units: fmIndex radians of the carrier.
    block.fmScale = static_cast<float>(tone.fmIndex / (2 * pi) * cycle);
    std::array<float, controlBlock> scratch{}; // takes the samples that fall before the buffer

    for (size_t k0 = 0; k0 < total; k0 += controlBlock) {
        const size_t n = std::min(controlBlock, total - k0);
        const double t = static_cast<double>(k0) / rate;
        const float envEnd =
            tone.envelope.level(static_cast<float>(static_cast<double>(k0 + n) / rate), tone.held);
        block.envStep = (envEnd - voice.env) / static_cast<float>(n);

        // Only what moves is recomputed: most notes keep their pitch, filter and gain throughout.
        if (k0 == 0 || pitchMoves) {
            double f = tone.frequency;
            if (sweeping) f *= std::exp2(sweepOctaves * std::min(1.0, t / sweepSeconds));
            if (tone.vibratoRate > 0) f *= 1.0 + vibratoRatio * std::sin(2 * pi * tone.vibratoRate * t);
            block.step = phaseStep(f, sampleRate);
            block.modStep = modulated ? phaseStep(f * tone.fmRatio, sampleRate) : 0;
        }
        if (filtered && (k0 == 0 || cutoffOctaves != 0)) {
            double progress = static_cast<double>(k0) / static_cast<double>(total);
            voice.filter.setCutoff(static_cast<float>(tone.cutoff * std::exp2(cutoffOctaves * progress)),
                                   sampleRate);
        }
        if (tone.tremoloRate > 0)
            block.gain =
                tone.gain * (1 - tone.tremoloDepth * 0.5f *
                                     static_cast<float>(1 - std::sin(2 * pi * tone.tremoloRate * t)));

        // The block in stretches that do not cross the end of the buffer (or its start, before it).
        size_t done = 0;
        while (done < n) {
            size_t left = n - done;
            if (position < 0) {
                size_t stretch = std::min(left, static_cast<size_t>(-position));
                run(scratch.data(), stretch, voice, block);
                position += static_cast<long long>(stretch);
                done += stretch;
                continue;
            }
            size_t stretch = std::min(left, static_cast<size_t>(size - position));
            run(out.data() + position, stretch, voice, block);
            position += static_cast<long long>(stretch);
            done += stretch;
            if (position == size) {
                if (!wrap) return;
                position = 0;
            }
        }
        voice.env = envEnd;
    }
}

void fadeEdges(Buffer& buffer, int sampleRate, float seconds) {
    size_t n = std::min(buffer.size() / 2, sampleCount(seconds, sampleRate));
    for (size_t i = 0; i < n; ++i) {
        float g = static_cast<float>(i) / static_cast<float>(n);
        buffer[i] *= g;
        buffer[buffer.size() - 1 - i] *= g;
    }
}

void normalise(Buffer& buffer, float peak) {
    float loudest = 0;
    for (float x : buffer)
        loudest = std::max(loudest, std::abs(x));
    if (loudest <= 0) return;
    float scale = peak / loudest;
    for (float& x : buffer)
        x *= scale;
}

std::vector<int16_t> toPcm(const Buffer& buffer) {
    std::vector<int16_t> out(buffer.size());
    for (size_t i = 0; i < buffer.size(); ++i) {
        float v = std::clamp(buffer[i] * 32767.0f, -32768.0f, 32767.0f);
        out[i] = static_cast<int16_t>(v >= 0 ? v + 0.5f : v - 0.5f); // round half away from zero
    }
    return out;
}

float midiToHz(float note) {
    return static_cast<float>(440.0 * std::pow(2.0, (note - 69.0) / 12.0));
}

int scaleNote(int tonic, const Scale& scale, int degree) {
    int octave = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
    return tonic + 12 * octave + scale[static_cast<size_t>(degree - 7 * octave)];
}

Buffer render(const Song& song, int sampleRate) {
    Buffer out(sampleCount(song.seconds(), sampleRate), 0.0f);
    if (out.empty()) return out;
    const double spb = song.secondsPerBeat();
    uint32_t serial = 0;
    for (const Note& note : song.notes) {
        ++serial;
        if (note.instrument < 0 || note.instrument >= static_cast<int>(song.instruments.size())) continue;
        const Instrument& instrument = song.instruments[static_cast<size_t>(note.instrument)];
        float gain = instrument.voice.gain * note.velocity;
        for (int e = 0; e <= instrument.echoes; ++e) {
            Tone t = instrument.voice;
            t.start = static_cast<float>((note.beat + e * instrument.echoBeats) * spb);
            t.held = static_cast<float>(note.beats * spb);
            t.frequency = midiToHz(note.pitch);
            t.gain = gain;
            t.seed = instrument.voice.seed + serial * 7919u + static_cast<uint32_t>(e);
            addTone(out, sampleRate, t, true);
            gain *= instrument.echoGain;
        }
    }
    return out;
}

} // namespace quarro::synth
