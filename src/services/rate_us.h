// The rate-us panel: five stars with hover and press looks, and the store link for a good rating.
#pragma once

#include "engine/handle.h"
#include "engine/render.h"
#include "engine/ui.h"

#include <array>
#include <string>

namespace quarro {

class LinkOpener;
class SettingsStore;

// On the panel object (`rateUsRenderer`); showing it records the showing.
class RateUs : public Component {
  public:
    SettingsStore* settingsStore = nullptr;
    // The store page of the game, "{0}" standing for the application identifier (configuration).
    std::string androidURL;
    std::string iosURL;
    std::string appId;
    // The application identifier the store knows the game by.
    std::string applicationIdentifier;
    Handle<Text> rateUsText, laterText;
    std::string url;
    SpriteHandle starOutlineImage, starImage;
    std::array<Handle<Button>, 5> stars;
    bool clicked = false;
    Handle<GameObject> rateUsRenderer;
    LinkOpener* linkOpener = nullptr;

    void onEnable() override;

    void starMouseEnter(int enterIndex);
    void starMouseExit(int enterIndex);
    // A press on star `k` (1 to 5): 4 and 5 count as rated and open the store page.
    void starClick(int k);
    void laterClick();
    void openStore();

  private:
    void setStars(int upTo, const SpriteHandle& look);
    void hide();
};

} // namespace quarro
