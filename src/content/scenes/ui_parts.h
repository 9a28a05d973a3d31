// Small builders for interface objects that the scene builders share.
#pragma once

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

} // namespace quarro::ui
