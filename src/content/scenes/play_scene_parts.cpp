// Parts both play scenes (the game and the tutorial) build the same way: the camera framing the board,
// the controller's eight sound sources, the joystick, menu and hint buttons, and the restart question's wiring.
#include "content/scenes/play_scene_parts.h"

#include "board/board_controller.h"
#include "content/scenes/ui_parts.h"
#include "content/sounds.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "flow/restart_level_controller.h"
#include "flow/scene_menu.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace quarro {

// Assembles the pieces the play scenes share: the camera and its framing, the sound sources, the
// joystick pad and the menu and hint buttons. The camera made first is handed on to the framing,
// which asks the board controller for the level's size through a callback. The buttons come
// without click actions, and other code finds them by path, as the tutorial prompts do with
// "GamePanel/Joystick/Left", so the object names are part of the contract.
Camera& addPlayCamera(GameObject& cam) {
    auto& camera = cam.addComponent<Camera>();
    camera.skyTop = Color::rgb(0xBFD9F2);
    camera.skyBottom = Color::rgb(0xF4E6F1);
    camera.clearColor = camera.skyBottom;
    return camera;
}

void addBoardFraming(GameObject& cam, Camera& camera, GameObject& platform, BoardController& board) {
    auto& framing = cam.addComponent<BoardFraming>();
    framing.camera = &camera;
    framing.board = &platform;
    // A callback, not a fixed size, so that it reads whichever level is loaded when the framing
    // asks. With no controller it gives an empty BoardSize.
    framing.size = [controller = Handle<BoardController>(&board)]() -> BoardSize {
        if (!controller) return {};
        return {controller->getLoadedLevel().width, controller->getLoadedLevel().height};
    };
    // Room round the board for the controls: the buttons along the top and the joystick below it.
    framing.landscape.marginX = 0.25f;
    framing.landscape.marginY = 0.4f;
    // An upright screen is short of width, so the sides get little and most of the room goes above
    // and below.
    framing.portrait.marginX = 0.06f;
    framing.portrait.marginY = 0.5f;
}

void addSceneSources(GameObject& camera) {
    const std::string_view clips[] = {
        soundName::boardLoss,           soundName::fall,       soundName::levelWon,   soundName::buttonClick,
        soundName::musicLevelSelection, soundName::musicGame1, soundName::musicGame2, soundName::musicGame3};
    // The sources are told apart by their position alone, so a new clip in the middle would shift
    // the ones after it.
    for (std::string_view name : clips) {
        auto& source = camera.addComponent<AudioSource>();
        source.clip = sound(name);
        source.loop = isLoopingSound(name);
        // Looping clips play under the others at 0.6; the rest keep the source's default volume.
        if (source.loop) source.volume = 0.6f;
    }
}

namespace {

using ui::addImage;
using ui::addText;
using ui::labelledButton;
using ui::rectOf;
using ui::uiObject;

using namespace ui::palette;

} // namespace

GameObject& buildJoystickPad(Scene& scene, GameObject& panel) {
    GameObject& pad = uiObject(scene, "Joystick", panel);
    rectOf(pad).place({1, 0}, {-60, 60}, {390, 390}, {1, 0});
    struct PadKey {
        const char* name;
        const char* arrow;
        Vec2 at;
    };
    // Each button sits toward the screen corner its move goes to on the diagonal board.
    const PadKey keys[] = {{"Up", "\xE2\x97\xA4", {-96, 96}},
                           {"Down", "\xE2\x97\xA2", {96, -96}},
                           {"Left", "\xE2\x97\xA3", {-96, -96}},
                           {"Right", "\xE2\x97\xA5", {96, 96}}};
    for (const PadKey& key : keys)
        labelledButton(scene, pad, key.name, {0.5f, 0.5f}, key.at, {124, 124}, kPurple, key.arrow, 56);
    return pad;
}

Button& buildMenuButton(Scene& scene, GameObject& panel) {
    Button& menu = labelledButton(scene, panel, "MenuButton", {1, 1}, {-50, -50}, {130, 130}, kPurple, "", 10);
    for (int i = 0; i < 3; ++i) {
        GameObject& bar = uiObject(scene, "Bar" + std::to_string(i + 1), menu.object());
        rectOf(bar).place({0.5f, 0.5f}, {0, 24.0f - 24.0f * static_cast<float>(i)}, {66, 12});
        addImage(bar, kCream, 6).raycastTarget = false;
    }
    return menu;
}

HintButtonParts buildHintButton(Scene& scene, GameObject& panel) {
    const Color colour = Color::rgb(0xF3C05A);
    Button& hint = labelledButton(scene, panel, "HintButton", {1, 1}, {-200, -50}, {190, 130}, colour, "", 10);
    GameObject& coin = uiObject(scene, "Coin", hint.object());
    rectOf(coin).place({0, 0.5f}, {22, 0}, {74, 74}, {0, 0.5f});
    // Radius 37 is half of 74, which rounds the square into a full circle.
    addImage(coin, Color::rgb(0xFFE7A3), 37).raycastTarget = false;
    addText(scene, coin, "Mark", "?", 50, Color::rgb(0x8A5A00));
    Text& count = addText(scene, hint.object(), "HintCount", "0", 56, ui::writingOn(colour));
    // The left inset of 96 is where the coin ends: 22 + 74.
    rectOf(count.object()).stretch(96, 0, 12, 0);
    return {hint, count};
}

RestartLevelController& addRestartController(GameObject& question, const ui::QuestionTexts& texts, SceneMenu& menu) {
    auto& controller = question.addComponent<RestartLevelController>();
    controller.restartLevelContainer = &question;
    controller.header = texts.header;
    controller.question = texts.question;
    controller.yes = texts.yes;
    controller.no = texts.no;
    menu.restartGameContainer = menu.restartPanel = &question;
    return controller;
}

} // namespace quarro
