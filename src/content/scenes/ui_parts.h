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

inline Image& addImage(GameObject& o, Color colour, float radius = 0) {
    auto& image = o.addComponent<Image>();
    image.color = colour;
    image.cornerRadius = radius;
    return image;
}

} // namespace quarro::ui
