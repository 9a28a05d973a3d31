// Sound made in code: oscillators, envelopes, sweeps, filters and a small looping sequencer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarro::synth {

// Working samples, nominally in [-1, 1]; they may exceed that until normalise() scales them.
using Buffer = std::vector<float>;

// The exact number of samples of a clip of `seconds`; the game times things by clip length, so every
// sound is made with exactly this many samples.
size_t sampleCount(float seconds, int sampleRate);

enum class Wave {
    Sine,
    Triangle,
    // The first odd harmonics only: the square's hollow colour without its harsh edges.
    SoftSquare,
    // Seeded white noise, usually filtered.
    Noise,
};

// A small seeded generator, so that every machine makes the same noise.
class Noise {
public:
    explicit Noise(uint32_t seed);
    // Uniform in [-1, 1).
    float next();
    // Uniform in [0, 1).
    float unit();

private:
    uint32_t state_;
};

// Attack, decay to the sustain level while held, then release to silence; decay and release are
// curved, as struck and plucked things fade.
struct Envelope {
    float attack = 0.005f;
    float decay = 0.1f;
    float sustain = 0.7f;
    float release = 0.1f;

    // Level at `t` seconds into a note that is released after `held` seconds.
    float level(float t, float held) const;
    // When the level has reached zero for good: the end of the release, or earlier when a struck
    // sound (no sustain) has died away while still held.
    float end(float held) const;
};

// One sounding note: its wave, timing, pitch movement and colour.
struct Tone {
    Wave wave = Wave::Sine;
    float start = 0;   // seconds into the buffer
    float held = 0.1f; // seconds before the release begins
    Envelope envelope;
    float gain = 0.5f;
    float frequency = 440;
    // Pitch glide (exponential, as the ear hears pitch) to `endFrequency` over `sweepTime` seconds;
    // endFrequency 0 keeps the pitch, sweepTime 0 glides over the whole note.
    float endFrequency = 0;
    float sweepTime = 0;
    // Vibrato: rate in Hz, depth in semitones.
    float vibratoRate = 0;
    float vibratoDepth = 0;
    // Phase modulation by a sine at `fmRatio` × frequency; the depth follows the envelope, so bells
    // and plucks mellow as they fade.
    float fmRatio = 0;
    float fmIndex = 0;
    // Two-pole low-pass cutoff in Hz gliding to `endCutoff` over the note; 0 leaves the tone unfiltered.
    float cutoff = 0;
    float endCutoff = 0;
    // Amplitude wobble: rate in Hz, depth 0..1.
    float tremoloRate = 0;
    float tremoloDepth = 0;
    uint32_t seed = 1; // for Wave::Noise

    float duration() const { return held + envelope.release; }
};

// Adds `tone` into `out`. With `wrap`, a tone that runs past the end continues at the start, which is
// how a loop rings on across its seam; without it the tail is cut at the end of the buffer.
void addTone(Buffer& out, int sampleRate, const Tone& tone, bool wrap = false);

// Two one-pole stages: a gentle 12 dB per octave slope that cannot ring or blow up.
class LowPass {
public:
    void setCutoff(float hz, int sampleRate);
    float process(float x);

private:
    float a_ = 1;
    float b_ = 0; // 1 − a, so that each stage's feedback is one multiply and add
    float y1_ = 0;
    float y2_ = 0;
};

// Short ramps at both ends, so that a one-shot starts and stops at silence instead of with a click.
void fadeEdges(Buffer& buffer, int sampleRate, float seconds);
// Scales the whole buffer so that its loudest sample sits at `peak` of full scale; silence stays silence.
void normalise(Buffer& buffer, float peak);
// 16-bit samples, saturating rather than wrapping if anything is still out of range.
std::vector<int16_t> toPcm(const Buffer& buffer);

// Music ---------------------------------------------------------------------------------------------

// Frequency of a MIDI note number (69 = A4 = 440 Hz).
float midiToHz(float note);

using Scale = std::array<int, 7>;
inline constexpr Scale majorScale{0, 2, 4, 5, 7, 9, 11};
inline constexpr Scale minorScale{0, 2, 3, 5, 7, 8, 10};
// MIDI note of scale `degree` (0-based, any integer; 7 is an octave up) above `tonic`.
int scaleNote(int tonic, const Scale& scale, int degree);

struct Note {
    double beat = 0;  // start, in beats from the start of the loop
    double beats = 1; // held for
    float pitch = 60; // MIDI note number
    int instrument = 0;
    float velocity = 1;
};

struct Instrument {
    // Wave, envelope, gain and colour; start, held and frequency come from each note.
    Tone voice;
    // Quieter copies of each note `echoBeats` later; they wrap around the loop like any note.
    int echoes = 0;
    double echoBeats = 0.75;
    float echoGain = 0.35f;
};

// A loop of notes. Every note, echo and release tail that passes the end continues at the start, so
// the rendered loop repeats without a seam.
struct Song {
    double bpm = 90;
    double lengthBeats = 64;
    std::vector<Instrument> instruments;
    std::vector<Note> notes;

    double secondsPerBeat() const { return 60.0 / bpm; }
    float seconds() const { return static_cast<float>(lengthBeats * secondsPerBeat()); }
};

// One loop of the song, exactly sampleCount(song.seconds(), sampleRate) samples long.
Buffer render(const Song& song, int sampleRate);

} // namespace quarro::synth
