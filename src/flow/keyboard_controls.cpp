// Keys and pad buttons routed to the topmost shown panel.
#include "flow/keyboard_controls.h"

#include "engine/engine.h"
#include "engine/input.h"
#include "flow/game_script.h"

#include <algorithm>

namespace quarro {
namespace {

// Each frame, update finds the first layer whose panel is active and lets that layer alone answer
// the keys: back, then start, then submit, then focus moves or the game keys. The controls that
// can be focused are gathered afresh from the object tree on every move, so none has to be
// registered or removed. The focus is a button together with the panel it was given on, and both
// are checked again before it is used.
bool underPanel(const GameObject& object, const GameObject& panel) {
    for (const GameObject* o = &object; o; o = o->parent())
        if (o == &panel) return true;
    return false;
}

// Goes depth first, parent before children; a hidden object cuts off everything below it. A button
// that cannot take input is left out, but its children are still visited.
void collect(GameObject& object, std::vector<Button*>& out) {
    if (!object.shown()) return;
    if (auto* button = object.getComponent<Button>(); button && button->canTakeInput()) out.push_back(button);
    for (GameObject* child : object.children())
        collect(*child, out);
}

void press(const Handle<Button>& button) {
    if (button && button->canTakeInput()) button->click();
}

} // namespace

const KeyboardControls::Layer* KeyboardControls::activeLayer() const {
    for (const Layer& layer : layers)
        if (layer.panel && layer.panel->activeInHierarchy()) return &layer;
    return nullptr;
}

std::vector<Button*> KeyboardControls::controlsUnder(GameObject& panel) const {
    std::vector<Button*> out;
    collect(panel, out);
    // A panel shown over this one takes its own keys; its controls are not this layer's.
    std::vector<const GameObject*> above;
    // Layers are listed topmost first, so the panels met before this one are those that lie over
    // it.
    for (const Layer& layer : layers) {
        if (layer.panel.get() == &panel) break;
        if (layer.panel) above.push_back(layer.panel.get());
    }
    std::erase_if(out, [&](Button* b) {
        return std::any_of(above.begin(), above.end(),
                           [&](const GameObject* p) { return p != &panel && underPanel(b->object(), *p); });
    });
    return out;
}

Button* KeyboardControls::focusIn(const Layer& layer) const {
    Button* button = focused_.get();
    // A focus given on another panel does not count, even when the button lies under both panels.
    if (!button || focusPanel_ != layer.panel.get() || !button->canTakeInput()) return nullptr;
    return underPanel(button->object(), *layer.panel) ? button : nullptr;
}

void KeyboardControls::setFocus(Button* button) {
    // The old flag is cleared before the new one is set, so focusing the same button again leaves
    // it focused.
    if (Button* old = focused_.get()) old->focused = false;
    focused_ = button;
    if (button) button->focused = true;
}

void KeyboardControls::moveFocus(const Layer& layer, int step) {
    const std::vector<Button*> controls = controlsUnder(*layer.panel);
    if (controls.empty()) return;
    Button* current = focusIn(layer);
    const auto at = std::find(controls.begin(), controls.end(), current);
    const auto n = static_cast<long>(controls.size());
    // Adding n keeps the sum from going negative: with 3 controls, a step back from index 0 gives
    // (0 - 1 + 3) % 3 = 2. With no current focus, a forward step takes the first control and a
    // backward step the last.
    long index = at == controls.end() ? (step > 0 ? 0 : n - 1) : (at - controls.begin() + step + n) % n;
    focusPanel_ = layer.panel.get();
    setFocus(controls[static_cast<size_t>(index)]);
}

void KeyboardControls::update(float) {
    const Input& in = engine().input();
    const Layer* layer = activeLayer();
    if (!layer) {
        setFocus(nullptr);
        return;
    }
    // The focus stays with the panel it was given on; another panel on top starts without one.
    if (!focusIn(*layer)) setFocus(nullptr);

    // Each of these keys ends the frame's handling, so when back and submit go down together only
    // back acts.
    if (in.backWentDown()) {
        press(layer->back);
        return;
    }
    if (in.padWentDown(PadButton::Start)) {
        press(layer->start);
        return;
    }
    // confirmNow is asked only when the layer has no confirm button; a confirm button that cannot
    // take input still uses up the key.
    if (in.submitWentDown()) {
        if (Button* button = focusIn(*layer))
            button->click();
        else if (layer->confirm)
            press(layer->confirm);
        else if (Button* picked = layer->confirmNow ? layer->confirmNow() : nullptr)
            press(Handle<Button>(picked));
        return;
    }
    if (in.keyWentDown(Key::Tab)) moveFocus(*layer, 1);
    if (layer->takesMoves) {
        if (!game) return;
        if (in.keyWentDown(Key::R)) game->restartLevelNow();
        if (in.keyWentDown(Key::Backspace) || in.keyWentDown(Key::Z) || in.padWentDown(PadButton::X))
            game->undoMove();
        return;
    }
    if (in.rightWentDown() || in.downWentDown()) moveFocus(*layer, 1);
    if (in.leftWentDown() || in.upWentDown()) moveFocus(*layer, -1);
}

} // namespace quarro
