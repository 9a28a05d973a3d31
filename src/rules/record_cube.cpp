// The record panel's stopwatch.
#include "rules/record_cube.h"

#include <cmath>
#include <string>

namespace quarro {
namespace {

// Two digits at least: a "0" goes in front of 0 to 9.
std::string twoDigits(float value) {
    // Fractions are cut, not rounded: 9.7 shows as "09" and 10 as "10".
    const long whole = static_cast<long>(std::floor(value));
    return (whole <= 9 ? "0" : "") + std::to_string(whole);
}

void show(const Handle<Text>& display, float value) {
    if (display) display->text = twoDigits(value);
}

} // namespace

void RecordCube::resetTimer() {
    hour = 0;
    minute = 0;
    second = 0;
    milisecond = 0;
}

void RecordCube::setTimer(float sum) {
    milisecond += sum;
    // Carries run from the smallest unit up, so one call can ripple through: 59 minutes, 59
    // seconds and 990 ms plus 20 ms gives 1 hour and 10 ms.
    if (milisecond >= 1000) {
        second += 1;
        milisecond -= 1000;
    }
    if (second >= 60) {
        minute += 1;
        second -= 60;
    }
    if (minute >= 60) {
        hour += 1;
        minute -= 60;
    }
    // Shown in hundredths: 457 ms gives "45".
    show(milisecondText, milisecond / 10);
    show(secondText, second);
    show(minuteText, minute);
    show(hourText, hour);
}

} // namespace quarro
