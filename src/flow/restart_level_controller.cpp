// The restart question of the game and tutorial scenes: its texts, and the on-screen joystick kept out of
// its way while it is shown.
#include "flow/restart_level_controller.h"

namespace quarro {

void RestartLevelController::setTexts(const RestartPanelLang& texts) {
    if (header) header->text = texts.title;
    if (question) question->text = texts.message;
    if (yes) yes->text = texts.yes;
    if (no) no->text = texts.no;
}

void RestartLevelController::awake() {
    if (settingsStore) pc.emplace(*settingsStore);
}

// The joystick sits where the question's answers are; it only comes back if the player had it on.
void RestartLevelController::onEnable() {
    if (joystickSwitchedOn() && joystick) joystick->setShown(false);
}

void RestartLevelController::onDisable() {
    if (joystickSwitchedOn() && joystick) joystick->setShown(true);
}

} // namespace quarro
