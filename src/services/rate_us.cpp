// The rate-us panel's stars, its record of showings and ratings, and the store link.
#include "services/rate_us.h"

#include "engine/device_services.h"
#include "engine/engine.h"
#include "store/player_controller.h"
#include "store/epoch.h"

namespace quarro {

// Showing the panel counts the showing and resets the stars to outlines; hovering fills them up to
// the pointer, and a press hides the panel. From four stars on, the press also records a rating
// and opens the store link. The record is skipped when no settings store is attached.
void RateUs::onEnable() {
    if (settingsStore) {
        const PlayerController pc(*settingsStore);
        pc.increaseRateusShownCount();
        pc.setRateusLastShown(Epoch::Current());
    }
    clicked = false;
    setStars(5, starOutlineImage);
}

// Works on the first `upTo` stars, so 3 changes indices 0 to 2; empty handles and buttons without
// an Image are passed over.
void RateUs::setStars(int upTo, const SpriteHandle& look) {
    for (int i = 0; i < upTo && i < static_cast<int>(stars.size()); ++i)
        if (Button* star = stars[static_cast<size_t>(i)].get())
            if (auto* image = star->object().getComponent<Image>()) image->sprite = look;
}

void RateUs::starMouseEnter(int enterIndex) {
    setStars(enterIndex, starImage);
}

void RateUs::starMouseExit(int enterIndex) {
    // After a press the filled stars stay, even when the pointer leaves.
    if (!clicked) setStars(enterIndex, starOutlineImage);
}

void RateUs::hide() {
    if (rateUsRenderer)
        rateUsRenderer->setShown(false);
    else
        object().setShown(false);
}

void RateUs::starClick(int k) {
    clicked = true;
    if (k >= 4 && settingsStore) PlayerController(*settingsStore).setRateusRated(true);
    hide();
    if (k >= 4) openStore();
}

void RateUs::laterClick() {
    hide();
}

void RateUs::openStore() {
    url = androidURL;
    if (const size_t at = url.find("{0}"); at != std::string::npos) url.replace(at, 3, applicationIdentifier);
    if (url.empty()) return;
    if (linkOpener)
        linkOpener->open(url);
    else
        engine().log().write("rate us: no link opener; " + url + " is not opened");
}

} // namespace quarro
