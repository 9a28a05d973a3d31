// Sound state: clips with a length, and sound sources that play, wait, stop and mute.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/object.h"

namespace quarro {

// A clip knows its length without its samples; the samples are made on first use, so a headless
// run never synthesises sound.
class AudioClip {
public:
    using Synth = std::function<std::vector<int16_t>(int sampleRate)>;
    AudioClip(std::string name, float length, Synth synth, int sampleRate = 44100);

    const std::string& name() const { return name_; }
    float length() const { return length_; }
    int sampleRate() const { return sampleRate_; }
    // Mono 16-bit samples.
    const std::vector<int16_t>& samples() const;

private:
    std::string name_;
    float length_;
    int sampleRate_;
    Synth synth_;
    mutable std::once_flag made_;
    mutable std::vector<int16_t> samples_;
};
using AudioClipHandle = std::shared_ptr<const AudioClip>;

class AudioSource : public Component {
public:
    AudioClipHandle clip;
    float volume = 1;
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false;

    // A source that is not active (hidden, or switched off) does not start, as hiding it stops it.
    void play();
    void playDelayed(float delay);
    // Starts at `offset` seconds into the clip.
    void playFrom(float offset);
    void stop();
    // True from play (or a delayed play) until the clip ends or is stopped.
    bool isPlaying() const { return playing_; }
    float time() const { return static_cast<float>(position_); }

    // For the mixer: a new value means a new start; the mixer begins at `time()` once the delay is over.
    uint64_t playSerial() const { return serial_; }
    float remainingDelay() const { return static_cast<float>(delay_); }

    void awake() override;
    void update(float dt) override;
    bool onlyLooks() const override { return true; }
    void onDisable() override;

private:
    bool playing_ = false;
    // Sums of frame steps: in float a one-second clip would end a frame late at 60 frames a second.
    double delay_ = 0;
    double position_ = 0;
    uint64_t serial_ = 0;
};

} // namespace quarro
