// The ad policy: counters per level, the every-n-th decision, holding the level-to-level fade during an ad.
#include "services/vessa_advertisement.h"

#include "engine/engine.h"
#include "store/player_controller.h"

namespace quarro {

namespace {

// A handle that is not set is skipped, so a label the scene did not wire is left out.
void setShown(const Handle<Text>& text, bool shown) {
    if (text) text->object().setShown(shown);
}

} // namespace

void VessaAdvertisement::start() {
    if (!panelTransition) panelTransition = object().getComponent<SceneTransitions>();
    checkAdsRemoved();
}

bool VessaAdvertisement::isAdsRemoved() const {
    if (!settingsStore) return false;
    // A missing key reads as 0, so ads stay on until a positive number is stored.
    return PlayerController(*settingsStore).getInt(DISABLE_ADS_KEY, 0) > 0;
}

void VessaAdvertisement::initializeQuarroAdvertisement() {
    if (isAdsRemoved()) {
        engine().log().write("ads: removed by purchase; the ad network is not initialised");
        return;
    }
    if (adNetwork) adNetwork->initialize(gameId, false);
}

void VessaAdvertisement::removeAds() {
    // The flag is stored before the refresh because `checkAdsRemoved` reads it back from the
    // store.
    if (settingsStore) PlayerController(*settingsStore).setInt(DISABLE_ADS_KEY, 1);
    checkAdsRemoved();
}

void VessaAdvertisement::checkAdsRemoved() {
    const bool removed = isAdsRemoved();
    if (disableAdsButton) disableAdsButton->interactable = !removed;
    setShown(removeAdsText, !removed);
    setShown(removeAdsPriceText, !removed);
    setShown(adsRemovedText, removed);
}

int32_t VessaAdvertisement::countUp(int32_t levelNumber, const std::string& suffix) {
    if (!settingsStore) return 0;
    const PlayerController pc(*settingsStore);
    // The key is the level number followed by the suffix: deaths on level 12 count under "12DIE",
    // finishes under "12FINISH".
    const std::string key = std::to_string(levelNumber) + suffix;
    const int32_t next = pc.hasKey(key) ? pc.getInt(key, 0) + 1 : 1;
    pc.setInt(key, next);
    return pc.getInt(key, next);
}

int32_t VessaAdvertisement::checkDiedLevelCount(int32_t levelNumber) {
    return countUp(levelNumber, DIE_KEY);
}

int32_t VessaAdvertisement::checkFinishedLevelCount(int32_t levelNumber) {
    return countUp(levelNumber, FINISH_KEY);
}

void VessaAdvertisement::decide(int32_t counter, int32_t every) {
    // The callers have already raised the counter, so counting goes on with ads removed. An
    // interval below 1 means no ads and also keeps the modulo below from dividing by zero.
    if (isAdsRemoved() || every < 1) return;
    // With `every` at 3, counters 3, 6 and 9 show an ad while 1, 2 and 4 do not.
    if (counter % every == 0) showQuarroAdvertisement();
}

void VessaAdvertisement::gameOverAdvertise(const LevelDO& level) {
    // `dieCount` is the interval between ads here, not the number of deaths so far; that number
    // comes from the stored counter.
    decide(checkDiedLevelCount(level.levelNumber), level.dieCount);
}

void VessaAdvertisement::nextLevelAdvertise(const LevelDO& level) {
    decide(checkFinishedLevelCount(level.levelNumber), level.finishCount);
}

void VessaAdvertisement::showQuarroAdvertisement() {
    // This return comes before the fade is held, since without an ad no result would arrive to
    // release it.
    if (!adNetwork || !adNetwork->isReady(placementId)) return;
    if (panelTransition) panelTransition->transitionAdShow();
    // The result may arrive after this object is gone, so the callback holds a handle and tests
    // it.
    Handle<VessaAdvertisement> self(this);
    adNetwork->show(placementId, [self](ShowResult result) {
        if (self) self->HandleShowResult(result);
    });
    // The button's state is remembered so that `openHintButton` does not enable a button that was
    // already disabled before the ad.
    hintButtonDefaultInteractable = hintButton && hintButton->interactable;
    if (hintButtonDefaultInteractable) hintButton->interactable = false;
}

void VessaAdvertisement::HandleShowResult(ShowResult /*result*/) {
    // Failed, skipped and finished alike: no reward, no retry, and the fade goes on.
    if (panelTransition) panelTransition->transitionAdHide();
    engine().scheduler().invoke(*this, "openHintButton", 1.0f, [this] { openHintButton(); });
}

void VessaAdvertisement::openHintButton() {
    if (hintButtonDefaultInteractable && hintButton) hintButton->interactable = true;
}

void VessaAdvertisement::resetPlayedNumbers() {
    if (!settingsStore) return;
    const PlayerController pc(*settingsStore);
    pc.setInt(DISABLE_ADS_KEY, 0);
    // Deleted counters start again at 1, because `countUp` treats a missing key as the first
    // count.
    for (int32_t level = 1; level <= kResetLevels; ++level)
        for (const std::string* suffix : {&DIE_KEY, &FINISH_KEY}) {
            const std::string key = std::to_string(level) + *suffix;
            if (pc.hasKey(key)) pc.deleteKey(key);
        }
}

} // namespace quarro
