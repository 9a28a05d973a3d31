// What an ad needs of a clip player: a clip started, kept playing in a loop, and stopped. The scene
// gives the game's own player, which sits above the services.
#pragma once

#include "engine/object.h"
#include "engine/resources.h"

namespace quarro {

class LoopingClip : public Component {
  public:
    // Prepares `clip` from its start and plays it as soon as it is ready.
    virtual void startLoop(const VideoClip& clip) = 0;
    // Called every frame while the clip shows: once the last picture has been shown, round again.
    virtual void continueLoop() = 0;
    // Stops, and lets the clip go.
    virtual void stopLoop() = 0;
};

} // namespace quarro
