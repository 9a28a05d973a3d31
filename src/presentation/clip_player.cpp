// Plays an intro clip at its own rate, one decoded picture at a time, into a sprite of the target image.
#include "presentation/clip_player.h"

#include "engine/engine.h"
#include "video/theora_clip.h"

#include <filesystem>

namespace quarro {

// Decodes a clip in step with accumulated time and hands each shown picture to the target as a new
// sprite. The order is setClip, prepare, then play once an update has ended the preparation.
// `shown_` counts pictures consumed, including those skipped to catch up, and is compared with the
// number due.
ClipPlayer::ClipPlayer() = default;
// Defined here because destroying the unique_ptr needs the complete TheoraClip, which the header
// only declares.
ClipPlayer::~ClipPlayer() = default;

void ClipPlayer::setClip(std::optional<VideoClip> clip) {
    clip_ = std::move(clip);
    decoder_.reset();
    preparing_ = false;
    fetching_ = false;
    playing_ = false;
}

int ClipPlayer::frameCount() const { return decoder_ ? decoder_->frameCount() : 0; }

void ClipPlayer::prepare() {
    playing_ = false;
    time_ = 0;
    shown_ = 0;
    if (decoder_) {
        decoder_->rewind();
    } else if (clip_ && clip_->fetchedLater) {
        fetching_ = true;
        checkFetch();
        return;
    } else {
        open();
    }
    preparing_ = decoder_ != nullptr;
}

void ClipPlayer::open() {
    if (!clip_) return;
    std::string error;
    decoder_ = TheoraClip::open(clip_->file, error);
    if (!decoder_) engine().log().write("video: " + error + "; the still picture stays");
}

void ClipPlayer::checkFetch() {
    const Resources& store = engine().resources();
    const std::string name = std::filesystem::path(clip_->file).lexically_relative(store.root()).generic_string();
    std::string error;
    switch (store.fetched().request(name, &error)) {
    case FetchedFiles::State::Fetching: return;
    case FetchedFiles::State::Arrived:
        fetching_ = false;
        clip_->fetchedLater = false;
        open();
        preparing_ = decoder_ != nullptr;
        return;
    case FetchedFiles::State::Failed:
        fetching_ = false;
        engine().log().write("video: " + error + "; the clip is skipped and the still picture stays");
        return;
    }
}

void ClipPlayer::play() {
    // Ignored while preparing or without a decoder, so a call straight after prepare() has no
    // effect.
    if (decoder_ && !preparing_) playing_ = true;
}

void ClipPlayer::pause() { playing_ = false; }

void ClipPlayer::stop() {
    playing_ = false;
    preparing_ = false;
    time_ = 0;
    shown_ = 0;
    if (decoder_) decoder_->rewind();
}

void ClipPlayer::showNextPicture() {
    auto sprite = std::make_shared<Sprite>();
    std::string error;
    if (!decoder_->nextFrame(sprite->rgba, &error)) {
        if (!error.empty()) engine().log().write("video: " + error);
        playing_ = false; // the last picture stays
        return;
    }
    sprite->name = clip_ ? clip_->path : "clip";
    sprite->width = decoder_->width();
    sprite->height = decoder_->height();
    ++shown_;
    if (target) target->sprite = std::move(sprite);
}

void ClipPlayer::update(float dt) {
    if (fetching_) {
        checkFetch();
        return;
    }
    if (preparing_) {
        preparing_ = false;
        if (prepareCompleted) prepareCompleted(*this);
        return;
    }
    if (!playing_ || !decoder_) return;
    if (shown_ == 0) {
        showNextPicture();
        return;
    }
    time_ += dt;
    // Pictures due by now; a slow frame skips decoding none, it shows the newest one.
    const int due = static_cast<int>(time_ * decoder_->framesPerSecond()) + 1;
    while (playing_ && shown_ < due) {
        if (shown_ + 1 < due && decoder_->position() + 1 < decoder_->frameCount()) {
            std::vector<uint8_t> skipped;
            if (!decoder_->nextFrame(skipped)) {
                playing_ = false;
                break;
            }
            ++shown_;
            continue;
        }
        showNextPicture();
    }
}

void ClipPlayer::startLoop(const VideoClip& clip) {
    setClip(clip);
    prepareCompleted = [](ClipPlayer& player) { player.play(); };
    prepare();
}

void ClipPlayer::continueLoop() {
    if (isPrepared() && !isPlaying()) {
        stop();
        play();
    }
}

void ClipPlayer::stopLoop() {
    stop();
    setClip(std::nullopt);
}

} // namespace quarro
