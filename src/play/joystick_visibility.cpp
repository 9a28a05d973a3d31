// Shows the on-screen joystick while the panel that carries this is active, and hides it otherwise.
#include "play/joystick_visibility.h"

namespace quarro {

void JoystickVisibility::onEnable() {
    if (joystickContainer) joystickContainer->setShown(true);
}

void JoystickVisibility::onDisable() {
    if (joystickContainer) joystickContainer->setShown(false);
}

} // namespace quarro
