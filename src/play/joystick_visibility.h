// Shows the on-screen joystick while the panel that carries this is active, and hides it otherwise.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"

namespace quarro {

class JoystickVisibility : public Component {
public:
    // The joystick's screen object, set with the scene; nothing happens without one.
    Handle<GameObject> joystickContainer;

    void onEnable() override;
    void onDisable() override;
};

} // namespace quarro
