// The sound of the game: SDL2_mixer channels that follow the engine's sound sources.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quarro {

class AudioSource;
class Engine;

class AudioMixer {
public:
    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Opens the audio device; false with a reason when there is none (the game then runs silent).
    bool open(std::string& error);
    // Starts, stops and mutes channels so that what is heard matches every sound source's state.
    void follow(Engine& engine);
    void close();
    // Holds every channel where it is while the game is in the background, and goes on after.
    void setPaused(bool paused);
    bool isOpen() const;
    // The channel sounding `source` now, or -1: for tests and diagnostics.
    int channelOf(const AudioSource& source) const;

    // What a channel is doing now, read-only, for tests and diagnostics. A channel that is not playing
    // (stopped, out of range, or the mixer closed) reads as silent and empty.
    bool isChannelPlaying(int channel) const;
    // From 0 (silent) to 128 (as loud as the clip itself).
    int channelVolume(int channel) const;
    // The bytes the channel is playing, in the device's format; empty once it stops. They stay valid
    // until the next follow() or close().
    std::span<const uint8_t> channelSound(int channel) const;
    // Channels that ended since the mixer opened, halted or run out: a restart counts as an end.
    int endedChannels() const;

private:
    struct State;
    State* state_;
};

} // namespace quarro
