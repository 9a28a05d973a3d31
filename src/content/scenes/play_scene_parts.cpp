// Parts both play scenes (the game and the tutorial) build the same way: the camera framing the board and
// the controller's eight sound sources.
#include "content/scenes/play_scene_parts.h"

#include "board/board_controller.h"
#include "board/preview_camera.h"
#include "content/scenes/ui_parts.h"
#include "content/sounds.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/render.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace quarro {

void BoardFraming::update(float) {
    if (!camera || !board) return;
    const LevelDO& level = board->getLoadedLevel();
    if (level.width <= 0 || level.height <= 0) return;
    const Screen& screen = engine().screen();
    const float aspect =
        screen.height > 0 ? static_cast<float>(screen.width) / static_cast<float>(screen.height) : 1;
    const Vec3 origin = board->platform ? board->platform->worldPosition() : Vec3{};
    const CameraPose pose = frameBoard(origin, level.width, level.height, camera->fieldOfView, aspect, 50, 0.4f);
    camera->object().localPosition = pose.position;
    camera->object().localEuler = pose.euler;
    camera->farClip = std::max(camera->farClip, pose.distance * 3);
}

void addSceneSources(GameObject& camera) {
    const std::string_view clips[] = {
        soundName::boardLoss,           soundName::fall,       soundName::levelWon,   soundName::buttonClick,
        soundName::musicLevelSelection, soundName::musicGame1, soundName::musicGame2, soundName::musicGame3};
    for (std::string_view name : clips) {
        auto& source = camera.addComponent<AudioSource>();
        source.clip = sound(name);
        source.loop = isLoopingSound(name);
        if (source.loop) source.volume = 0.6f;
    }
}

namespace {

using ui::addImage;
using ui::addText;
using ui::labelledButton;
using ui::rectOf;
using ui::uiObject;

const Color kCream = Color::rgb(0xFFF8EE);
const Color kPanelPurple = Color::rgb(0x7F74B8, 0.92f);

} // namespace

GameObject& buildJoystickPad(Scene& scene, GameObject& panel) {
    GameObject& pad = uiObject(scene, "Joystick", panel);
    rectOf(pad).place({1, 0}, {-60, 60}, {390, 390}, {1, 0});
    struct PadKey {
        const char* name;
        const char* arrow;
        Vec2 at;
    };
    const PadKey keys[] = {{"Up", "\xE2\x96\xB2", {0, 130}},
                        {"Down", "\xE2\x96\xBC", {0, -130}},
                        {"Left", "\xE2\x97\x80", {-130, 0}},
                        {"Right", "\xE2\x96\xB6", {130, 0}}};
    for (const PadKey& key : keys)
        labelledButton(scene, pad, key.name, {0.5f, 0.5f}, key.at, {124, 124}, kPanelPurple, key.arrow, 56);
    return pad;
}

Button& buildMenuButton(Scene& scene, GameObject& panel) {
    Button& menu = labelledButton(scene, panel, "MenuButton", {1, 1}, {-60, -50}, {130, 130}, kPanelPurple, "", 10);
    for (int i = 0; i < 3; ++i) {
        GameObject& bar = uiObject(scene, "Bar" + std::to_string(i + 1), menu.object());
        rectOf(bar).place({0.5f, 0.5f}, {0, 24.0f - 24.0f * static_cast<float>(i)}, {66, 12});
        addImage(bar, kCream, 6).raycastTarget = false;
    }
    return menu;
}

HintButtonParts buildHintButton(Scene& scene, GameObject& panel) {
    Button& hint = labelledButton(scene, panel, "HintButton", {1, 1}, {-220, -50}, {210, 130},
                                  Color::rgb(0xF3C05A, 0.95f), "", 10);
    GameObject& coin = uiObject(scene, "Coin", hint.object());
    rectOf(coin).place({0, 0.5f}, {28, 0}, {74, 74}, {0, 0.5f});
    addImage(coin, Color::rgb(0xFFE7A3), 37).raycastTarget = false;
    addText(scene, coin, "Mark", "?", 50, Color::rgb(0xB77A12));
    Text& count = addText(scene, hint.object(), "HintCount", "0", 56, kCream);
    rectOf(count.object()).stretch(100, 0, 16, 0);
    return {hint, count};
}

} // namespace quarro
