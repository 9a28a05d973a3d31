// Shows another object whenever its own object becomes active, and hides it again with it.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"

namespace quarro {

// The storm's veil lies under the level buttons while its drops fall over them: two places in the drawing
// order, one switch (the rain object the day/night cycle turns on and off).
class ShownTogether : public Component {
  public:
    Handle<GameObject> partner;

    void onEnable() override;
    void onDisable() override;
};

} // namespace quarro
