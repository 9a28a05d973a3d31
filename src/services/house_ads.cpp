// House ads: readiness, the countdown, skipping and the looping board of the interstitial.
#include "services/house_ads.h"


#include "engine/engine.h"

#include <cmath>

namespace quarro {

// Runs one house ad at a time, from show through the per-frame update to end. The stored handler
// doubles as the sign that an ad is on screen, so setting and clearing it starts and finishes the
// ad. Results are queued in pending_ and handed out by a later update, which also advances the
// readiness delay, the countdown, the skip button and the clip or tile board.
const char* showResultName(ShowResult result) {
    switch (result) {
    case ShowResult::Failed:
        return "Failed";
    case ShowResult::Skipped:
        return "Skipped";
    case ShowResult::Finished:
        return "Finished";
    }
    return "Failed";
}

void HouseAds::initialize(const std::string& gameId, bool testMode) {
    if (!enabled) {
        engine().log().write("ads: switched off for this run; no ad will be ready");
        return;
    }
    // Length and content are both tested: "1234567" passes, "123456" and "12345a7" do not. A
    // refused id leaves the network uninitialised, so isReady stays false.
    const bool sevenDigits = gameId.size() == 7 && gameId.find_first_not_of("0123456789") == std::string::npos;
    if (!sevenDigits) {
        engine().log().write("ads: the game id \"" + gameId + "\" is not seven digits; no ad will be ready");
        return;
    }
    initialized_ = true;
    sinceInitialize_ = 0;
    engine().log().write("ads: house ads initialised for game " + gameId + (testMode ? " (test mode)" : ""));
}

bool HouseAds::isReady(const std::string& placement) const {
    // sinceInitialize_ grows only in update, so the delay passes only while this component is
    // updated. An ad on screen makes the placement not ready, which keeps a second one from
    // replacing its handler.
    return enabled && initialized_ && !showing() && placement == kPlacement && sinceInitialize_ >= readyDelay;
}

void HouseAds::show(const std::string& placement, ResultHandler handler) {
    // Without a handler showing() would stay false and the ad could never end, so such a call is
    // ignored.
    if (!handler) return;
    if (!isReady(placement)) {
        engine().log().write("ads: placement \"" + placement + "\" is not ready; nothing shown");
        answerLater(std::move(handler), ShowResult::Failed);
        return;
    }
    std::vector<HouseAdCreative> content = creatives ? creatives() : std::vector<HouseAdCreative>{};
    if (!panel || content.empty()) {
        engine().log().write(std::string("ads: house ad cannot be shown: ") +
                             (panel ? "there is no content to show" : "the scene has no ad panel"));
        answerLater(std::move(handler), ShowResult::Failed);
        return;
    }
    // Takes the creatives in turn: with three of them the counter 0, 1, 2, 3 picks 0, 1, 2, 0. The
    // list is fetched anew for each ad, so the remainder uses its present size.
    const HouseAdCreative& creative = content[nextCreative_++ % content.size()];
    shownCreative_ = creative.id;
    if (title) title->text = creative.title;
    if (body) body->text = creative.body;
    clipShown_ = startClip(creative);
    if (board) board->setShown(!clipShown_);
    if (picture) picture->setShown(clipShown_);
    elapsed_ = 0;
    // From here on showing() is true.
    handler_ = std::move(handler);
    panel->setShown(true);
    if (skipButton) skipButton->interactable = false;
    engine().log().write("ads: showing house ad \"" + creative.id + "\" on placement \"" + placement + "\"");
    // Fills in the labels before the first frame passes: with the default times the countdown
    // reads 8 and the skip label 3.
    update(0);
}

void HouseAds::skip() {
    if (showing() && elapsed_ >= skippableAfter) end(ShowResult::Skipped);
}

void HouseAds::end(ShowResult result) {
    stopClip();
    if (panel) panel->setShown(false);
    engine().log().write(std::string("ads: house ad \"") + shownCreative_ + "\" ended: " + showResultName(result));
    // A moved-from std::function has no specified content, so the member is cleared explicitly;
    // showing() depends on it being empty.
    ResultHandler handler = std::move(handler_);
    handler_ = nullptr;
    answerLater(std::move(handler), result);
}

void HouseAds::answerLater(ResultHandler handler, ShowResult result) {
    pending_.emplace_back(std::move(handler), result);
}

void HouseAds::update(float dt) {
    // Answers of the frame before: a handler never runs inside the call that started the ad.
    std::vector<std::pair<ResultHandler, ShowResult>> due;
    due.swap(pending_);
    for (auto& [handler, result] : due)
        if (handler) handler(result);

    if (initialized_) sinceInitialize_ += dt;
    if (!showing()) return;
    elapsed_ += dt;
    const float left = duration - elapsed_;
    if (left <= 0) {
        end(ShowResult::Finished);
        return;
    }
    if (countdown) countdown->text = std::to_string(static_cast<int>(std::ceil(left)));
    const bool canSkip = elapsed_ >= skippableAfter;
    if (skipButton) skipButton->interactable = canSkip;
    if (skipText)
        skipText->text = canSkip ? "\xE2\x9C\x95"
                                 : std::to_string(static_cast<int>(std::ceil(skippableAfter - elapsed_)));
    if (clipShown_) {
        // Round again once the clip has shown its last picture.
        if (clipPlayer) clipPlayer->continueLoop();
    } else {
        drawBoard();
    }
}

bool HouseAds::startClip(const HouseAdCreative& creative) {
    if (!creative.clip || !clipPlayer || !picture) return false;
    clipPlayer->startLoop(*creative.clip);
    return true;
}

void HouseAds::stopClip() {
    if (!clipShown_ || !clipPlayer) return;
    clipPlayer->stopLoop();
    clipShown_ = false;
}

void HouseAds::drawBoard() {
    if (tiles.empty()) return;
    // One tile after the other lights up and breaks away, as a walk over the board would.
    const float step = 0.45f;
    // The two extra steps give a pause at either end of the round. With 9 tiles a round has 11
    // steps; at 1.5 seconds lit is 3, so tiles 0 to 2 are faded and tile 2 is also brightened. At
    // 0 the board is whole, at 10 every tile is faded and none is bright.
    const auto lit = static_cast<size_t>(elapsed_ / step) % (tiles.size() + 2);
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (!tiles[i]) continue;
        tiles[i]->color.a = i < lit ? 0.25f : 1.0f;
        tiles[i]->tint = i + 1 == lit ? Color{1.25f, 1.25f, 1.25f, 1} : Color{1, 1, 1, 1};
    }
}

} // namespace quarro
