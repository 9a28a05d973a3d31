// The intro-video overlay's two cover fades and its controls; the panel switches while the screen is covered.
#include "presentation/intro_video_player.h"

#include "engine/engine.h"
#include "presentation/game_scene_cues.h"
#include "level/level_controller.h"
#include "presentation/clip_player.h"

namespace quarro {

// Drives the video overlay, where one cover image fades in, the panel is switched behind it, and
// the cover fades out again. play() stores the level and shows the object, onEnable() starts the
// opening fade and prepares the clip, and the prepared callback starts playback. closeVideoPanel()
// runs the same two fades with openClosePAnel false, after which update() calls closeVideo() to
// release the clip and resume the game.
void IntroVideoPlayer::takePlayer() {
    if (vp_ || !videoPlayerObject) return;
    vp_ = videoPlayerObject->getComponent<ClipPlayer>();
    if (vp_ && !vp_->prepareCompleted)
        vp_->prepareCompleted = [this](ClipPlayer& player) {
            player.play();
            showPlayControls(true);
        };
}

void IntroVideoPlayer::start() { takePlayer(); }

void IntroVideoPlayer::play(int32_t levelNumber) {
    setLevel(levelNumber);
    if (videoDescription && gameScript) {
        const std::vector<std::string>& texts = gameScript->videoDescriptions();
        const auto index = static_cast<size_t>(levelNumber - 1);
        videoDescription->text = levelNumber >= 1 && index < texts.size() ? texts[index] : "";
    }
    object().setShown(true);
}

void IntroVideoPlayer::onEnable() {
    openVideoPanel();
    if (renderTexture) renderTexture->sprite = firstFrameTexture;
    takePlayer();
    if (!vp_) return;
    vp_->setClip(LevelController(engine().resources(), engine().log()).loadVideoClip(level));
    vp_->prepare();
    showPlayControls(false);
}

void IntroVideoPlayer::openVideoPanel() {
    openClosePAnel = true;
    animationPlaying = true;
    reverse = false;
    setVideoBlockAlpha(0);
    if (videoBlock) videoBlock->object().setShown(true);
}

void IntroVideoPlayer::closeVideoPanel() {
    if (vp_) vp_->stop();
    openClosePAnel = false;
    animationPlaying = true;
    reverse = false;
    setVideoBlockAlpha(0);
    if (videoBlock) videoBlock->object().setShown(true);
}

void IntroVideoPlayer::playVideo() {
    if (!vp_) return;
    // A clip that has run to its end starts again.
    if (vp_->frameCount() > 0 && vp_->framesShown() >= vp_->frameCount()) vp_->stop();
    vp_->play();
    // The controls follow what the player reports, so the play control stays if playback did not
    // begin.
    showPlayControls(vp_->isPlaying());
}

void IntroVideoPlayer::pauseVideo() {
    if (vp_) vp_->pause();
    showPlayControls(false);
}

void IntroVideoPlayer::closeVideo() {
    if (vp_) {
        vp_->stop();
        vp_->setClip(std::nullopt);
    }
    object().setShown(false);
    if (gameScript) gameScript->unPauseGame();
}

void IntroVideoPlayer::setVideoBlockAlpha(float alpha) {
    if (videoBlock) videoBlock->color.a = alpha;
}

void IntroVideoPlayer::showPlayControls(bool playing) {
    if (playControl) playControl->setShown(!playing);
    if (pauseControl) pauseControl->setShown(playing);
}

void IntroVideoPlayer::update(float dt) {
    // Brings the play control back when the clip stops by itself; a clip still being prepared is
    // left alone.
    if (vp_ && pauseControl && pauseControl->shown() && !vp_->isPlaying() && vp_->isPrepared()) showPlayControls(false);
    if (!animationPlaying || !videoBlock) return;
    const float alpha = videoBlock->color.a;
    if (!reverse) {
        // At 0.7 per second the cover needs about 1.4 seconds each way. The panel switches one
        // update after alpha reaches 1, so the change happens behind a full cover.
        if (alpha < 1) {
            setVideoBlockAlpha(alpha + dt * fadeSpeed);
            return;
        }
        if (videoPanel) videoPanel->setShown(openClosePAnel);
        reverse = true;
        return;
    }
    if (alpha > 0) {
        setVideoBlockAlpha(alpha - dt * fadeSpeed);
        return;
    }
    animationPlaying = false;
    videoBlock->object().setShown(false);
    // Only the closing run ends here with the overlay hidden; after opening, the panel stays up.
    if (!openClosePAnel) closeVideo();
}

} // namespace quarro
