// The game's own ad network: full-screen interstitials that show Quarro's own content.
#pragma once

#include "engine/handle.h"
#include "engine/resources.h"
#include "engine/ui.h"
#include "services/ad_network.h"
#include "services/looping_clip.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarro {

// One interstitial: a heading and a line of text under the looping board.
struct HouseAdCreative {
    std::string id; // "next-piece-7", "tutorial" ... for the log
    std::string title;
    std::string body;
    // The intro clip of the piece kind it shows, played in a loop over the board; without one the
    // tile board walks by itself.
    std::optional<VideoClip> clip;
};

// Needs no outside service. Ready `readyDelay` seconds after `initialize` (never while switched off);
// an ad runs `duration` seconds with a countdown, and can be skipped once `skippableAfter` have passed.
// It fails (result Failed) when its panel is missing or no content can be shown.
class HouseAds : public AdNetwork {
  public:
    static constexpr const char* kPlacement = "video";

    // ---- Scene wiring ----
    Handle<GameObject> panel;
    Handle<Text> title;
    Handle<Text> body;
    Handle<Text> countdown;
    Handle<Button> skipButton;
    Handle<Text> skipText;
    // The tiles of the looping board, lit one after the other, and the board that holds them.
    std::vector<Handle<Image>> tiles;
    Handle<GameObject> board;
    // Where a creative's clip plays (shown instead of the board), and its player.
    Handle<GameObject> picture;
    Handle<LoopingClip> clipPlayer;
    // What there is to show right now; the scene gives the game's own content.
    std::function<std::vector<HouseAdCreative>()> creatives;

    // ---- Configuration ----
    bool enabled = true; // --ads off: never ready
    float readyDelay = 2;
    float duration = 8;
    float skippableAfter = 3;

    void initialize(const std::string& gameId, bool testMode) override;
    bool isInitialized() const override { return initialized_; }
    bool isReady(const std::string& placement) const override;
    void show(const std::string& placement, ResultHandler handler) override;
    // The skip button.
    void skip();

    bool showing() const { return handler_ != nullptr; }
    const std::string& shownCreative() const { return shownCreative_; }

    void update(float dt) override;

  private:
    void end(ShowResult result);
    void answerLater(ResultHandler handler, ShowResult result);
    void drawBoard();
    // Starts the creative's clip where it has one; false leaves the tile board to walk.
    bool startClip(const HouseAdCreative& creative);
    void stopClip();

    bool initialized_ = false;
    float sinceInitialize_ = 0;
    float elapsed_ = 0;
    size_t nextCreative_ = 0;
    std::string shownCreative_;
    bool clipShown_ = false;
    ResultHandler handler_;
    // Answers that wait for the next frame.
    std::vector<std::pair<ResultHandler, ShowResult>> pending_;
};

} // namespace quarro
