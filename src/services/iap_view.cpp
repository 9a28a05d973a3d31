// The purchase panel's overlays and its pause.
#include "services/iap_view.h"

#include "play/game_scene_services.h"

namespace quarro {

namespace {

// Switches the purchase overlays and pairs the panel's pause with its resume. A failure or success
// replaces the waiting overlay and hides the opposite result. Opening the panel records in
// pausedHere_ whether it made the pause itself, and closing reads that record. Overlays and
// callbacks that are not wired are skipped.
void setShown(const Handle<GameObject>& o, bool shown) {
    if (o) o->setShown(shown);
}

} // namespace

void IAPView::showWaitingPanel() {
    setShown(waitingPanel, true);
}

void IAPView::showFailedPanel() {
    setShown(waitingPanel, false);
    setShown(successPanel, false);
    setShown(failPanel, true);
}

void IAPView::showSuccessPanel() {
    setShown(waitingPanel, false);
    setShown(failPanel, false);
    setShown(successPanel, true);
}

void IAPView::hideFailPanel() {
    setShown(failPanel, false);
}

void IAPView::hideSuccessPanel() {
    setShown(successPanel, false);
}

bool IAPView::menuOpen() const {
    return menu && menu->menuOpened();
}

void IAPView::onEnable() {
    if (hintButtonVisiblity) hintButtonVisiblity(false);
    if (!menuOpen()) {
        if (pauseGame) pauseGame();
        pausedHere_ = true;
        setShown(bgCloud, true);
    } else {
        setShown(bgCloud, false);
    }
}

void IAPView::onDisable() {
    if (hintButtonVisiblity) hintButtonVisiblity(true);
    // Only the pause this panel made is undone: the menu resumes its own.
    if (pausedHere_ && !menuOpen() && unPauseGame) unPauseGame();
    // Cleared even when nothing was resumed, so a pause from this opening cannot count for the
    // next one.
    pausedHere_ = false;
}

} // namespace quarro
