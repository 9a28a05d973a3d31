// Shown: the drift starts and the joystick hides; hidden: the cloud goes back and the joystick returns.
#include "presentation/cloud_animation.h"

#include "engine/animation.h"
#include "engine/ui.h"
#include "store/player_controller.h"

namespace quarro {

bool CloudAnimation::joystickSettingOn() const {
    return joystick && settingsStore && PlayerController(*settingsStore).getJoystickVisible();
}

void CloudAnimation::onEnable() {
    if (bgCloud)
        if (auto* animator = bgCloud->getComponent<Animator>()) animator->setTrigger("moveCloud");
    if (joystickSettingOn()) joystick->setShown(false);
}

void CloudAnimation::onDisable() {
    if (bgCloud) {
        if (auto* rect = bgCloud->getComponent<RectTransform>()) rect->anchoredPosition = {0, 0};
        else bgCloud->localPosition = {0, 0, 0};
    }
    if (joystickSettingOn()) joystick->setShown(true);
}

} // namespace quarro
