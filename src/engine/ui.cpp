// Interface layout, drawing order and pointer routing.
#include "engine/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace quarro {

// Turns anchored rectangles into screen boxes and sends the pointer to the buttons and scroll
// views under it. Collecting first lays out the rows, then walks the canvases by sort order,
// parents before children, into a list that runs from back to front. Hit tests scan that list from
// its end, so what is drawn last wins. Routing remembers the hovered button, the pressed button
// and the view being dragged from one call to the next, and handles press, drag, hover and release
// in that order.
void RectTransform::stretch(float left, float bottom, float right, float top) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    sizeDelta = {-(left + right), -(bottom + top)};
    anchoredPosition = {(left - right) / 2, (bottom - top) / 2};
}

void RectTransform::place(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivotAt) {
    // With both anchors on one point the parent's size adds nothing, so sizeDelta is the whole
    // size.
    anchorMin = anchorMax = anchor;
    anchoredPosition = position;
    sizeDelta = size;
    pivot = pivotAt;
}

// --- Button ---------------------------------------------------------------

Button::ListenerId Button::add(std::vector<Entry>& list, Listener l) {
    list.push_back({next_, std::move(l)});
    // One counter serves the three lists, so an id is unique across them and removeListener() need
    // not know which list it came from.
    return next_++;
}

void Button::removeListener(ListenerId id) {
    for (auto* list : {&click_, &enter_, &exit_})
        std::erase_if(*list, [&](const Entry& e) { return e.id == id; });
}

void Button::removeAllListeners() {
    click_.clear();
    enter_.clear();
    exit_.clear();
}

void Button::fire(const std::vector<Entry>& list) {
    // A listener may add or remove listeners, or destroy the button; run a copy.
    auto copy = list;
    for (auto& e : copy) e.fn();
}

// Looks at the button's own object and then at its ancestors up to the root; one active group that
// is not interactable is enough to refuse input. Inactive groups are passed over.
bool Button::canTakeInput() const {
    if (!interactable || !isActive()) return false;
    for (GameObject* o = &object(); o; o = o->parent())
        if (auto* g = o->getComponent<CanvasGroup>(); g && g->isActive() && !g->interactable) return false;
    return true;
}

void Button::click() {
    // Checked here as well as in route(), so a click made directly from code obeys the same rule.
    if (canTakeInput()) fire(click_);
}
void Button::pointerEnter() {
    hovered = true;
    fire(enter_);
}
void Button::pointerExit() {
    hovered = false;
    // Clears the pressed look only. UISystem keeps its own record of the press, so coming back and
    // releasing over the button still clicks.
    pressed = false;
    fire(exit_);
}

void Button::update(float) {
    if (auto* g = targetGraphic.get()) {
        // The first state that applies wins: disabled, pressed, focused, then hovered. The tint is
        // rewritten on each update, so a tint set elsewhere on this graphic does not last.
        if (!interactable) g->tint = disabledTint;
        else if (pressed) g->tint = pressedTint;
        else if (focused) g->tint = focusedTint;
        else if (hovered) g->tint = highlightedTint;
        else g->tint = {1, 1, 1, 1};
    }
}

// --- ScrollView -----------------------------------------------------------

namespace {
RectTransform* rectOf(GameObject* o) { return o ? o->getComponent<RectTransform>() : nullptr; }

// Local rectangle of `rt` inside a parent rectangle of the given size (origin at the parent's min).
void localRect(const RectTransform& rt, Vec2 parentMin, Vec2 parentSize, Vec2& outMin, Vec2& outMax) {
    Vec2 aMin = parentMin + parentSize * rt.anchorMin;
    Vec2 aMax = parentMin + parentSize * rt.anchorMax;
    // sizeDelta is added to the span between the anchors. For stretch(10, 0, 10, 0) in a parent
    // 200 wide, the span is 200 and sizeDelta.x is -20, so the width is 180; the pivot sits at 100
    // and the rectangle runs from 10 to 190.
    Vec2 size = (aMax - aMin) + rt.sizeDelta;
    Vec2 pivotAt = aMin + (aMax - aMin) * rt.pivot + rt.anchoredPosition;
    outMin = pivotAt - size * rt.pivot;
    outMax = outMin + size;
}
} // namespace

float ScrollView::scrollRange() const {
    auto* view = rectOf(&object());
    auto* c = rectOf(content.get());
    if (!view || !c) return 0;
    // The view's own width is read from its layout parent; content width from its size.
    UiBox vb = engine().ui().boxOf(object(), engine().screen());
    UiBox cb = engine().ui().boxOf(*content.get(), engine().screen());
    float scale = engine().screen().uiScale();
    // Boxes are in screen pixels, while positions are in canvas units, hence the division. Content
    // of 1500 pixels in a view of 900 at scale 1.5 can scroll 400 units; content that fits gives
    // 0.
    float range = (cb.size().x - vb.size().x) / scale;
    return range > 0 ? range : 0;
}

float ScrollView::horizontalNormalizedPosition() const {
    auto* c = rectOf(content.get());
    float range = scrollRange();
    if (!c || range <= 0) return 0;
    // The content moves left as it scrolls, so x runs from 0 down to -range. With a range of 400,
    // x = -100 reads as 0.25.
    return clamp01(-c->anchoredPosition.x / range);
}

void ScrollView::setHorizontalNormalizedPosition(float v) {
    if (auto* c = rectOf(content.get())) {
        c->anchoredPosition.x = -clamp01(v) * scrollRange();
        // Stops a fling still under way, which would otherwise carry the content off the position
        // just set.
        velocity = {};
    }
}

Vec2 ScrollView::contentPosition() const {
    auto* c = rectOf(content.get());
    return c ? c->anchoredPosition : Vec2{};
}

void ScrollView::setContentPosition(Vec2 p) {
    if (auto* c = rectOf(content.get())) {
        c->anchoredPosition = p;
        // Leaves velocity alone, so route() can set a fling speed after moving the content.
        clampContent();
    }
}

void ScrollView::clampContent() {
    if (auto* c = rectOf(content.get())) {
        float range = scrollRange();
        // scrollRange() is not negative, so the lower bound does not exceed the upper one, as
        // std::clamp requires.
        c->anchoredPosition.x = std::clamp(c->anchoredPosition.x, -range, 0.0f);
        if (!vertical) c->anchoredPosition.y = 0;
    }
}

void ScrollView::update(float dt) {
    if (dragging || !horizontal) return;
    // The decay below approaches zero without reaching it, so speeds under one unit per second
    // count as stopped.
    if (std::abs(velocity.x) < 1) {
        velocity = {};
        return;
    }
    if (auto* c = rectOf(content.get())) {
        c->anchoredPosition.x += velocity.x * dt;
        // Raising the rate to the power dt makes the decay independent of the frame rate: a rate
        // of 0.25 halves the speed over half a second, in one step or in several.
        velocity.x *= std::pow(decelerationRate, dt);
        float before = c->anchoredPosition.x;
        clampContent();
        // If clamping moved the content, it has run into an end, and the fling stops there.
        if (c->anchoredPosition.x != before) velocity = {};
    }
}

// --- LayoutRow ------------------------------------------------------------

void LayoutRow::layout() {
    auto* own = rectOf(&object());
    if (!own) return;
    float x = paddingLeft;
    for (auto* ch : object().children()) {
        // Hidden children take up no room and leave no gap.
        if (!ch->shown()) continue;
        auto* rt = rectOf(ch);
        if (!rt) continue;
        // Anchor and pivot at the left edge let x count from the row's own left side, and a scaled
        // child grows to the right from there.
        rt->anchorMin = rt->anchorMax = {0, 0.5f};
        rt->pivot = {0, 0.5f};
        rt->anchoredPosition = {x, 0};
        x += rt->sizeDelta.x * ch->localScale.x + spacing;
    }
    // Takes back the gap after the last child; an empty row has none. With paddings of 10, spacing
    // 5 and children 100 and 50 wide, x goes 10, 115, 170, back to 165, and ends at 175.
    if (x > paddingLeft) x -= spacing;
    x += paddingRight;
    if (fitWidth) {
        // Both x anchors must coincide, or the parent's width would be added to sizeDelta.x.
        own->anchorMin.x = own->anchorMax.x = 0;
        own->pivot.x = 0;
        own->sizeDelta.x = x;
    }
}

// --- Layout, drawing order, hits -----------------------------------------

namespace {
// An element's rectangle and its mapping to the screen: a scale per axis and an offset, with no
// rotation.
struct Frame {
    Vec2 localMin, localMax; // the element's rectangle in its parent's local space
    Vec2 scale{1, 1};        // local to screen
    Vec2 offset{};
    Vec2 toScreen(Vec2 p) const { return offset + scale * p; }
};

Frame childFrame(const Frame& parent, GameObject& child) {
    Frame f;
    Vec2 pSize = parent.localMax - parent.localMin;
    if (auto* rt = rectOf(&child)) localRect(*rt, parent.localMin, pSize, f.localMin, f.localMax);
    else {
        // An object without a RectTransform takes over its parent's rectangle and scales about its
        // centre.
        f.localMin = parent.localMin;
        f.localMax = parent.localMax;
    }
    Vec2 pivot = f.localMin + (f.localMax - f.localMin) * (rectOf(&child) ? rectOf(&child)->pivot : Vec2{0.5f, 0.5f});
    Vec2 s{child.localScale.x, child.localScale.y};
    // p_screen = parent(pivot + s (p - pivot))
    f.scale = parent.scale * s;
    // Solved so that the pivot lands where the parent puts it. With a parent scale of 2 and no
    // offset, a pivot at 50 and a child scale of 0.5, the scale becomes 1 and the offset 100 - 50
    // = 50, so 50 still maps to 100.
    f.offset = parent.toScreen(pivot) - f.scale * pivot;
    return f;
}

UiBox boxFrom(const Frame& f) {
    Vec2 a = f.toScreen(f.localMin), b = f.toScreen(f.localMax);
    // A negative scale swaps the corners, so they are sorted again.
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

UiBox intersect(const UiBox& a, const UiBox& b) {
    UiBox r{{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)}, {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)}};
    // Boxes that do not overlap would come out inverted; they collapse to zero size instead. Spans
    // 0..10 and 20..30 give 20..20.
    if (r.max.x < r.min.x) r.max.x = r.min.x;
    if (r.max.y < r.min.y) r.max.y = r.min.y;
    return r;
}

Frame canvasFrame(const Screen& screen) {
    Frame f;
    float s = screen.uiScale();
    f.localMin = {0, 0};
    // The canvas is measured in units, not pixels: a screen 1920 wide at scale 1.5 is 1280 units
    // wide.
    f.localMax = {static_cast<float>(screen.width) / s, static_cast<float>(screen.height) / s};
    f.scale = {s, s};
    return f;
}

// What the canvas groups above an element say so far.
struct GroupState {
    float alpha = 1;
    bool interactive = true;
    bool blocksRaycasts = true;
};

void walk(GameObject& o, const Frame& parent, UiBox clip, bool clipped, GroupState groups,
          std::vector<UiElement>& out) {
    // Leaves out the whole subtree, not just this object.
    if (!o.activeInHierarchy()) return;
    Frame f = childFrame(parent, o);
    // A non-interactable group switches its controls off but still covers what lies below it.
    if (auto* g = o.getComponent<CanvasGroup>(); g && g->isActive()) {
        // groups is a copy, as are clip and clipped, so changes reach the descendants but not the
        // siblings. Nested alphas multiply: 0.5 inside 0.5 gives 0.25.
        groups.alpha *= g->alpha;
        groups.interactive = groups.interactive && g->interactable;
        groups.blocksRaycasts = groups.blocksRaycasts && g->blocksRaycasts;
    }
    UiBox box = boxFrom(f);
    // Added before the clip is narrowed, so a scroll view is bound by the views around it and its
    // children by its own box too.
    out.push_back({&o, box, clip, clipped, groups.alpha, groups.interactive, f.scale.x, groups.blocksRaycasts});
    if (auto* sv = o.getComponent<ScrollView>(); sv && sv->isActive()) {
        clip = clipped ? intersect(clip, box) : box;
        clipped = true;
    }
    for (auto* ch : o.children()) walk(*ch, f, clip, clipped, groups, out);
}

int depthOf(const GameObject& o) {
    int depth = 0;
    for (const GameObject* p = o.parent(); p; p = p->parent()) ++depth;
    return depth;
}
} // namespace

const std::vector<LayoutRow*>& UISystem::rowsInnermostFirst(Scene& scene) const {
    // The cached list holds plain pointers, so it relies on treeVersion() changing whenever a row
    // may have been added, removed or moved.
    if (rowsScene_ != &scene || rowsVersion_ != GameObject::treeVersion()) {
        // A row sizes itself from its children, rows among them: the deeper rows go first.
        std::vector<std::pair<int, LayoutRow*>> byDepth;
        // Depth is negated so that an ascending sort puts the deepest first: -3 comes before -1.
        for (LayoutRow* row : scene.componentsOf<LayoutRow>()) byDepth.emplace_back(-depthOf(row->object()), row);
        std::stable_sort(byDepth.begin(), byDepth.end(), [](auto& a, auto& b) { return a.first < b.first; });
        rows_.clear();
        for (const auto& [depth, row] : byDepth) rows_.push_back(row);
        rowsScene_ = &scene;
        rowsVersion_ = GameObject::treeVersion();
    }
    return rows_;
}

std::vector<UiElement> UISystem::collect(Scene& scene, const Screen& screen) const {
    std::vector<std::pair<int, GameObject*>> canvases;
    for (auto* c : scene.componentsOf<Canvas>())
        if (c->isActive()) canvases.emplace_back(c->sortOrder, &c->object());
    // A stable sort keeps canvases of equal sortOrder in the order the scene lists them.
    std::stable_sort(canvases.begin(), canvases.end(), [](auto& a, auto& b) { return a.first < b.first; });
    // Must come before the walk, which reads the positions and widths that the rows write.
    for (LayoutRow* row : rowsInnermostFirst(scene))
        if (row->isActive()) row->layout();
    std::vector<UiElement> out;
    Frame root = canvasFrame(screen);
    for (auto& [order, obj] : canvases) {
        UiBox full{{0, 0}, {static_cast<float>(screen.width), static_cast<float>(screen.height)}};
        out.push_back({obj, full, full, false, 1, true, root.scale.x, true});
        for (auto* ch : obj->children()) walk(*ch, root, full, false, GroupState{}, out);
    }
    return out;
}

// Finds one element's box by climbing to the nearest canvas and applying frames back down. It does
// not lay out rows, so it uses the rectangles as they stand; outside a canvas the result is an
// empty box.
UiBox UISystem::boxOf(GameObject& object, const Screen& screen) const {
    std::vector<GameObject*> chain;
    for (GameObject* o = &object; o; o = o->parent()) {
        chain.push_back(o);
        if (o->getComponent<Canvas>()) break;
    }
    if (!chain.back()->getComponent<Canvas>()) return {};
    Frame f = canvasFrame(screen);
    // The last link is the canvas itself, whose frame is already in f, so the descent starts one
    // below it.
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) f = childFrame(f, **it);
    return chain.size() == 1 ? UiBox{{0, 0}, {float(screen.width), float(screen.height)}} : boxFrom(f);
}

namespace {
// The element that would take the pointer: the topmost raycast target, passed up to its button.
GameObject* topmost(const std::vector<UiElement>& elems, Vec2 p) {
    for (auto it = elems.rbegin(); it != elems.rend(); ++it) {
        if (!it->blocksRaycasts || !it->box.contains(p) || (it->clipped && !it->clip.contains(p))) continue;
        auto* g = it->object->getComponent<UIGraphic>();
        auto* b = it->object->getComponent<Button>();
        // A button counts even without a graphic. Whether it is interactable is not asked, so a
        // disabled button still covers what lies below it.
        bool target = (g && g->isActive() && g->raycastTarget) || (b && b->isActive());
        if (target) return it->object;
    }
    return nullptr;
}

template <class T> T* upward(GameObject* o) {
    for (; o; o = o->parent())
        if (auto* c = o->getComponent<T>(); c && c->isActive()) return c;
    return nullptr;
}
} // namespace

GameObject* UISystem::hit(Scene& scene, const Screen& screen, Vec2 p) const {
    auto elems = collect(scene, screen);
    GameObject* top = topmost(elems, p);
    // A press on a button's label or icon reports the button. Unlike route(), this also returns a
    // button that cannot take input.
    if (auto* b = upward<Button>(top)) return &b->object();
    return top;
}

void UISystem::route(Engine& engine) {
    Scene* scene = engine.activeScene();
    if (!scene) return;
    Input& in = engine.input();
    const Screen& screen = engine.screen();
    Vec2 p = in.pointerPosition();
    bool moved = !(p == lastPointer_);
    lastPointer_ = p;
    // Collecting lays out and walks the whole interface, so it is skipped when the pointer is idle
    // and no view is held.
    if (!in.pointerWentDown() && !in.pointerWentUp() && !in.pointerHeld() && !moved && !dragView_) return;

    auto elems = collect(*scene, screen);
    GameObject* top = topmost(elems, p);
    Button* under = upward<Button>(top);
    // Such a button gets neither hover nor press, but top still stands, so nothing beneath it is
    // reached instead.
    if (under && !under->canTakeInput()) under = nullptr;

    if (in.pointerWentDown()) {
        pressAt_ = p;
        pressed_ = under;
        if (under) under->pressed = true;
        // Searched from top rather than from the button, so a drag can begin on a button or on
        // plain content.
        dragView_ = upward<ScrollView>(top);
    }

    // A press that turns into a drag scrolls its view and is no press any more.
    if (auto* sv = dragView_.get(); sv && in.pointerHeld()) {
        float scale = screen.uiScale();
        // The threshold is 12 canvas units, which is 18 pixels at scale 1.5; smaller movements
        // remain a press.
        if (!sv->dragging && std::abs(p.x - pressAt_.x) > 12 * scale) {
            sv->dragging = true;
            if (auto* b = pressed_.get()) b->pressed = false;
            // Without this the release at the end of a drag could click the button it began on.
            pressed_ = nullptr;
        }
        if (sv->dragging) {
            float dx = (p.x - pressAt_.x) / scale;
            Vec2 pos = sv->contentPosition();
            float dt = engine.time().unscaledDeltaTime;
            sv->setContentPosition({pos.x + dx, pos.y});
            // The last drag speed is what update() carries on with after release. Holding the
            // pointer still makes dx zero, so a drag that pauses ends without a fling.
            if (dt > 0) sv->velocity = {dx / dt, 0};
            // Moves the reference point along, so the next dx covers just the movement since this
            // call.
            pressAt_ = p;
        }
    }

    if (hovered_.get() != under) {
        if (auto* old = hovered_.get()) old->pointerExit();
        hovered_ = under;
        if (under) under->pointerEnter();
    }

    if (in.pointerWentUp()) {
        Button* was = pressed_.get();
        // The press and drag are cleared before click() runs its listeners, so they do not see a
        // press still in progress.
        pressed_ = nullptr;
        if (was) was->pressed = false;
        if (auto* sv = dragView_.get()) sv->dragging = false;
        dragView_ = nullptr;
        // A click needs press and release on the same button; sliding off before letting go
        // cancels it.
        if (was && was == under) was->click();
        // On a touch screen nothing stays under a lifted finger.
        if (auto* h = hovered_.get()) h->pointerExit();
        // With a mouse, the next movement finds the button under the pointer again and enters it
        // anew.
        hovered_ = nullptr;
    }
}

} // namespace quarro
