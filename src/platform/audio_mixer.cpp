// The sound of the game: SDL2_mixer channels that follow the engine's sound sources.
#include "platform/audio_mixer.h"

#include "engine/audio.h"
#include "engine/engine.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <unordered_map>
#include <vector>

namespace quarro {

namespace {

constexpr int channelCount = 32;
constexpr int deviceRate = 44100;
constexpr int deviceChannels = 2;
constexpr int bufferFrames = 1024;
// A start in the middle of a clip begins with this short ramp, so it does not click.
constexpr float offsetFadeSeconds = 0.005f;
// Clips this long or longer (the music) are synthesised and converted off the main thread.
[[maybe_unused]] constexpr float backgroundSeconds = 10.0f;
static_assert(MIX_MAX_VOLUME == 128, "channelVolume() reads from 0 to 128");

// SDL_mixer reports a finished channel to one plain function, from its audio thread as well.
std::atomic<int> endedChannelCount{0};
void countEndedChannel(int) {
    ++endedChannelCount;
}

Mix_Chunk chunkOver(std::vector<Uint8>& bytes) {
    Mix_Chunk c{};
    c.allocated = 0; // the bytes belong to us, never to SDL_mixer
    c.abuf = bytes.data();
    c.alen = static_cast<Uint32>(bytes.size());
    c.volume = MIX_MAX_VOLUME;
    return c;
}

} // namespace

struct AudioMixer::State {
    // A clip converted once to the device format; long ones are made on a thread of their own.
    struct Converted {
        std::vector<Uint8> bytes;
        std::string error;
    };
    struct Chunk {
        AudioClipHandle clip; // held so that the key below cannot be reused by another clip
        std::future<Converted> making;
        std::vector<Uint8> bytes;
        Mix_Chunk chunk{};
    };
    // What the mixer knows of one sound source.
    struct Voice {
        Handle<AudioSource> source;
        uint64_t serial = 0; // the start the mixer last acted on
        int channel = -1;
        // The clip from an offset on (or turned round to begin there, for loops) when not started at the top.
        std::vector<Uint8> part;
        Mix_Chunk partChunk{};
        bool seen = false;
    };

    bool open = false;
    bool paused = false;
    int rate = deviceRate;
    Uint16 format = AUDIO_S16SYS;
    int channels = deviceChannels;
    size_t frameBytes = 4;
    std::unordered_map<const AudioClip*, std::unique_ptr<Chunk>> chunks;
    std::vector<std::unique_ptr<Voice>> voices;
    std::array<Voice*, channelCount> owner{}; // the voice that last started each channel

    // The clip in the device format; null while it is still being made on its thread, or when it cannot be.
    Chunk* chunkFor(const AudioClipHandle& clip, Log& log);
    Converted convert(const AudioClip& clip) const;
    Voice& voiceFor(AudioSource& source);
    int freeChannel();
    // True while the clip's samples are still being made on their thread (it starts them if need be).
    bool stillMaking(const AudioClipHandle& clip, Log& log);
    bool owns(const Voice& v) const { return v.channel >= 0 && owner[static_cast<size_t>(v.channel)] == &v; }
    void halt(Voice& v);
    void start(Voice& v, AudioSource& source, float frameTime, Log& log);
    void sync(AudioSource& source, float frameTime, Log& log);
    void applyVolume(const Voice& v, const AudioSource& source);
};

AudioMixer::State::Converted AudioMixer::State::convert(const AudioClip& clip) const {
    Converted out;
    const std::vector<int16_t>& samples = clip.samples();
    if (samples.empty()) return out;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, clip.sampleRate(), format, static_cast<Uint8>(channels),
                          rate) < 0) {
        out.error = "audio: cannot convert clip '" + clip.name() + "': " + SDL_GetError();
        return out;
    }
    size_t sourceBytes = samples.size() * sizeof(int16_t);
    std::vector<Uint8> bytes(sourceBytes * static_cast<size_t>(std::max(cvt.len_mult, 1)));
    std::memcpy(bytes.data(), samples.data(), sourceBytes);
    size_t made = sourceBytes;
    if (cvt.needed) {
        cvt.buf = bytes.data();
        cvt.len = static_cast<int>(sourceBytes);
        if (SDL_ConvertAudio(&cvt) != 0) {
            out.error = "audio: cannot convert clip '" + clip.name() + "': " + SDL_GetError();
            return out;
        }
        made = static_cast<size_t>(cvt.len_cvt);
    }
    bytes.resize(made / frameBytes * frameBytes);
    out.bytes = std::move(bytes);
    return out;
}

AudioMixer::State::Chunk* AudioMixer::State::chunkFor(const AudioClipHandle& clip, Log& log) {
    auto it = chunks.find(clip.get());
    if (it == chunks.end()) {
        auto c = std::make_unique<Chunk>();
        c->clip = clip;
#ifdef __EMSCRIPTEN__
        // The page has no threads of its own: every clip is made at once.
        const bool inBackground = false;
#else
        const bool inBackground = clip->length() >= backgroundSeconds;
#endif
        if (inBackground) {
            // Music takes long to synthesise: the game goes on meanwhile, and the source starts
            // sounding where it has got to once its samples are there.
            c->making = std::async(std::launch::async, [this, clip] { return convert(*clip); });
        } else {
            Converted made = convert(*clip);
            if (!made.error.empty()) log.write(made.error);
            c->bytes = std::move(made.bytes);
            c->chunk = chunkOver(c->bytes);
        }
        it = chunks.emplace(clip.get(), std::move(c)).first;
    }
    Chunk& c = *it->second;
    if (c.making.valid()) {
        if (c.making.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
        Converted made = c.making.get();
        if (!made.error.empty()) log.write(made.error);
        c.bytes = std::move(made.bytes);
        c.chunk = chunkOver(c.bytes);
    }
    return c.bytes.empty() ? nullptr : &c;
}

bool AudioMixer::State::stillMaking(const AudioClipHandle& clip, Log& log) {
    return chunkFor(clip, log) == nullptr && chunks.at(clip.get())->making.valid();
}

AudioMixer::State::Voice& AudioMixer::State::voiceFor(AudioSource& source) {
    for (auto& v : voices)
        if (v->source.get() == &source) return *v;
    voices.push_back(std::make_unique<Voice>());
    voices.back()->source = Handle<AudioSource>(&source);
    return *voices.back();
}

int AudioMixer::State::freeChannel() {
    for (int c = 0; c < channelCount; ++c) {
        if (Mix_Playing(c)) continue;
        // A channel that finished on its own is free; its old voice no longer sounds anywhere.
        if (Voice* old = owner[static_cast<size_t>(c)]) {
            old->channel = -1;
            old->part.clear();
            owner[static_cast<size_t>(c)] = nullptr;
        }
        return c;
    }
    return -1;
}

void AudioMixer::State::halt(Voice& v) {
    if (owns(v)) {
        // Halting holds the audio lock, so once it returns the mixer no longer reads `part`.
        Mix_HaltChannel(v.channel);
        owner[static_cast<size_t>(v.channel)] = nullptr;
    }
    v.channel = -1;
    v.part.clear();
}

void AudioMixer::State::applyVolume(const Voice& v, const AudioSource& source) {
    if (!owns(v)) return;
    float level = source.mute ? 0.0f : std::clamp(source.volume, 0.0f, 1.0f);
    Mix_Volume(v.channel, static_cast<int>(std::lround(level * MIX_MAX_VOLUME)));
}

void AudioMixer::State::start(Voice& v, AudioSource& source, float frameTime, Log& log) {
    halt(v);
    Chunk* c = chunkFor(source.clip, log);
    if (!c) return;
    size_t frames = c->bytes.size() / frameBytes;
    // The source's clock may already have run on by this frame's time since it was started; the sound
    // itself begins only now, so it begins where the source was started rather than skip its attack.
    double from = static_cast<double>(source.time()) - static_cast<double>(frameTime);
    size_t offset = static_cast<size_t>(std::max(0.0, std::round(from * rate)));
    if (offset >= frames) {
        if (!source.loop) return; // started at its very end: nothing left to hear
        offset = 0;
    }
    Mix_Chunk* play = &c->chunk;
    if (offset > 0) {
        size_t at = offset * frameBytes;
        if (source.loop) {
            // The loop turned round to begin at the offset: it repeats exactly as the whole clip does.
            v.part.assign(c->bytes.begin() + static_cast<std::ptrdiff_t>(at), c->bytes.end());
            v.part.insert(v.part.end(), c->bytes.begin(), c->bytes.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            v.part.assign(c->bytes.begin() + static_cast<std::ptrdiff_t>(at), c->bytes.end());
            if (format == AUDIO_S16SYS) {
                size_t fade = std::min(v.part.size() / frameBytes,
                                       static_cast<size_t>(offsetFadeSeconds * static_cast<float>(rate)));
                auto* s = reinterpret_cast<int16_t*>(v.part.data());
                for (size_t f = 0; f < fade; ++f)
                    for (int ch = 0; ch < channels; ++ch) {
                        int16_t& x = s[f * static_cast<size_t>(channels) + static_cast<size_t>(ch)];
                        x = static_cast<int16_t>(static_cast<float>(x) * static_cast<float>(f) /
                                                 static_cast<float>(fade));
                    }
            }
        }
        v.partChunk = chunkOver(v.part);
        play = &v.partChunk;
    }
    int channel = freeChannel();
    if (channel < 0) {
        log.write("audio: every channel is busy; '" + source.clip->name() + "' is not heard");
        v.part.clear();
        return;
    }
    v.channel = channel;
    owner[static_cast<size_t>(channel)] = &v;
    applyVolume(v, source); // before the first sample, so a muted start is silent from the outset
    if (Mix_PlayChannel(channel, play, source.loop ? -1 : 0) < 0) {
        log.write("audio: cannot play '" + source.clip->name() + "': " + Mix_GetError());
        owner[static_cast<size_t>(channel)] = nullptr;
        v.channel = -1;
        v.part.clear();
    }
}

void AudioMixer::State::sync(AudioSource& source, float frameTime, Log& log) {
    Voice& v = voiceFor(source);
    v.seen = true;
    if (!source.isPlaying() || !source.clip) {
        halt(v);
        v.serial = source.playSerial();
        return;
    }
    if (source.playSerial() != v.serial) {
        // A new start silences the old one at once, even while the new one still waits out its delay.
        halt(v);
        if (source.remainingDelay() > 0) return;
        if (stillMaking(source.clip, log)) return; // tried again next frame, from where the source is then
        v.serial = source.playSerial();
        start(v, source, frameTime, log);
    }
    applyVolume(v, source);
}

AudioMixer::AudioMixer() : state_(new State) {}

AudioMixer::~AudioMixer() {
    close();
    delete state_;
}

bool AudioMixer::open(std::string& error) {
    if (state_->open) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("cannot start SDL audio: ") + SDL_GetError();
        return false;
    }
    // No format changes allowed: SDL converts if the device differs, and the chunks stay in one known format.
    if (Mix_OpenAudioDevice(deviceRate, AUDIO_S16SYS, deviceChannels, bufferFrames, nullptr, 0) != 0) {
        error = std::string("cannot open the audio device: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(channelCount);
    endedChannelCount = 0;
    Mix_ChannelFinished(countEndedChannel);
    int rate = deviceRate, channels = deviceChannels;
    Uint16 format = AUDIO_S16SYS;
    Mix_QuerySpec(&rate, &format, &channels);
    state_->rate = rate;
    state_->format = format;
    state_->channels = channels;
    state_->frameBytes = static_cast<size_t>(SDL_AUDIO_BITSIZE(format) / 8 * channels);
    state_->open = true;
    return true;
}

void AudioMixer::follow(Engine& engine) {
    State& s = *state_;
    if (!s.open) return;
    for (auto& v : s.voices)
        v->seen = false;
    auto visit = [&](const Scene& scene) {
        for (AudioSource* source : scene.componentsOf<AudioSource>())
            if (!source->destroyed()) s.sync(*source, engine.time().deltaTime, engine.log());
    };
    if (Scene* active = engine.activeScene()) visit(*active);
    visit(engine.persistentScene());
    // Sources that are gone (destroyed, or their scene unloaded) fall silent.
    std::erase_if(s.voices, [&](const std::unique_ptr<State::Voice>& v) {
        if (v->seen) return false;
        s.halt(*v);
        return true;
    });
}

void AudioMixer::close() {
    State& s = *state_;
    if (!s.open) return;
    Mix_HaltChannel(-1);
    Mix_ChannelFinished(nullptr);
    s.voices.clear();
    s.owner.fill(nullptr);
    s.chunks.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.open = false;
    s.paused = false;
}

void AudioMixer::setPaused(bool paused) {
    State& s = *state_;
    if (!s.open || s.paused == paused) return;
    s.paused = paused;
    if (paused) Mix_Pause(-1);
    else Mix_Resume(-1);
}

bool AudioMixer::isOpen() const {
    return state_->open;
}

int AudioMixer::channelOf(const AudioSource& source) const {
    for (auto& v : state_->voices)
        if (v->source.get() == &source && state_->owns(*v) && Mix_Playing(v->channel)) return v->channel;
    return -1;
}

bool AudioMixer::isChannelPlaying(int channel) const {
    return state_->open && channel >= 0 && channel < channelCount && Mix_Playing(channel);
}

int AudioMixer::channelVolume(int channel) const {
    return isChannelPlaying(channel) ? Mix_Volume(channel, -1) : 0;
}

std::span<const uint8_t> AudioMixer::channelSound(int channel) const {
    // Only while it plays: a stopped channel may still point at bytes that are gone.
    if (!isChannelPlaying(channel)) return {};
    const Mix_Chunk* chunk = Mix_GetChunk(channel);
    if (!chunk) return {};
    return {chunk->abuf, chunk->alen};
}

int AudioMixer::endedChannels() const {
    return endedChannelCount;
}

} // namespace quarro
