// Game controllers: SDL's controller events as the engine's pad presses, the stick with its two
// thresholds, and devices coming and going.
#include "platform/gamepads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarro {
namespace {

// Hand-built SDL events go straight into Gamepads::handle, and the tests read which pad presses
// they leave in an Input. A Gamepads object lives through a whole test because it carries stick
// state from one event to the next, while a new Input is taken wherever earlier presses must not
// show. Events come from device 3 unless a test names another, and only the device test starts
// SDL's controller subsystem.
SDL_Event buttonDown(Uint8 button, SDL_JoystickID which = 3) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.which = which;
    e.cbutton.button = button;
    e.cbutton.state = SDL_PRESSED;
    return e;
}

// share is the deflection from -1 to 1, and the cast truncates: 0.4 becomes 13106 and -0.8 becomes
// -26213. A share well beyond that range would not fit the Sint16.
SDL_Event stick(Uint8 axis, float share, SDL_JoystickID which = 3) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = which;
    e.caxis.axis = axis;
    e.caxis.value = static_cast<Sint16>(share * 32767.0f);
    return e;
}

std::vector<PadButton> pressed(const Input& input) {
    std::vector<PadButton> out;
    for (size_t i = 0; i < kPadButtonCount; ++i)
        if (input.padWentDown(static_cast<PadButton>(i))) out.push_back(static_cast<PadButton>(i));
    return out;
}

TEST(Gamepads, EachButtonIsOnePadPress) {
    const struct {
        Uint8 sdl;
        PadButton pad;
    } cases[] = {{SDL_CONTROLLER_BUTTON_A, PadButton::A},
                 {SDL_CONTROLLER_BUTTON_B, PadButton::B},
                 {SDL_CONTROLLER_BUTTON_X, PadButton::X},
                 {SDL_CONTROLLER_BUTTON_Y, PadButton::Y},
                 {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
                 {SDL_CONTROLLER_BUTTON_BACK, PadButton::Back},
                 {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::DpadUp},
                 {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::DpadDown},
                 {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DpadLeft},
                 {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::DpadRight}};
    Gamepads pads;
    for (const auto& c : cases) {
        Input input;
        EXPECT_TRUE(pads.handle(buttonDown(c.sdl), input));
        EXPECT_EQ(pressed(input), (std::vector<PadButton>{c.pad})) << padButtonName(c.pad);
    }
    Input input;
    // handle returns true although nothing is pressed: the result tells that the event was a
    // controller's, not that it had an effect.
    EXPECT_TRUE(pads.handle(buttonDown(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), input));
    EXPECT_TRUE(pressed(input).empty()) << "buttons the game does not use press nothing";
    // The pad's confirm and back are the keyboard's Return and Escape to whoever reads them.
    Input confirm;
    pads.handle(buttonDown(SDL_CONTROLLER_BUTTON_A), confirm);
    EXPECT_TRUE(confirm.submitWentDown());
    Input back;
    pads.handle(buttonDown(SDL_CONTROLLER_BUTTON_B), back);
    EXPECT_TRUE(back.backWentDown());
}

// Past the press threshold once per push; resting between the thresholds presses nothing more.
TEST(Gamepads, TheLeftStickPressesOncePerPush) {
    Gamepads pads;
    // The steps depend on their order. 0.9 presses and 0.4 does not release, so the 0.7 after it
    // is silent; 0.1 releases, so the next 0.7 presses again. Going from 0.7 straight to -0.8
    // needs no rest between. Up then fires while X is still held left, because the axes are
    // tracked apart; SDL's Y axis is negative upward.
    const struct {
        Uint8 axis;
        float share;
        std::vector<PadButton> expected;
    } steps[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, 0.4f, {}},
        {SDL_CONTROLLER_AXIS_LEFTX, 0.9f, {PadButton::DpadRight}},
        {SDL_CONTROLLER_AXIS_LEFTX, 1.0f, {}},
        {SDL_CONTROLLER_AXIS_LEFTX, 0.4f, {}},
        {SDL_CONTROLLER_AXIS_LEFTX, 0.7f, {}},
        {SDL_CONTROLLER_AXIS_LEFTX, 0.1f, {}},
        {SDL_CONTROLLER_AXIS_LEFTX, 0.7f, {PadButton::DpadRight}},
        {SDL_CONTROLLER_AXIS_LEFTX, -0.8f, {PadButton::DpadLeft}},
        {SDL_CONTROLLER_AXIS_LEFTY, -0.8f, {PadButton::DpadUp}},
        {SDL_CONTROLLER_AXIS_LEFTY, 0.8f, {PadButton::DpadDown}},
        {SDL_CONTROLLER_AXIS_RIGHTX, 1.0f, {}},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1.0f, {}},
    };
    int i = 0;
    for (const auto& s : steps) {
        Input input;
        EXPECT_TRUE(pads.handle(stick(s.axis, s.share), input));
        EXPECT_EQ(pressed(input), s.expected) << "step " << i++;
    }
    // Each controller has a stick of its own.
    Input other;
    // Controller 3 already holds its left stick at 0.8 down, so state shared between devices would
    // make this event silent.
    pads.handle(stick(SDL_CONTROLLER_AXIS_LEFTY, 0.8f, 9), other);
    EXPECT_EQ(pressed(other), (std::vector<PadButton>{PadButton::DpadDown}));
}

TEST(Gamepads, DevicesComeAndGoWithoutHarm) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    {
        // The inner scope destroys pads before SDL_QuitSubSystem, while the controller subsystem
        // is still up.
        Gamepads pads;
        Input input;
        SDL_Event added{};
        added.type = SDL_CONTROLLERDEVICEADDED;
        added.cdevice.which = 42; // no such device on this machine
        EXPECT_TRUE(pads.handle(added, input));
        EXPECT_EQ(pads.connected(), 0u);
        const std::vector<std::string> log = pads.takeLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find("cannot be opened"), std::string::npos) << log[0];
        SDL_Event removed{};
        removed.type = SDL_CONTROLLERDEVICEREMOVED;
        // A removal carries an instance id here, where an addition carries a device index. No
        // controller was opened under 42, and the removal is still accepted without a log line.
        removed.cdevice.which = 42;
        EXPECT_TRUE(pads.handle(removed, input));
        EXPECT_TRUE(pads.takeLog().empty());
        // A stick that went away with its device starts from rest when it comes back.
        pads.handle(stick(SDL_CONTROLLER_AXIS_LEFTX, 0.9f, 42), input);
        // Without the reset on removal, the second 0.9 would count as the same push still held and
        // press nothing.
        pads.handle(removed, input);
        Input again;
        pads.handle(stick(SDL_CONTROLLER_AXIS_LEFTX, 0.9f, 42), again);
        EXPECT_EQ(pressed(again), (std::vector<PadButton>{PadButton::DpadRight}));

        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        EXPECT_FALSE(pads.handle(key, input)) << "not a controller's";
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

} // namespace
} // namespace quarro
