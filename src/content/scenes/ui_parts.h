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

// The palette the scenes share: soft colours that sit with the pastel pieces.
namespace palette {
inline constexpr Color kInk = kInkColour;
inline constexpr Color kCream = kCreamColour;
inline constexpr Color kCard = Color::rgb(0xFFFDF8);
// Fade covers, and (see-through) the veils and shades over what lies under a page or a card.
inline constexpr Color kCover = Color::rgb(0x2A2540);
inline constexpr Color kVeil = Color::rgb(0x2A2540, 0.45f);
inline constexpr Color kShade = Color::rgb(0x2A2540, 0.6f);
// Dark enough for cream writing.
inline constexpr Color kPurple = Color::rgb(0x6A5FA8);
inline constexpr Color kGreen = Color::rgb(0x6FC2A0);
inline constexpr Color kPeach = Color::rgb(0xF6B99A);
inline constexpr Color kBlue = Color::rgb(0x94C6EE);
inline constexpr Color kGold = Color::rgb(0xF3C05A);
} // namespace palette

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

// A page "name" over the whole of `parent`, in `shade` (which takes the presses meant for what lies under
// it), with a card "Card" of `cardSize` in its middle (moved by `cardAt`).
struct CardPage {
    GameObject& page;
    GameObject& card;
};
inline CardPage cardPage(Scene& scene, GameObject& parent, const std::string& name, Color shade, Vec2 cardSize,
                         Color cardColour, float cardRadius, Vec2 cardAt = {0, 0}) {
    GameObject& page = uiObject(scene, name, parent);
    rectOf(page).stretch();
    addImage(page, shade);
    GameObject& card = uiObject(scene, "Card", page);
    rectOf(card).place({0.5f, 0.5f}, cardAt, cardSize);
    addImage(card, cardColour, cardRadius);
    return {page, card};
}

// The label that labelledButton() put on `button`.
inline Text& labelOf(Button& button) { return *button.object().child("Label")->getComponent<Text>(); }

// The four texts of a yes/no question card.
struct QuestionTexts {
    Text *header = nullptr, *question = nullptr, *yes = nullptr, *no = nullptr;
};

} // namespace quarro::ui
