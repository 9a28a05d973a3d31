// Sound sources as state: the mixer of the platform follows what they say.
#include "engine/audio.h"

#include <algorithm>

namespace quarro {

AudioClip::AudioClip(std::string name, float length, Synth synth, int sampleRate)
    : name_(std::move(name)), length_(length), sampleRate_(sampleRate), synth_(std::move(synth)) {}

const std::vector<int16_t>& AudioClip::samples() const {
    // Concurrent first callers wait for one synthesis and then share its result; without a synth
    // the samples stay empty.
    std::call_once(made_, [this] {
        if (synth_) samples_ = synth_(sampleRate_);
    });
    return samples_;
}

void AudioSource::awake() {
    if (playOnAwake) play();
}

void AudioSource::play() { playFrom(0); }

void AudioSource::playDelayed(float delay) {
    playFrom(0);
    // Set after playFrom, which clears the delay. A negative delay counts as none.
    if (playing_) delay_ = std::max(0.0f, delay);
}

void AudioSource::playFrom(float offset) {
    if (!clip || !isActive()) return;
    playing_ = true;
    delay_ = 0;
    position_ = std::clamp(offset, 0.0f, clip->length());
    // Marks a restart even when the source was already playing.
    ++serial_;
}

void AudioSource::stop() {
    playing_ = false;
    delay_ = 0;
    position_ = 0;
}

void AudioSource::onDisable() { stop(); }

void AudioSource::update(float dt) {
    if (!playing_ || !clip) return;
    // Time left over from the delay goes to playback: with 0.01 s to wait, a 0.03 s step leaves
    // the position at 0.02.
    double left = dt;
    if (delay_ > 0) {
        double used = std::min(delay_, left);
        delay_ -= used;
        left -= used;
    }
    position_ += left;
    const double length = clip->length();
    if (position_ < length) return;
    // A zero-length clip ends even when looping, since the loop below would never finish.
    if (loop && length > 0) {
        while (position_ >= length) position_ -= length;
    } else {
        playing_ = false;
        position_ = 0;
    }
}

} // namespace quarro
