// The consent notice, the message panel and the rate-us policy.
#include "services/consent_and_messages.h"

#include "store/player_controller.h"
#include "services/rate_us.h"
#include "store/epoch.h"

namespace quarro {

// Shows and hides the notice and message panels and decides when a prompt is due. GamePrompts
// reads the saved settings through a short-lived PlayerController, then opens the consent notice
// or the rate-us panel. Closing the notice goes through the same settings, which is what keeps
// checkGDPR from opening it again. A missing handle or settings pointer skips its step.
void GDPRController::openGDPRPanel() {
    for (const Handle<GameObject>& o : hiddenWhileOpen)
        if (o) o->setShown(false);
    if (gdprPanel)
        gdprPanel->setShown(true);
    else
        object().setShown(true);
}

void GDPRController::closeGDPRPanel() {
    if (settingsStore) PlayerController(*settingsStore).readGDPR();
    if (gdprPanel)
        gdprPanel->setShown(false);
    else
        object().setShown(false);
    for (const Handle<GameObject>& o : hiddenWhileOpen)
        if (o) o->setShown(true);
}

void MessageController::setPanelTemplate(const std::string& headerText, const std::string& messageText) {
    if (header) header->text = headerText;
    if (message) message->text = messageText;
}

void MessageController::closeMessagePnale() {
    object().setShown(false);
}

void MessagePanelShower::showMessagePanel(const SimpleMessage& message) {
    if (!messageController) return;
    messageController->setPanelTemplate(message.type == MessageType::ACHIEVEMENT ? achievementTitle : message.title,
                                        message.body);
    messageController->object().setShown(true);
}

void GamePrompts::showRateUsPanel() {
    if (!settingsStore || !rateUs) return;
    const PlayerController pc(*settingsStore);
    const int32_t elapsed = Epoch::SecondsElapsed(pc.getRateusLastShown());
    // Whole seconds are compared, so this means at least kRateUsWait: 259199 is still too early,
    // 259200 is due. A player who has rated is not asked.
    if (elapsed > kRateUsWait - 1 && !pc.isRated()) {
        // Without a renderer of its own, the RateUs object itself is the panel.
        GameObject* panel = rateUs->rateUsRenderer ? rateUs->rateUsRenderer.get() : &rateUs->object();
        panel->setShown(true);
    }
}

void GamePrompts::checkGDPR() {
    if (!settingsStore || !gdpr) return;
    if (!PlayerController(*settingsStore).gdprIsRead()) gdpr->openGDPRPanel();
}

} // namespace quarro
