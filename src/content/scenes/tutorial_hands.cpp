// The look of the tutorial prompts both play scenes share: pointing hands and the prompt cards.
#include "content/scenes/tutorial_hands.h"

#include "content/scenes/ui_parts.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "play/hand_move.h"

#include <algorithm>

namespace quarro {

namespace {

using ui::addImage;
using ui::rectOf;
using ui::uiObject;
using namespace ui::palette;

const Color kSkin = Color::rgb(0xFFDDBE);
const Color kOutline = Color::rgb(0x3B3452);
const Color kCuff = Color::rgb(0x7F74B8);

// One rounded part of the hand, drawn as it is when the finger points up with its tip at (0, 0).
struct HandPart {
    const char* name;
    Vec2 centre;
    Vec2 size;
    float radius;
    bool cuff;
};

constexpr HandPart kHandParts[] = {
    {"Thumb", {-30, -126}, {32, 60}, 16, false},   {"Palm", {34, -134}, {118, 92}, 36, false},
    {"Finger", {0, -46}, {38, 92}, 19, false},     {"Knuckle1", {31, -94}, {32, 40}, 16, false},
    {"Knuckle2", {57, -100}, {30, 36}, 15, false}, {"Knuckle3", {80, -108}, {28, 32}, 14, false},
    {"Cuff", {34, -192}, {112, 36}, 10, true},
};

// The part's place for a finger that points `pointing`.
void turn(Direction pointing, Vec2& centre, Vec2& size) {
    const Vec2 c = centre;
    switch (pointing) {
    case Direction::UP: break;
    case Direction::DOWN: centre = {c.x, -c.y}; break;
    case Direction::RIGHT:
        centre = {c.y, -c.x};
        size = {size.y, size.x};
        break;
    case Direction::LEFT:
        centre = {-c.y, c.x};
        size = {size.y, size.x};
        break;
    }
}

void drawHand(Scene& scene, GameObject& root, Direction pointing, bool takesPointer) {
    // The outlines first, all of them, so that they merge into one silhouette behind the skin.
    for (bool outline : {true, false})
        for (const HandPart& part : kHandParts) {
            Vec2 centre = part.centre, size = part.size;
            turn(pointing, centre, size);
            const float grow = outline ? 14.0f : 0.0f;
            GameObject& o = uiObject(scene, std::string(part.name) + (outline ? "Outline" : ""), root);
            rectOf(o).place({0.5f, 0.5f}, centre, {size.x + grow, size.y + grow});
            const Color colour = outline ? kOutline : part.cuff ? kCuff : kSkin;
            addImage(o, colour, part.radius + grow / 2).raycastTarget = takesPointer;
        }
}

// On a screen taller than wide the bottom row has no room beside the joystick: a prompt card that sits
// at the bottom moves up, below the row of buttons at the top.
class PromptCardPlacement : public Component {
  public:
    Vec2 anchor, position, size, pivot;

    void update(float) override {
        auto* rect = object().getComponent<RectTransform>();
        if (!rect) return;
        const Screen& screen = engine().screen();
        if (screen.width >= screen.height || anchor.y > 0.5f) {
            rect->place(anchor, position, size, pivot);
            return;
        }
        const float width = static_cast<float>(screen.width) / screen.uiScale();
        rect->place({0.5f, 1}, {0, -190}, {std::min(size.x, width - 60), size.y}, {0.5f, 1});
    }
};

} // namespace

HandMove& buildHand(Scene& scene, GameObject& parent, const std::string& name, Direction pointing) {
    GameObject& root = uiObject(scene, name, parent);
    rectOf(root).place({0, 0}, {0, 0}, {0, 0});
    drawHand(scene, root, pointing, false);
    auto& move = root.addComponent<HandMove>();
    move.pointing = pointing;
    // About a third of a second for each slide.
    move.speed = 18;
    move.reach = 60;
    return move;
}

HandMove& buildHandOn(Scene& scene, GameObject& parent, const std::string& name, GameObject& target,
                      Direction pointing, bool pressable) {
    HandMove& move = buildHand(scene, parent, name, pointing);
    move.target = &target;
    if (!pressable) return move;
    GameObject& root = move.object();
    for (GameObject* part : root.children())
        if (auto* image = part->getComponent<Image>()) image->raycastTarget = true;
    GameObject& hit = uiObject(scene, "Hit", root);
    addImage(hit, Color{1, 1, 1, 0});
    move.hitArea = &hit;
    auto& button = root.addComponent<Button>();
    // The hand keeps its look when pressed; the control under it is what the player sees pressed.
    button.pressedTint = button.highlightedTint = Color{1, 1, 1, 1};
    return move;
}

Text& buildPromptCard(Scene& scene, GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position,
                      Vec2 size, Vec2 pivot, float fontSize) {
    GameObject& card = uiObject(scene, name, parent);
    rectOf(card).place(anchor, position, size, pivot);
    addImage(card, kCard, 40).raycastTarget = false;
    auto& placement = card.addComponent<PromptCardPlacement>();
    placement.anchor = anchor;
    placement.position = position;
    placement.size = size;
    placement.pivot = pivot;
    GameObject& label = uiObject(scene, "Text", card);
    rectOf(label).stretch(36, 16, 36, 16);
    auto& text = label.addComponent<Text>();
    text.fontSize = fontSize;
    text.color = kInk;
    text.bold = true;
    card.setShown(false);
    return text;
}

} // namespace quarro
