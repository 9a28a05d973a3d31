// The connection-test panel: its ready and waiting states and the one-minute wait.
#include "services/gs_connection_test_controller.h"

#include "engine/ui.h"
#include "services/user_service.h"

namespace quarro {

// Keeps the panel in one of two states: ready, with its OK button, or waiting, with the indicator.
// Both go through showWaiting, which also reloads the countdown, so a wait starts at the full
// waitingTime. A retry closes the panel only when the service reports itself available. Otherwise
// update counts the wait down and returns to the ready state without testing the connection
// itself.
void GSConnectionTestController::onEnable() {
    showWaiting(false);
}

void GSConnectionTestController::update(float dt) {
    if (!startWaitingTime) return;
    if (waitingTimeRemaining > 0) waitingTimeRemaining -= dt;
    // Tested after the subtraction, so the button comes back in the very frame in which the time
    // runs out.
    if (waitingTimeRemaining <= 0) stopWaitingState();
}

void GSConnectionTestController::closeGsConnectionTestPanel() {
    const UserService* service = UserService::instance.get();
    if (service && service->gsAvailable)
        object().setShown(false);
    else
        startWaitingState();
}

void GSConnectionTestController::startWaitingState() {
    showWaiting(true);
}

void GSConnectionTestController::stopWaitingState() {
    showWaiting(false);
}

void GSConnectionTestController::closeGsConnectionTestPanelBasic() {
    stopWaitingState();
    object().setShown(false);
}

void GSConnectionTestController::setPanelTemplate(const std::string& headerText,
                                                  const std::string& messageText) {
    if (Text* t = header.get()) t->text = headerText;
    if (Text* t = message.get()) t->text = messageText;
}

void GSConnectionTestController::showWaiting(bool waiting) {
    if (GameObject* o = okButton.get()) o->setShown(!waiting);
    if (GameObject* o = waitingForConnection.get()) o->setShown(waiting);
    startWaitingTime = waiting;
    waitingTimeRemaining = waitingTime;
}

} // namespace quarro
