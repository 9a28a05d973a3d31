// The ad policy: when a full-screen ad interrupts play, the per-level counters, and the ads-removed flag.
#pragma once

#include "engine/handle.h"
#include "engine/ui.h"
#include "play/game_scene_services.h"
#include "services/ad_network.h"

#include <cstdint>
#include <string>

namespace quarro {

class SceneTransitions;
class SettingsStore;

// On the game scene's main camera object, next to the controller and the panel transitions.
class VessaAdvertisement : public LevelAdPolicy {
  public:
    static inline const std::string DIE_KEY = "DIE";
    static inline const std::string FINISH_KEY = "FINISH";
    static inline const std::string DISABLE_ADS_KEY = "DISABLE_ADS";
    // Levels whose counters `resetPlayedNumbers` clears.
    static constexpr int32_t kResetLevels = 60;

    // ---- Scene wiring ----
    Handle<Button> hintButton;
    bool hintButtonDefaultInteractable = true;
    Handle<Button> disableAdsButton;
    Handle<Text> removeAdsText;
    Handle<Text> removeAdsPriceText;
    Handle<Text> adsRemovedText;
    Handle<SceneTransitions> panelTransition;
    std::string placementId = "video";
    // The game's identifier at the ad network: seven digits, from the services configuration.
    std::string gameId;
    Handle<AdNetwork> adNetwork;
    SettingsStore* settingsStore = nullptr;

    void start() override;

    void initializeQuarroAdvertisement() override;
    void gameOverAdvertise(const LevelDO& level) override;
    void nextLevelAdvertise(const LevelDO& level) override;
    bool isAdsRemoved() const;
    void removeAds();
    void checkAdsRemoved();
    void showQuarroAdvertisement();
    void HandleShowResult(ShowResult result);
    void openHintButton();
    void resetPlayedNumbers();
    int32_t checkDiedLevelCount(int32_t levelNumber);
    int32_t checkFinishedLevelCount(int32_t levelNumber);

  private:
    int32_t countUp(int32_t levelNumber, const std::string& suffix);
    void decide(int32_t counter, int32_t every);
};

} // namespace quarro
