// Tests of the record panel's stopwatch: its display format, its carries and its restart when shown.
#include "engine/engine.h"
#include "rules/record_cube.h"

#include <gtest/gtest.h>
#include <string>

namespace quarro::test {
namespace {

// Drives a RecordCube in a bare engine scene and compares the text it writes. The fixture's
// constructor registers the scene and loads it at once, so watch is set before a test body runs.
// The tests then either pass thousandths straight to setTimer or let engine.step feed in frame
// time. shown() joins the four Text fields into one string, so a single comparison covers both the
// carries and the padding.
class Stopwatch : public ::testing::Test {
  protected:
    Stopwatch() {
        engine.scenes().add("t", [this](Scene& s) {
            GameObject& panel = s.createObject("RecordPanel");
            watch = &panel.addComponent<RecordCube>();
            watch->hourText = &s.createObject("Hour", &panel).addComponent<Text>();
            watch->minuteText = &s.createObject("Minute", &panel).addComponent<Text>();
            watch->secondText = &s.createObject("Second", &panel).addComponent<Text>();
            watch->milisecondText = &s.createObject("Hundredths", &panel).addComponent<Text>();
        });
        engine.scenes().loadNow("t");
    }
    std::string shown() const {
        return watch->hourText->text + ":" + watch->minuteText->text + ":" + watch->secondText->text + "." +
               watch->milisecondText->text;
    }
    Engine engine;
    RecordCube* watch = nullptr;
};

TEST_F(Stopwatch, SixtyOneAndAHalfSecondsReadOneMinuteOneSecondFiftyHundredths) {
    // 123 * 500 = 61500 thousandths. The portions stay below 1000 because a call moves at most one
    // second up, so a single large amount would not be spread over the units.
    for (int i = 0; i < 123; ++i)
        watch->setTimer(500);
    EXPECT_EQ(shown(), "00:01:01.50");
}

TEST_F(Stopwatch, EachUnitCarriesAtMostOncePerCall) {
    struct Case {
        float hour, minute, second, milisecond, add;
        const char* expected;
    };
    // The display divides the thousandths by ten and pads to two digits: 2500 loses 1000 to one
    // carry and the remaining 1500 reads 150, while 90 reads 09.
    const Case cases[] = {
        {0, 0, 0, 0, 2500, "00:00:01.150"}, // one second carried, the rest stays in the hundredths
        {0, 59, 59, 999, 1, "01:00:00.00"}, // a carry runs through every unit in one call
        {0, 0, 9, 90, 0, "00:00:09.09"},
        {10, 10, 10, 100, 0, "10:10:10.10"},
    };
    for (const Case& c : cases) {
        watch->hour = c.hour;
        watch->minute = c.minute;
        watch->second = c.second;
        watch->milisecond = c.milisecond;
        watch->setTimer(c.add);
        EXPECT_EQ(shown(), c.expected) << "adding " << c.add;
    }
}

TEST_F(Stopwatch, CountsFrameTimeAndRestartsEachTimeThePanelIsShown) {
    GameObject& panel = watch->object();
    engine.step(0.25f);
    engine.step(0.25f);
    // 0.25 s is exact in binary, so two frames make 500 without a tolerance.
    EXPECT_EQ(watch->milisecond, 500);
    panel.setShown(false);
    engine.step(0.25f);
    EXPECT_EQ(watch->milisecond, 500) << "no counting while hidden";
    panel.setShown(true);
    // The reset happens inside setShown, before another frame runs.
    EXPECT_EQ(watch->milisecond, 0);
    engine.step(0.25f);
    EXPECT_EQ(shown(), "00:00:00.25");
}

} // namespace
} // namespace quarro::test
