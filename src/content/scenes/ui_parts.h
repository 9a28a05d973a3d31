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

// The two colours of the interface's writing: dark ink and the cream of the cards.
inline constexpr Color kInkColour = Color::rgb(0x3B3452);
inline constexpr Color kCreamColour = Color::rgb(0xFFF8EE);

// Ink or cream, whichever reads better on `background` (as it shows over the cream cards).
inline Color writingOn(Color background) {
    const Color seen = over(background, kCreamColour);
    return contrastRatio(kInkColour, seen) >= contrastRatio(kCreamColour, seen) ? kInkColour : kCreamColour;
}

// Words on `o`, laid out in its rectangle.
inline Text& addWords(GameObject& o, const std::string& value, float size, Color colour, bool bold = true) {
    auto& text = o.addComponent<Text>();
    text.text = value;
    text.fontSize = size;
    text.color = colour;
    text.bold = bold;
    return text;
}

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
    return addWords(o, value, size, colour, bold);
}

// A round-cornered button with a centred label in ink or cream, whichever reads better on it.
inline Button& labelledButton(Scene& scene, GameObject& parent, const std::string& name, Vec2 anchor,
                              Vec2 position, Vec2 size, Color colour, const std::string& label, float fontSize) {
    GameObject& o = uiObject(scene, name, parent);
    rectOf(o).place(anchor, position, size, anchor);
    Image& look = addImage(o, colour, std::min(size.x, size.y) * 0.3f);
    addText(scene, o, "Label", label, fontSize, writingOn(colour));
    auto& button = o.addComponent<Button>();
    button.targetGraphic = &look;
    return button;
}

} // namespace quarro::ui
