// The sound of the game: SDL2_mixer channels that follow the engine's sound sources.
#pragma once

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
    bool isOpen() const;
    // The channel sounding `source` now, or -1: for tests and diagnostics.
    int channelOf(const AudioSource& source) const;

private:
    struct State;
    State* state_;
};

} // namespace quarro
