// The consent notice, the message panel, and the game scene's prompt policy (rate-us and consent).
#pragma once

#include "engine/handle.h"
#include "engine/ui.h"
#include "play/game_scene_services.h"
#include "services/backend_receivers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarro {

class RateUs;
class SettingsStore;

// The consent notice; shown until it has been closed once. Closing counts as read.
class GDPRController : public Component {
  public:
    Handle<GameObject> gdprPanel;
    SettingsStore* settingsStore = nullptr;
    // Scenery the notice would half cover (Zode asleep on the hill): out of sight while it is open.
    std::vector<Handle<GameObject>> hiddenWhileOpen;

    void openGDPRPanel();
    void closeGDPRPanel();
};

// The panel that shows backend texts and achievement notices.
class MessageController : public Component {
  public:
    Handle<Text> header;
    Handle<Text> message;

    void setPanelTemplate(const std::string& headerText, const std::string& messageText);
    // Its close button.
    void closeMessagePnale();
};

// The tutorial scene's "showMessagePanel": the same as the game scene's controller does.
class MessagePanelShower : public Component, public MessagePanelReceiver {
  public:
    Handle<MessageController> messageController;
    // The panel's own title for achievements (`messageTitle` of the language's purchase texts).
    std::string achievementTitle;

    void showMessagePanel(const SimpleMessage& message) override;
};

// The game scene's rate-us and consent policy.
class GamePrompts : public GamePromptPanels {
  public:
    // A prompt is due once this long after the last one: three days.
    static constexpr int32_t kRateUsWait = 259200;

    SettingsStore* settingsStore = nullptr;
    Handle<RateUs> rateUs;
    Handle<GDPRController> gdpr;

    void showRateUsPanel() override;
    void checkGDPR() override;
};

} // namespace quarro
