// The stopwatch on the record panel: hours, minutes, seconds and hundredths since the panel was shown.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui.h"

namespace quarro {

// Counts while its object is active, also while the game is paused, and starts again from zero
// each time its object becomes active.
class RecordCube : public Component {
  public:
    // Text displays, set with the scene.
    Handle<Text> hourText;
    Handle<Text> minuteText;
    Handle<Text> secondText;
    Handle<Text> milisecondText;

    float hour = 0;
    float minute = 0;
    float second = 0;
    float milisecond = 0;

    void onEnable() override { resetTimer(); }
    void update(float dt) override { setTimer(dt * 1000); }

    void resetTimer();
    // Adds `sum` milliseconds; each unit carries into the next at most once per call.
    void setTimer(float sum);
};

} // namespace quarro
