// Small builders for interface objects that the scene builders share.
#pragma once

#include <algorithm>
#include <string>

#include "engine/scene.h"
#include "engine/ui.h"

namespace quarro::ui {

// A child laid out by its own rectangle.
inline GameObject& uiObject(Scene& scene, const std::string& name, GameObject& parent) {
    GameObject& o = scene.createObject(name, &parent);
    o.addComponent<RectTransform>();
    return o;
}

inline RectTransform& rectOf(GameObject& o) { return *o.getComponent<RectTransform>(); }

inline Image& addImage(GameObject& o, Color colour, float radius = 0) {
    auto& image = o.addComponent<Image>();
    image.color = colour;
    image.cornerRadius = radius;
    return image;
}

// A text filling its parent.
inline Text& addText(Scene& scene, GameObject& parent, const std::string& name, const std::string& value, float size,
                     Color colour, bool bold = true) {
    GameObject& o = uiObject(scene, name, parent);
    rectOf(o).stretch();
    auto& text = o.addComponent<Text>();
    text.text = value;
    text.fontSize = size;
    text.color = colour;
    text.bold = bold;
    return text;
}

// A round-cornered button with a centred label in cream.
inline Button& labelledButton(Scene& scene, GameObject& parent, const std::string& name, Vec2 anchor,
                              Vec2 position, Vec2 size, Color colour, const std::string& label, float fontSize) {
    GameObject& o = uiObject(scene, name, parent);
    rectOf(o).place(anchor, position, size, anchor);
    Image& look = addImage(o, colour, std::min(size.x, size.y) * 0.3f);
    addText(scene, o, "Label", label, fontSize, Color::rgb(0xFFF8EE));
    auto& button = o.addComponent<Button>();
    button.targetGraphic = &look;
    return button;
}

} // namespace quarro::ui
