// The video player of the intro overlay: prepares a clip, plays it into an image, pauses and stops.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/resources.h"
#include "engine/ui.h"
#include "services/looping_clip.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quarro {

class TheoraClip;

class ClipPlayer : public LoopingClip {
  public:
    // The picture the clip is drawn into.
    Handle<Image> target;
    // Called once a prepared clip is ready to play (the frame after `prepare`).
    std::function<void(ClipPlayer&)> prepareCompleted;

    ClipPlayer();
    ~ClipPlayer() override;

    // The clip to play; nothing is an empty clip, which prepares and plays nothing.
    void setClip(std::optional<VideoClip> clip);
    const std::optional<VideoClip>& clip() const { return clip_; }
    // Opens and checks the clip from its start; a clip that cannot be read is logged with its file and
    // the reason and treated as empty. A clip fetched later is asked for first and opened once it has
    // arrived; the game goes on meanwhile, and a clip that cannot be fetched is logged and treated as empty.
    void prepare();
    // Waiting for the clip's file to arrive.
    bool isFetching() const { return fetching_; }
    void play();
    void pause();
    // Back to the start, not playing; the picture keeps what it shows.
    void stop();

    bool isPrepared() const { return decoder_ != nullptr && !preparing_; }
    bool isPlaying() const { return playing_; }
    // Pictures shown since the clip started.
    int framesShown() const { return shown_; }
    int frameCount() const;

    // An ad's clip, played round and round.
    void startLoop(const VideoClip& clip) override;
    void continueLoop() override;
    void stopLoop() override;

    void update(float dt) override;

  private:
    void showNextPicture();
    void open();
    // One look at the fetch of the clip's file: opens the clip once it is there.
    void checkFetch();

    std::optional<VideoClip> clip_;
    std::unique_ptr<TheoraClip> decoder_;
    bool preparing_ = false;
    bool fetching_ = false;
    bool playing_ = false;
    double time_ = 0;
    int shown_ = 0;
};

} // namespace quarro
