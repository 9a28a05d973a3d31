// Interface controls laid out in reference pixels, and the routing of pointer presses to them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/render.h"

namespace quarro {

class Engine;
class Scene;

// Placement within the parent's rectangle, in reference pixels, y upward.
class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100, 100};

    // Fills the parent, inset by the given margins.
    void stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
    // Anchored at one point of the parent (0..1 each axis) with a fixed size.
    void place(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivotAt = {0.5f, 0.5f});
};

// The root of an interface tree; it covers the whole screen. Higher sort orders draw on top.
class Canvas : public Component {
public:
    int sortOrder = 0;
};

// Opacity and input switch for a panel and everything below it.
class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

class UIGraphic : public Component {
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
    // Set by a button for its pressed and hover looks; multiplied into the colour when drawn.
    Color tint{1, 1, 1, 1};
    // Optional material properties of the look; the renderer reads "_Wipe" (see Image).
    std::shared_ptr<Material> material;
};

// With a material float "_Wipe" w, only the part of the image left of x = -w is drawn, x running from
// -0.5 at its left edge to 0.5 at its right: 0.6 hides it, -0.6 shows all of it, values between reveal it
// from the left with a soft edge.
class Image : public UIGraphic {
public:
    SpriteHandle sprite; // none: a plain (optionally rounded) rectangle
    float cornerRadius = 0; // reference pixels
    bool preserveAspect = false;
};

class Text : public UIGraphic {
public:
    enum class Align { Left, Center, Right };
    enum class VAlign { Top, Middle, Bottom };
    Text() { raycastTarget = false; }
    std::string text;
    float fontSize = 36; // reference pixels
    bool bold = false;
    bool wrap = true;
    Align align = Align::Center;
    VAlign valign = VAlign::Middle;
};

class Button : public Component {
public:
    using Listener = std::function<void()>;
    using ListenerId = int;

    bool interactable = true;
    // The graphic that shows hover, press and disabled looks (usually the button's own image).
    Handle<UIGraphic> targetGraphic;
    Color highlightedTint{1.08f, 1.08f, 1.08f, 1};
    Color pressedTint{0.8f, 0.8f, 0.8f, 1};
    Color disabledTint{0.6f, 0.6f, 0.6f, 0.6f};
    // Shown while keys or a game controller have the focus on it.
    Color focusedTint{1.25f, 1.25f, 1.1f, 1};
    // Set by whoever moves the keyboard focus; a focused button is the one Return presses.
    bool focused = false;

    ListenerId addOnClick(Listener l) { return add(click_, std::move(l)); }
    ListenerId addOnPointerEnter(Listener l) { return add(enter_, std::move(l)); }
    ListenerId addOnPointerExit(Listener l) { return add(exit_, std::move(l)); }
    void removeListener(ListenerId id);
    void removeAllListeners();

    // Presses the button as a completed tap would (only when it can take input).
    void click();
    void pointerEnter();
    void pointerExit();
    // Interactable, active, and no canvas group above it switches its controls off.
    bool canTakeInput() const;

    bool hovered = false;
    bool pressed = false;

    void update(float dt) override;

private:
    struct Entry {
        ListenerId id;
        Listener fn;
    };
    ListenerId add(std::vector<Entry>& list, Listener l);
    static void fire(const std::vector<Entry>& list);
    std::vector<Entry> click_, enter_, exit_;
    ListenerId next_ = 1;
};

// A view that scrolls its content sideways; its own rectangle clips what it shows.
class ScrollView : public Component {
public:
    Handle<GameObject> content;
    bool horizontal = true;
    bool vertical = false;
    float decelerationRate = 0.135f; // share of velocity left after one second
    // 0 shows the content's left end, 1 its right end.
    float horizontalNormalizedPosition() const;
    void setHorizontalNormalizedPosition(float v);
    Vec2 contentPosition() const;
    void setContentPosition(Vec2 p);
    Vec2 velocity{};
    bool dragging = false;

    void update(float dt) override;
    void clampContent();

private:
    float scrollRange() const;
};

// Lays its shown children out left to right with a gap; can size its own width to fit.
class LayoutRow : public Component {
public:
    float spacing = 20;
    float paddingLeft = 0, paddingRight = 0;
    bool fitWidth = true;
    void layout();
};

struct UiBox {
    Vec2 min{}, max{}; // screen pixels, y upward
    bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    Vec2 centre() const { return (min + max) * 0.5f; }
    Vec2 size() const { return max - min; }
};

// One drawn interface element, in drawing order.
struct UiElement {
    GameObject* object;
    UiBox box;
    UiBox clip;       // what a scroll view lets show
    bool clipped;
    float alpha;      // product of the canvas groups above
    bool interactive; // no canvas group above makes its controls non-interactable
    float scale;      // reference pixels to screen pixels, times the object's own scale
    bool blocksRaycasts; // no canvas group above lets the pointer through to what lies below
};

class UISystem {
public:
    // Lays out rows and returns every active element of the scene's canvases in drawing order.
    std::vector<UiElement> collect(Scene& scene, const struct Screen& screen) const;
    // Screen box of one object (empty box when it is not under a canvas).
    UiBox boxOf(GameObject& object, const struct Screen& screen) const;
    // Sends the frame's pointer to the topmost control under it: press, enter and exit.
    void route(Engine& engine);
    // The topmost control that takes the pointer at `p`, for tests and scripts.
    GameObject* hit(Scene& scene, const struct Screen& screen, Vec2 p) const;

private:
    // The scene's layout rows, each after the rows inside it; kept while the tree keeps its shape.
    const std::vector<LayoutRow*>& rowsInnermostFirst(Scene& scene) const;
    mutable const Scene* rowsScene_ = nullptr;
    mutable uint64_t rowsVersion_ = 0;
    mutable std::vector<LayoutRow*> rows_;

    Handle<Button> pressed_;
    Handle<Button> hovered_;
    Handle<ScrollView> dragView_;
    Vec2 pressAt_{};
    Vec2 lastPointer_{};
};

} // namespace quarro
