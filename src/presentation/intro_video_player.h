// The intro-video overlay: a fading cover, the video panel under it, the level's clip, play, pause, close.
#pragma once

#include "engine/handle.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "play/game_scene_services.h"

#include <cstdint>

namespace quarro {

class ClipPlayer;
class GameSceneCues;

// On the overlay object: showing that object opens the overlay; the end of the closing fades hides it.
class IntroVideoPlayer : public IntroVideo {
  public:
    Handle<GameObject> videoPanel;
    Handle<Image> videoBlock;
    Handle<GameObject> videoPlayerObject;
    // The play and pause controls (one shows at a time).
    Handle<GameObject> playControl, pauseControl;
    Handle<Text> videoDescription, videoTitle;
    // The picture the clip is drawn into, and the still shown until it plays.
    Handle<Image> renderTexture;
    SpriteHandle firstFrameTexture;
    Handle<GameSceneCues> gameScript;
    int32_t level = 0;
    // Cover alpha per second.
    float fadeSpeed = 0.7f;
    bool animationPlaying = false;
    // false: the cover fades in; true: it fades out.
    bool reverse = false;
    // true while opening, false while closing.
    bool openClosePAnel = true;

    // The controller's call: this level's clip, and the overlay shown.
    void play(int32_t levelNumber) override;
    void setLevel(int32_t levelNumber) { level = levelNumber; }
    void openVideoPanel();
    void closeVideoPanel();
    void playVideo();
    void pauseVideo();
    void closeVideo();
    void setVideoBlockAlpha(float alpha);
    ClipPlayer* player() const { return vp_.get(); }

    void start() override;
    void onEnable() override;
    void update(float dt) override;

  private:
    void takePlayer();
    void showPlayControls(bool playing);
    Handle<ClipPlayer> vp_;
};

} // namespace quarro
