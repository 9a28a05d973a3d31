// The game's sounds and music: each clip is a recipe of synthesised tones, rendered on first use.
#include "content/sounds.h"

#include "engine/synth.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace quarro {

using namespace synth;

namespace {

// Turns short lists of tones into audio clips and looks them up by name. A recipe mixes its tones
// into a buffer; clipOf wraps it in a callback that sizes the buffer, runs the recipe, scales the
// result and converts it to PCM. Music takes a longer path: compose turns a Track into a Song of
// harmony and melody notes, which render turns into samples. Both kinds end up as entries of one
// Library, built by the first lookup and constant afterwards. Randomness comes from fixed seeds,
// so the order in which numbers are drawn is part of each sound.
Tone tone(Wave wave, float start, float held, float frequency, Envelope envelope, float gain) {
    Tone t;
    t.wave = wave;
    t.start = start;
    t.held = held;
    t.frequency = frequency;
    t.envelope = envelope;
    t.gain = gain;
    return t;
}

// Like the other modifiers below, this takes a copy of the tone, sets its own fields and returns
// it, so calls nest around tone() in any order without overwriting each other. The end frequency
// is absolute, not an interval.
Tone glide(Tone t, float endFrequency, float time = 0) {
    t.endFrequency = endFrequency;
    t.sweepTime = time;
    return t;
}

// Both cutoffs are written even when the second is left out, so filtering an already filtered tone
// also resets its end cutoff to 0.
Tone filtered(Tone t, float cutoff, float endCutoff = 0) {
    t.cutoff = cutoff;
    t.endCutoff = endCutoff;
    return t;
}

Tone fm(Tone t, float ratio, float index) {
    t.fmRatio = ratio;
    t.fmIndex = index;
    return t;
}

Tone vibrato(Tone t, float rate, float semitones) {
    t.vibratoRate = rate;
    t.vibratoDepth = semitones;
    return t;
}

Tone tremolo(Tone t, float rate, float depth) {
    t.tremoloRate = rate;
    t.tremoloDepth = depth;
    return t;
}

// Recipes draw their seeds from separate tens, such as 11 and 12 in movement and 41 to 48 in
// crack, so no two seeded layers share the same noise.
Tone seeded(Tone t, uint32_t seed) {
    t.seed = seed;
    return t;
}

// A sound recipe fills a buffer already sized to the clip's exact length.
using Recipe = void (*)(Buffer&, int);

// Leaves the last argument of addTone at its default; the ambience recipes call addTone directly
// because they need to pass true for wrapping.
void add(Buffer& b, int rate, const Tone& t) {
    addTone(b, rate, t);
}

// One-shots -------------------------------------------------------------------------------------------

void buttonClick(Buffer& b, int r) {
    add(b, r,
        fm(glide(tone(Wave::Sine, 0, 0.05f, 1400, {0.001f, 0.05f, 0, 0.01f}, 0.8f), 900, 0.03f), 1.5f, 1));
    add(b, r, filtered(tone(Wave::Noise, 0, 0.012f, 0, {0.0005f, 0.01f, 0, 0.005f}, 0.4f), 4000));
}

void movement(Buffer& b, int r) {
    // Two soft footfalls per cell: a muffled scuff over a low thud.
    struct Step {
        float at, scuff, thud;
        uint32_t seed;
    };
    // Both layers of a footfall start at the same moment. The second step is slightly duller and
    // lower than the first, 750 and 125 against 900 and 140, so the pair does not sound like one
    // sample played twice.
    for (const Step& s : {Step{0.02f, 900, 140, 11}, Step{0.35f, 750, 125, 12}}) {
        add(b, r,
            seeded(filtered(tone(Wave::Noise, s.at, 0.1f, 0, {0.004f, 0.09f, 0, 0.03f}, 1), s.scuff, 300),
                   s.seed));
        add(b, r, glide(tone(Wave::Sine, s.at, 0.06f, s.thud, {0.002f, 0.06f, 0, 0.02f}, 0.5f), 80));
    }
}

void jump(Buffer& b, int r) {
    add(b, r, glide(tone(Wave::Triangle, 0, 0.3f, 280, {0.005f, 0.25f, 0, 0.08f}, 0.7f), 720, 0.18f));
    // An octave above the triangle at both ends, 560 to 1440 over 280 to 720, with the same sweep
    // time. The two must be changed together or they drift apart during the glide.
    add(b, r, glide(tone(Wave::Sine, 0, 0.25f, 560, {0.005f, 0.2f, 0, 0.06f}, 0.2f), 1440, 0.18f));
    add(b, r, seeded(filtered(tone(Wave::Noise, 0, 0.04f, 0, {0.002f, 0.04f, 0, 0.02f}, 0.3f), 2000), 21));
}

void slide(Buffer& b, int r) {
    add(b, r,
        tremolo(
            seeded(filtered(tone(Wave::Noise, 0, 0.45f, 0, {0.08f, 0.3f, 0.5f, 0.25f}, 1), 900, 3500), 31), 9,
            0.25f));
    add(b, r,
        vibrato(glide(tone(Wave::Sine, 0.03f, 0.4f, 1800, {0.1f, 0.2f, 0.6f, 0.2f}, 0.08f), 2600), 6, 0.3f));
}

void crack(Buffer& b, int r) {
    add(b, r,
        seeded(filtered(tone(Wave::Noise, 0, 0.12f, 0, {0.0005f, 0.12f, 0, 0.05f}, 1), 6000, 1200), 41));
    add(b, r, glide(tone(Wave::Sine, 0, 0.15f, 160, {0.001f, 0.15f, 0, 0.05f}, 0.7f), 60));
    // Splinters after the break, at seeded moments so that every run sounds the same.
    Noise when(42);
    // Each pass draws the moment first and the gain second from the same generator, so an extra
    // draw would shift all later splinters. Moments fall between 0.03 and 0.3 s, and the seeds 43
    // to 48 stay clear of the 41 and 42 used above.
    for (uint32_t i = 0; i < 6; ++i) {
        float at = 0.03f + 0.27f * when.unit();
        float gain = 0.3f + 0.3f * when.unit();
        add(b, r,
            seeded(filtered(tone(Wave::Noise, at, 0.015f, 0, {0.0003f, 0.015f, 0, 0.005f}, gain), 3000),
                   43 + i));
    }
}

void sink(Buffer& b, int r) {
    // The 0.9 s sweep outlasts the 0.55 s hold, so the pitch is still falling towards 110 Hz when
    // the hold ends instead of settling there.
    add(b, r,
        vibrato(glide(tone(Wave::Sine, 0, 0.55f, 420, {0.02f, 0.3f, 0.6f, 0.4f}, 0.6f), 110, 0.9f), 7, 0.6f));
    add(b, r,
        seeded(filtered(tone(Wave::Noise, 0, 0.55f, 0, {0.05f, 0.3f, 0.5f, 0.4f}, 0.5f), 400, 150), 51));
    for (float at : {0.2f, 0.45f})
        add(b, r, glide(tone(Wave::Sine, at, 0.04f, 600, {0.003f, 0.04f, 0, 0.02f}, 0.25f), 900));
}

void fall(Buffer& b, int r) {
    add(b, r, seeded(filtered(tone(Wave::Noise, 0, 0.85f, 0, {0.15f, 0.4f, 0.7f, 0.5f}, 1), 3500, 180), 61));
    add(b, r, glide(tone(Wave::Triangle, 0, 0.8f, 700, {0.05f, 0.3f, 0.6f, 0.5f}, 0.35f), 120, 1.2f));
}

void boardLoss(Buffer& b, int r) {
    // The game starts this clip 1 s in; the first second is a swell that dies away just before the
    // falling phrase, so that starting there is clean as well as starting at the top.
    add(b, r,
        seeded(filtered(tone(Wave::Noise, 0, 0.45f, 0, {0.3f, 0.2f, 0.6f, 0.45f}, 0.5f), 200, 500), 71));
    // Has the same timing and envelope as the noise above, so both swell and die together ahead of
    // the 1 s entry point.
    add(b, r, tone(Wave::Sine, 0, 0.45f, 55, {0.3f, 0.2f, 0.6f, 0.45f}, 0.4f));
    // MIDI notes falling by semitones, started 0.32 s apart at 1.02, 1.34 and 1.66 s. Each is held
    // for 0.24 s, which leaves a small gap before the next.
    const float phrase[] = {67, 66, 65};
    for (int i = 0; i < 3; ++i) {
        float at = 1.02f + 0.32f * static_cast<float>(i);
        add(b, r,
            filtered(tone(Wave::SoftSquare, at, 0.24f, midiToHz(phrase[i]), {0.02f, 0.1f, 0.7f, 0.06f}, 0.5f),
                     1400));
    }
    // Completes the phrase one semitone lower, at 1.02 + 3 * 0.32 = 1.98 s. Changing the spacing
    // in the loop means moving this note and the bass under it, which is two octaves down.
    add(b, r,
        vibrato(filtered(tone(Wave::SoftSquare, 1.98f, 0.45f, midiToHz(64), {0.02f, 0.2f, 0.7f, 0.35f}, 0.5f),
                         1400, 700),
                5, 0.25f));
    add(b, r,
        seeded(filtered(tone(Wave::Noise, 1.0f, 1.2f, 0, {0.4f, 0.3f, 0.5f, 0.5f}, 0.35f), 300, 150), 72));
    add(b, r, tone(Wave::Sine, 1.98f, 0.45f, midiToHz(40), {0.05f, 0.3f, 0.6f, 0.35f}, 0.3f));
}

// The second envelope value follows the held time, so the ring of a bell stretches with its note:
// levelWon uses 0.6 s for the run and 0.95 s for the closing chord.
Tone bell(float start, float held, float note, float gain) {
    return fm(tone(Wave::Sine, start, held, midiToHz(note), {0.003f, held, 0, 0.3f}, gain), 2, 2.5f);
}

void levelWon(Buffer& b, int r) {
    // A rising C major arpeggio at 0, 0.1, 0.2 and 0.3 s; the chord at 0.45 s then starts from its
    // top note, 84.
    const float rise[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i)
        add(b, r, bell(0.1f * static_cast<float>(i), 0.6f, rise[i], 0.6f));
    for (float n : {84.0f, 88.0f, 91.0f})
        add(b, r, bell(0.45f, 0.95f, n, 0.35f));
    Noise sparkle(81);
    // Two draws per pass, time then pitch: sparkles land between 0.5 and 1.4 s and between 2000
    // and 4000 Hz.
    for (int i = 0; i < 10; ++i) {
        float at = 0.5f + 0.9f * sparkle.unit();
        float f = 2000 + 2000 * sparkle.unit();
        add(b, r, tone(Wave::Sine, at, 0.03f, f, {0.002f, 0.05f, 0, 0.04f}, 0.08f));
    }
}

void hint(Buffer& b, int r) {
    // A ratio of 3.01 instead of 3 puts the FM partials slightly off the harmonic series, which
    // gives the chime its glassy shimmer. The second note is a fifth higher, and the plain sine
    // below supports the first from an octave down.
    add(b, r, fm(tone(Wave::Sine, 0, 0.9f, midiToHz(88), {0.002f, 0.9f, 0, 0.2f}, 0.6f), 3.01f, 1.2f));
    add(b, r, fm(tone(Wave::Sine, 0.12f, 0.85f, midiToHz(95), {0.002f, 0.85f, 0, 0.2f}, 0.45f), 3.01f, 1.2f));
    add(b, r, tone(Wave::Sine, 0, 0.9f, midiToHz(76), {0.01f, 0.9f, 0, 0.2f}, 0.2f));
}

void coin(Buffer& b, int r) {
    add(b, r,
        filtered(tone(Wave::SoftSquare, 0, 0.07f, midiToHz(83), {0.002f, 0.05f, 0.8f, 0.02f}, 0.5f), 5000));
    // Starts 0.075 s in, just after the 0.07 s hold of the first note, so the two read as a quick
    // upward leap of a fourth.
    add(b, r,
        filtered(tone(Wave::SoftSquare, 0.075f, 0.25f, midiToHz(88), {0.002f, 0.35f, 0.3f, 0.2f}, 0.5f),
                 5000));
}

void breath(Buffer& b, int r) {
    add(b, r, seeded(filtered(tone(Wave::Noise, 0, 0.45f, 0, {0.25f, 0.2f, 0.4f, 0.3f}, 1), 1100, 600), 91));
}

// Two clicks 0.07 s apart, each a noise tick with a short pitched tone. The second is lower and
// duller, so the pair ends on a settling sound.
void lock(Buffer& b, int r) {
    add(b, r,
        seeded(filtered(tone(Wave::Noise, 0, 0.012f, 0, {0.0003f, 0.01f, 0, 0.005f}, 0.8f), 5000), 101));
    add(b, r, tone(Wave::SoftSquare, 0, 0.04f, 1100, {0.001f, 0.04f, 0, 0.01f}, 0.4f));
    add(b, r,
        seeded(filtered(tone(Wave::Noise, 0.07f, 0.012f, 0, {0.0003f, 0.01f, 0, 0.005f}, 0.8f), 3000), 102));
    add(b, r, tone(Wave::Triangle, 0.07f, 0.08f, 700, {0.001f, 0.08f, 0, 0.02f}, 0.5f));
}

void transport(Buffer& b, int r) {
    const float chord[] = {84, 88, 91, 95, 98};
    for (int i = 0; i < 5; ++i) {
        // Every note glides to 1.5 times its own frequency, a fifth up. Using a ratio rather than
        // a fixed number of hertz keeps the intervals of the chord intact while it rises.
        float f = midiToHz(chord[i]);
        add(b, r,
            tremolo(glide(tone(Wave::Sine, 0.05f * static_cast<float>(i), 0.45f, f, {0.2f, 0.3f, 0.6f, 0.4f},
                               0.3f),
                          f * 1.5f),
                    12, 0.6f));
    }
    add(b, r,
        seeded(filtered(tone(Wave::Noise, 0, 0.6f, 0, {0.2f, 0.3f, 0.6f, 0.4f}, 0.15f), 2000, 8000), 111));
}

void recordBeep(Buffer& b, int r) {
    add(b, r, tone(Wave::Sine, 0, 0.12f, 1320, {0.004f, 0.05f, 0.7f, 0.05f}, 0.8f));
    add(b, r, tone(Wave::Sine, 0, 0.12f, 2640, {0.004f, 0.05f, 0.7f, 0.05f}, 0.15f));
}

void replay(Buffer& b, int r) {
    add(b, r,
        vibrato(filtered(glide(tone(Wave::SoftSquare, 0, 0.45f, 330, {0.01f, 0.2f, 0.5f, 0.25f}, 0.5f), 990,
                               0.35f),
                         2500),
                9, 0.3f));
    // Runs at 1.5 times the square wave's pitch, 495 to 1485 against 330 to 990, over the same
    // 0.35 s, so the two stay a fifth apart.
    add(b, r, glide(tone(Wave::Triangle, 0, 0.45f, 495, {0.01f, 0.2f, 0.5f, 0.25f}, 0.25f), 1485, 0.35f));
}

void pieceArrive(Buffer& b, int r) {
    add(b, r, fm(tone(Wave::Sine, 0, 0.25f, 520, {0.001f, 0.25f, 0, 0.05f}, 0.7f), 4, 1.5f));
    add(b, r, tone(Wave::Sine, 0, 0.12f, 260, {0.001f, 0.12f, 0, 0.03f}, 0.3f));
}

void mirror(Buffer& b, int r) {
    add(b, r,
        tremolo(
            vibrato(glide(tone(Wave::Triangle, 0, 0.3f, 600, {0.02f, 0.2f, 0.6f, 0.25f}, 0.6f), 400), 6, 2),
            8, 0.3f));
}

// Ambience loops: every chirp wraps around the loop's end, so the loop repeats without a seam.

void birds(Buffer& b, int r) {
    Noise n(121);
    for (int call = 0; call < 9; ++call) {
        // The 6.0 here must equal the length given to the birds clip in library(), so that calls
        // spread over the whole loop.
        float at = 6.0f * n.unit();
        float pitch = 2800 + 1400 * n.unit();
        // The cast drops the fraction, so a call has 2, 3 or 4 chirps.
        int chirps = 2 + static_cast<int>(3 * n.unit());
        for (int c = 0; c < chirps; ++c) {
            Tone t = vibrato(glide(tone(Wave::Sine, at + 0.09f * static_cast<float>(c), 0.05f, pitch,
                                        {0.005f, 0.04f, 0.5f, 0.02f}, 0.35f),
                                   pitch * 1.3f),
                             30, 0.5f);
            // A call at 5.95 s has its second chirp at 6.04 s, past the end of the clip; wrapping
            // puts it at 0.04 s instead of losing it.
            addTone(b, r, t, true);
        }
    }
}

void owl(Buffer& b, int r) {
    // Start and hold of each hoot in seconds. They fill about the first two seconds of a 5 s loop,
    // and the silence after them is the pause between calls.
    const float calls[][2] = {{0.3f, 0.3f}, {0.9f, 0.2f}, {1.2f, 0.2f}, {1.5f, 0.45f}};
    for (auto& c : calls) {
        Tone t = filtered(glide(tone(Wave::Triangle, c[0], c[1], 390, {0.06f, 0.1f, 0.8f, 0.15f}, 0.5f), 340),
                          900);
        addTone(b, r, t, true);
    }
}

// Music -----------------------------------------------------------------------------------------------

enum Part { Pad, Bass, Arp, Lead, Shaker, Kick, PartCount };

// The description of a piece, from which compose derives all notes. The chords must not be empty
// and barsPerChord must be at least 1, because their product is used as a divisor. With an
// arpeggio, arpPattern also needs at least one entry, each from 0 to 3.
struct Track {
    double bpm;
    int beatsPerBar;
    // Keep this a whole multiple of the chord cycle: addMelody rounds down to full passes, so
    // leftover bars would have harmony but no tune.
    int bars;
    int tonic; // MIDI note of the key centre, near middle C
    Scale scale;
    std::vector<int> chords; // scale degree of each chord's root, `barsPerChord` bars each, repeated
    int barsPerChord;
    double arpStep;              // beats between arpeggio notes; 0: no arpeggio
    std::vector<int> arpPattern; // indices into root, third, fifth, octave
    bool drums;
    Tone lead;
    uint32_t seed;
};

// Finds the chord sounding in a bar by wrapping it into one cycle. With chords {0, 3, 5, 4} for
// two bars each the cycle is 8, so bar 11 becomes 3, 3 / 2 gives index 1, and the root is degree
// 3.
int chordDegree(const Track& t, int bar) {
    int cycle = static_cast<int>(t.chords.size()) * t.barsPerChord;
    return t.chords[static_cast<size_t>((bar % cycle) / t.barsPerChord)];
}

bool isChordTone(int degree, int root) {
    // In C++ the remainder of a negative number is negative, hence the added 7. Degree 0 over root
    // 5 gives -5, then 2: it is the third of that chord. Steps 0, 2 and 4 are root, third and
    // fifth.
    int step = ((degree - root) % 7 + 7) % 7;
    return step == 0 || step == 2 || step == 4;
}

int nearestChordTone(int degree, int root) {
    // Offsets are tried nearest first, and down before up at equal distance. Over root 0, degree 5
    // falls to 4, while 6 finds nothing at 5 and rises to 7.
    for (int d : {0, -1, 1, -2, 2})
        if (isChordTone(degree + d, root)) return degree + d;
    return degree;
}

// A note brought into [low, low + 12) by octaves: close voicings that move smoothly from chord to chord.
int intoRange(int note, int low) {
    // With low at 58 the range is 58 to 69, so 72 comes down to 60; a note exactly at low + 12 is
    // also brought down.
    while (note < low)
        note += 12;
    while (note >= low + 12)
        note -= 12;
    return note;
}

// The voices leave start, hold and frequency at 0, since timing and pitch come from the notes of
// the song; only the timbre, envelope and gain are set here.
Tone bellVoice() {
    return fm(tone(Wave::Sine, 0, 0, 0, {0.004f, 1.2f, 0, 0.6f}, 0.22f), 2, 1.8f);
}
Tone pluckVoice() {
    return fm(tone(Wave::Sine, 0, 0, 0, {0.003f, 0.35f, 0, 0.1f}, 0.16f), 2, 2);
}
Tone flute() {
    return vibrato(filtered(tone(Wave::Triangle, 0, 0, 0, {0.04f, 0.3f, 0.7f, 0.3f}, 0.22f), 2500), 5, 0.15f);
}
Tone reed() {
    return vibrato(filtered(tone(Wave::SoftSquare, 0, 0, 0, {0.03f, 0.3f, 0.6f, 0.3f}, 0.16f), 1800), 5.5f,
                   0.12f);
}

std::vector<Instrument> instrumentsOf(const Track& t) {
    // Indexed by Part, the same number each note carries, so a new part must go before PartCount
    // and be given a voice here.
    std::vector<Instrument> parts(PartCount);
    // Triangles need no filter to sound soft, and the pads are a third of all the notes' samples.
    parts[Pad].voice = tone(Wave::Triangle, 0, 0, 0, {0.6f, 0.8f, 0.7f, 1.0f}, 0.12f);
    parts[Bass].voice = filtered(tone(Wave::Triangle, 0, 0, 0, {0.01f, 0.4f, 0.6f, 0.2f}, 0.35f), 600);
    parts[Arp].voice = pluckVoice();
    parts[Arp].echoes = 1;
    // An echo 0.75 beats later falls midway between notes half a beat apart, so it fills the gaps
    // instead of doubling the next note.
    parts[Arp].echoBeats = 0.75;
    parts[Arp].echoGain = 0.3f;
    parts[Lead].voice = t.lead;
    parts[Lead].echoes = 1;
    parts[Lead].echoBeats = 1.5;
    parts[Lead].echoGain = 0.2f;
    parts[Shaker].voice = filtered(tone(Wave::Noise, 0, 0, 0, {0.001f, 0.04f, 0, 0.02f}, 0.06f), 7000, 5000);
    parts[Kick].voice = glide(tone(Wave::Sine, 0, 0, 0, {0.002f, 0.18f, 0, 0.05f}, 0.45f), 45, 0.12f);
    return parts;
}

void addHarmony(Song& song, const Track& t, int bar, int root) {
    double at = bar * t.beatsPerBar;
    double barBeats = t.beatsPerBar;
    // Pads are written only in the first bar of a chord and held across all its bars, less half a
    // beat that lets them fade before the change. Two bars of four beats give 7.5 beats.
    if (bar % t.barsPerChord == 0) {
        for (int k = 0; k < 3; ++k) {
            // Every second scale degree from the root makes the triad. In F major, root 4 gives
            // 72, 76 and 79, which fold into 58 to 69 as 60, 64 and 67, close to the 60, 65 and 69
            // of the home chord.
            int note = intoRange(scaleNote(t.tonic, t.scale, root + 2 * k), t.tonic - 7);
            song.notes.push_back({at, barBeats * t.barsPerChord - 0.5, static_cast<float>(note), Pad, 1});
        }
    }
    // Folds the root into the twelve notes from tonic - 26, which lie wholly below the pads'
    // range.
    int bass = intoRange(scaleNote(t.tonic, t.scale, root), t.tonic - 26);
    song.notes.push_back({at, barBeats * 0.45, static_cast<float>(bass), Bass, 1});
    song.notes.push_back({at + barBeats * 0.5, barBeats * 0.4, static_cast<float>(bass), Bass, 0.7f});
    // Also protects the division by arpStep below.
    if (t.arpStep > 0) {
        int tones[4];
        for (int k = 0; k < 3; ++k)
            tones[k] = intoRange(scaleNote(t.tonic, t.scale, root + 2 * k), t.tonic + 5);
        // Folding can change the order of the notes, so they are sorted to make a higher pattern
        // index mean a higher pitch. With tonic 60 and root 0 the tones become 72, 76 and 67,
        // sorted to 67, 72 and 76, and index 0 is then the fifth, not the root.
        std::sort(tones, tones + 3);
        tones[3] = tones[0] + 12;
        // Adding 0.5 rounds to the nearest whole count, so a quotient just under 8 does not lose a
        // step.
        int steps = static_cast<int>(barBeats / t.arpStep + 0.5);
        for (int s = 0; s < steps; ++s) {
            // The pattern starts afresh in each bar and repeats if it is too short: six entries
            // over eight steps play all six and then the first two again.
            int index = t.arpPattern[static_cast<size_t>(s) % t.arpPattern.size()];
            float velocity = s == 0 ? 1.0f : 0.7f;
            song.notes.push_back(
                {at + s * t.arpStep, t.arpStep * 0.8, static_cast<float>(tones[index]), Arp, velocity});
        }
    }
    if (t.drums) {
        // The pitch, about 98 Hz, is where the kick's glide down to 45 Hz begins.
        song.notes.push_back({at, 0.1, 43, Kick, 1});
        for (int beat = 0; beat < t.beatsPerBar; ++beat)
            song.notes.push_back({at + beat + 0.5, 0.05, 60, Shaker, beat % 2 ? 0.6f : 1.0f});
    }
}

// Rhythms of one bar of melody, as (beat, length) pairs, for 4 and 3 beats to the bar.
const std::vector<std::vector<std::pair<double, double>>>& rhythms(int beatsPerBar) {
    // Each row starts at beat 0 and its lengths add up to the full bar. Keep both when adding
    // rows: addMelody places a chord tone only at beat 0, and a short row would leave a hole. The
    // tables are static so that the returned reference stays valid.
    static const std::vector<std::vector<std::pair<double, double>>> four{
        {{0, 1.5}, {1.5, 0.5}, {2, 2}},
        {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
        {{0, 3}, {3, 1}},
        {{0, 0.5}, {0.5, 0.5}, {1, 1}, {2, 2}},
        {{0, 4}},
    };
    static const std::vector<std::vector<std::pair<double, double>>> three{
        {{0, 2}, {2, 1}},
        {{0, 1}, {1, 1}, {2, 1}},
        {{0, 3}},
        {{0, 1.5}, {1.5, 0.5}, {2, 1}},
    };
    // Any metre other than three gets the four-beat table, so a new metre needs a table of its
    // own.
    return beatsPerBar == 3 ? three : four;
}

// A melody over one pass of the chords: chord tones on the downbeats, small steps between them, the
// phrase ending held on a chord tone. Every pass that has a tune opens with the same first half, so it
// is recognisable; the answering half alternates between two versions, so the loop still breathes.
void addMelody(Song& song, const Track& t) {
    int cycleBars = static_cast<int>(t.chords.size()) * t.barsPerChord;
    // Writes bars fromBar up to but not including toBar of the cycle, moved by offsetBars, and
    // returns its final degree so that the next phrase can carry on from there.
    auto phrase = [&](uint32_t seed, int fromBar, int toBar, int offsetBars, int degree) {
        // A fresh generator for each phrase: the same seed, bars and starting degree always
        // produce the same notes.
        Noise pick(seed);
        const auto& patterns = rhythms(t.beatsPerBar);
        const std::vector<std::pair<double, double>> ending{{0, t.beatsPerBar}};
        for (int bar = fromBar; bar < toBar; ++bar) {
            int root = chordDegree(t, bar);
            bool last = bar == toBar - 1;
            const auto& rhythm =
                last ? ending
                     : patterns[static_cast<size_t>(pick.unit() * static_cast<float>(patterns.size()))];
            for (auto [beat, length] : rhythm) {
                if (beat == 0) {
                    degree = nearestChordTone(degree, root);
                } else {
                    // The repeated entries weight the choice: a single step up or down is twice as
                    // likely as a leap of two in the same direction.
                    const int moves[] = {-2, -1, -1, 1, 1, 2};
                    degree += moves[static_cast<size_t>(pick.unit() * 6)];
                    // Keep the tune in a singable range, pulled back toward its middle.
                    if (degree > 9) degree -= 2;
                    // The correction mirrors the one above: a leap from 9 to 11 returns to 9, and
                    // one from 0 to -2 returns to 0.
                    if (degree < 0) degree += 2;
                }
                double start = (offsetBars + bar) * t.beatsPerBar + beat;
                float velocity = beat == 0 ? 1.0f : 0.8f;
                // Sounding for 90% of its length separates a note from the next. The tune is
                // written an octave above the tonic.
                song.notes.push_back({start, length * 0.9,
                                      static_cast<float>(scaleNote(t.tonic + 12, t.scale, degree)), Lead,
                                      velocity});
            }
        }
        return degree;
    };
    int passes = t.bars / cycleBars;
    // The tune enters on the second pass and then keeps coming back, so each loop opens with the chords
    // alone.
    for (int pass = 1; pass < passes; ++pass) {
        // Seed and starting degree do not depend on the pass, which is what makes the opening half
        // identical each time.
        int degree = phrase(t.seed, 0, cycleBars / 2, pass * cycleBars, 4);
        // Odd passes use seed + 1 and even ones seed + 2. A 16-bar track with an 8-bar cycle has
        // only pass 1 with a tune; the 24-bar one has passes 1 and 2, and so plays both answers.
        phrase(t.seed + static_cast<uint32_t>(pass % 2 ? 1 : 2), cycleBars / 2, cycleBars, pass * cycleBars,
               degree);
    }
}

// Notes are appended part by part and bar by bar, with the melody last, so song.notes is not in
// order of time. Sixteen bars of four beats at 72 bpm make 64 beats, about 53 s.
Song compose(const Track& t) {
    Song song;
    song.bpm = t.bpm;
    song.lengthBeats = t.bars * t.beatsPerBar;
    song.instruments = instrumentsOf(t);
    for (int bar = 0; bar < t.bars; ++bar)
        addHarmony(song, t, bar, chordDegree(t, bar));
    addMelody(song, t);
    return song;
}

// The order matters, since library() picks the tracks by index.
std::vector<Track> tracks() {
    // clang-format off
    return {
        // Level selection: F major, slow, bells over warm chords, no drums.
        {.bpm = 72, .beatsPerBar = 4, .bars = 16, .tonic = 65, .scale = majorScale, .chords = {0, 3, 5, 4},
         .barsPerChord = 2, .arpStep = 1.0, .arpPattern = {0, 1, 2, 1}, .drums = false, .lead = bellVoice(),
         .seed = 1001},
        // First game track: C major, I–V–vi–IV, a flute-like lead.
        {.bpm = 96, .beatsPerBar = 4, .bars = 16, .tonic = 60, .scale = majorScale, .chords = {0, 4, 5, 3},
         .barsPerChord = 2, .arpStep = 0.5, .arpPattern = {0, 1, 2, 3, 2, 1, 2, 1}, .drums = true,
         .lead = flute(), .seed = 2002},
        // Second: A minor, i–VI–III–VII, reedy and a little slower.
        {.bpm = 84, .beatsPerBar = 4, .bars = 16, .tonic = 57, .scale = minorScale, .chords = {0, 5, 2, 6},
         .barsPerChord = 2, .arpStep = 0.5, .arpPattern = {0, 2, 1, 3, 1, 2}, .drums = true, .lead = reed(),
         .seed = 3003},
        // Third: D major in three, I–IV–ii–V, bells for the tune.
        {.bpm = 112, .beatsPerBar = 3, .bars = 24, .tonic = 62, .scale = majorScale, .chords = {0, 3, 1, 4},
         .barsPerChord = 2, .arpStep = 0.5, .arpPattern = {0, 1, 2, 3, 2, 1}, .drums = true,
         .lead = bellVoice(), .seed = 4004},
    };
    // clang-format on
}

// The library ------------------------------------------------------------------------------------------

using Maker = std::function<AudioClipHandle(int sampleRate)>;

AudioClipHandle clipOf(std::string_view name, float length, Recipe recipe, float peak, bool seamless,
                       int sampleRate) {
    return std::make_shared<AudioClip>(
        std::string(name), length,
        [length, recipe, peak, seamless](int rate) {
            // The buffer starts at zero because recipes mix into it. Its size follows the rate
            // passed to the callback, so a recipe must take its timing from that rate too.
            Buffer b(sampleCount(length, rate), 0.0f);
            recipe(b, rate);
            // One-shots end in silence by design; the ramps guard their very first and last samples. A
            // loop's ends join each other, so ramps there would dip at every repeat.
            if (!seamless) fadeEdges(b, rate, 0.002f);
            // Comes after the fade so that the peak is measured on the final samples. Gains within
            // a recipe therefore only balance its layers against each other; the clip's loudness
            // is set by peak.
            normalise(b, peak);
            return toPcm(b);
        },
        sampleRate);
}

// Each entry keeps a ready clip for sharing and a maker for building further ones at other rates.
struct Library {
    struct Entry {
        bool looping;
        Maker make;
        AudioClipHandle shared;
    };
    // Keeps the order of registration, which the sorted map loses. These are views, and the makers
    // hold views too, so the names passed in must outlive the library.
    std::vector<std::string_view> names;
    // The transparent comparison lets find search by string_view without building a string.
    std::map<std::string, Entry, std::less<>> entries;

    void add(std::string_view name, bool looping, Maker make) {
        names.push_back(name);
        // Must run before make is moved into the entry, which leaves it unusable. Names must be
        // unique: a repeat would be listed twice in names, while emplace would keep the first
        // entry.
        AudioClipHandle shared = make(44100);
        entries.emplace(std::string(name), Entry{looping, std::move(make), std::move(shared)});
    }
    void oneShot(std::string_view name, float length, Recipe recipe, float peak) {
        add(name, false, [name, length, recipe, peak](int rate) {
            return clipOf(name, length, recipe, peak, false, rate);
        });
    }
    void ambience(std::string_view name, float length, Recipe recipe, float peak) {
        add(name, true, [name, length, recipe, peak](int rate) {
            return clipOf(name, length, recipe, peak, true, rate);
        });
    }
    void music(std::string_view name, const Song& song) {
        // The song is captured by value here and again in the callback, because both can run after
        // music() has returned.
        add(name, true, [name, song](int rate) {
            return std::make_shared<AudioClip>(
                std::string(name), song.seconds(),
                [song](int r) {
                    Buffer b = render(song, r);
                    normalise(b, 0.7f);
                    return toPcm(b);
                },
                rate);
        });
    }
    const Entry* find(std::string_view name) const {
        auto it = entries.find(name);
        return it == entries.end() ? nullptr : &it->second;
    }
};

const Library& library() {
    // Built once, on the first lookup of any name, and that call pays for composing every track.
    // Initialisation of a function's static is thread-safe in C++.
    static const Library lib = [] {
        Library l;
        namespace n = soundName;
        // Lengths are in seconds and must leave room for the recipe's tail, which the recipe
        // itself cannot check. The last notes of boardLoss start at 1.98 s and hold for 0.45 s, so
        // 2.8 leaves about 0.37 s for them to fade.
        l.oneShot(n::buttonClick, 0.09f, buttonClick, 0.8f);
        l.oneShot(n::movement, 0.66f, movement, 0.5f);
        l.oneShot(n::jump, 0.4f, jump, 0.75f);
        l.oneShot(n::slide, 0.7f, slide, 0.6f);
        l.oneShot(n::crack, 0.5f, crack, 0.85f);
        l.oneShot(n::sink, 1.0f, sink, 0.7f);
        l.oneShot(n::fall, 1.4f, fall, 0.8f);
        l.oneShot(n::boardLoss, 2.8f, boardLoss, 0.8f);
        l.oneShot(n::levelWon, 1.8f, levelWon, 0.85f);
        l.oneShot(n::hint, 1.2f, hint, 0.75f);
        l.oneShot(n::coin, 0.55f, coin, 0.7f);
        l.oneShot(n::breath, 0.8f, breath, 0.35f);
        l.oneShot(n::lock, 0.22f, lock, 0.8f);
        l.oneShot(n::transport, 1.1f, transport, 0.7f);
        l.oneShot(n::recordBeep, 0.18f, recordBeep, 0.6f);
        l.oneShot(n::replay, 0.8f, replay, 0.65f);
        l.oneShot(n::pieceArrive, 0.35f, pieceArrive, 0.6f);
        l.oneShot(n::mirror, 0.6f, mirror, 0.6f);
        l.ambience(n::birds, 6.0f, birds, 0.4f);
        l.ambience(n::owl, 5.0f, owl, 0.45f);
        std::vector<Track> t = tracks();
        l.music(n::musicLevelSelection, compose(t[0]));
        l.music(n::musicGame1, compose(t[1]));
        l.music(n::musicGame2, compose(t[2]));
        l.music(n::musicGame3, compose(t[3]));
        return l;
    }();
    return lib;
}

} // namespace

const std::vector<std::string_view>& soundNames() {
    return library().names;
}

// Gives every caller the same clip, made at 44100 Hz, or null for an unknown name.
AudioClipHandle sound(std::string_view name) {
    const auto* e = library().find(name);
    return e ? e->shared : nullptr;
}

// Builds a new clip on each call, separate from the shared one; an unknown name gives null.
AudioClipHandle makeSound(std::string_view name, int sampleRate) {
    const auto* e = library().find(name);
    return e ? e->make(sampleRate) : nullptr;
}

// False for an unknown name as well as for a one-shot, so it cannot tell whether a sound exists.
bool isLoopingSound(std::string_view name) {
    const auto* e = library().find(name);
    return e && e->looping;
}

} // namespace quarro
