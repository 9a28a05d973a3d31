// The pointing hand of the tutorial prompts: it slides toward what it points at, over and over.
#include "play/hand_move.h"

#include "board/board_controller.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "engine/ui.h"

#include <algorithm>
#include <cmath>

namespace quarro {

// Works out a start and an end point for the hand and moves it between them a step per frame.
// update() has followTarget() and followBoard() recompute both points through restingTip() and
// toParent(), restarts the slide when one reports a change, then advances, or jumps back once the
// end is reached. Layout is worked out in screen pixels, y upward, while the two positions, reach
// and gap are in reference pixels.
Vec2 screenVector(Direction direction) {
    switch (direction) {
    case Direction::UP: return {0, 1};
    case Direction::DOWN: return {0, -1};
    case Direction::LEFT: return {-1, 0};
    case Direction::RIGHT: return {1, 0};
    }
    return {0, 1};
}

namespace {

float length(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// The middle of the box's edge that faces a hand whose finger points `pointing`.
Vec2 facingEdge(const UiBox& box, Direction pointing) {
    const Vec2 c = box.centre();
    switch (pointing) {
    case Direction::UP: return {c.x, box.min.y};
    case Direction::DOWN: return {c.x, box.max.y};
    case Direction::LEFT: return {box.max.x, c.y};
    case Direction::RIGHT: return {box.min.x, c.y};
    }
    return c;
}

} // namespace

void HandMove::start() {
    engine().log().write("geldi");
    followTarget() || followBoard();
    setPosition(startPosition);
}

// z reads as 0 for a hand with a RectTransform, so endPosition needs z = 0 there, or update()
// would never find the hand at its end; toParent() keeps to this.
Vec3 HandMove::position() const {
    const auto* rect = object().getComponent<RectTransform>();
    return rect ? Vec3{rect->anchoredPosition.x, rect->anchoredPosition.y, 0} : object().localPosition;
}

void HandMove::setPosition(Vec3 p) {
    if (auto* rect = object().getComponent<RectTransform>())
        rect->anchoredPosition = {p.x, p.y};
    else
        object().localPosition = p;
}

Vec3 HandMove::toParent(Vec2 screenPoint) const {
    const Screen& screen = engine().screen();
    UiBox parentBox{};
    if (GameObject* parent = object().parent()) parentBox = engine().ui().boxOf(*parent, screen);
    const Vec2 local = screen.screenToReference(screenPoint - parentBox.min);
    return {local.x, local.y, 0};
}

Vec2 HandMove::restingTip() const {
    const Screen& screen = engine().screen();
    if (target) {
        const UiBox box = engine().ui().boxOf(*target, screen);
        // gap is scaled from reference to screen pixels: pointing UP at a box whose bottom is at y
        // = 200, with gap 6 and uiScale 2, the tip rests at 200 - 12 = 188.
        return facingEdge(box, pointing) - screenVector(pointing) * (gap * screen.uiScale());
    }
    if (GameObject* anchor = boardAnchor(); anchor && camera) {
        const float aspect =
            screen.height > 0 ? static_cast<float>(screen.width) / static_cast<float>(screen.height) : 1;
        const Mat4 viewProjection = camera->projection(aspect) * camera->view();
        const Vec3 p = anchor->worldPosition();
        float clip[4];
        for (int row = 0; row < 4; ++row)
            clip[row] = viewProjection.at(row, 0) * p.x + viewProjection.at(row, 1) * p.y +
                        viewProjection.at(row, 2) * p.z + viewProjection.at(row, 3);
        // A point level with or behind the camera has no usable projection: the division would be
        // by zero or would mirror it.
        if (clip[3] <= 0) return {};
        // Maps -1..1 to pixels: on a screen 1080 wide, 0.5 becomes 0.75 * 1080 = 810.
        return {(clip[0] / clip[3] * 0.5f + 0.5f) * static_cast<float>(screen.width),
                (clip[1] / clip[3] * 0.5f + 0.5f) * static_cast<float>(screen.height)};
    }
    return {};
}

bool HandMove::followTarget() {
    if (!target) return false;
    const Vec3 end = toParent(restingTip());
    const Vec2 away = screenVector(pointing) * -reach;
    const Vec3 begin{end.x + away.x, end.y + away.y, 0};
    // Runs before the early return, since the hit area is placed relative to the hand, and the
    // hand moves even while both points stay put.
    keepHitAreaOnTarget();
    if (end == endPosition && begin == startPosition) return false;
    endPosition = end;
    startPosition = begin;
    return true;
}

GameObject* HandMove::boardAnchor() const {
    if (boardTarget) return boardTarget.get();
    if (board && !board->playerCubes.empty()) return board->playerCubes.front().get();
    return nullptr;
}

bool HandMove::followBoard() {
    if (!boardAnchor() || !camera) return false;
    const Vec3 begin = toParent(restingTip());
    const float n = length(swipe);
    // Scales swipe to reach whatever its length: (1, 1) with reach 60 gives about (42.4, 42.4). A
    // zero swipe gives no slide instead of a division by zero.
    const Vec2 along = n > 0 ? swipe * (reach / n) : Vec2{};
    const Vec3 end{begin.x + along.x, begin.y + along.y, 0};
    // A character walking moves the start a little each frame; only a real move restarts the slide.
    const Vec3 d = begin - startPosition;
    if (std::abs(d.x) < 1 && std::abs(d.y) < 1 && end == endPosition) return false;
    startPosition = begin;
    endPosition = end;
    return true;
}

void HandMove::keepHitAreaOnTarget() {
    if (!hitArea || !target) return;
    auto* rect = hitArea->getComponent<RectTransform>();
    if (!rect) return;
    const Screen& screen = engine().screen();
    const UiBox box = engine().ui().boxOf(*target, screen);
    const UiBox own = engine().ui().boxOf(object(), screen);
    // The hand's own rectangle has no size: its centre is the fingertip.
    const Vec2 offset = screen.screenToReference(box.centre() - own.centre());
    rect->place({0.5f, 0.5f}, offset, screen.screenToReference(box.size()));
}

void HandMove::update(float dt) {
    if (followTarget() || followBoard()) setPosition(startPosition);
    const Vec3 p = position();
    if (p == endPosition) {
        setPosition(startPosition);
        engine().log().write("geldi");
        return;
    }
    const Vec3 toEnd = endPosition - p;
    const float left = std::sqrt(toEnd.x * toEnd.x + toEnd.y * toEnd.y + toEnd.z * toEnd.z);
    const float step = speed * dt * 10;
    // The last step assigns endPosition itself instead of adding to p, so the exact comparison
    // above succeeds on the next update. At speed 1 a slide of 60 takes about 6 seconds.
    setPosition(left <= step ? endPosition : p + toEnd * (step / left));
}

} // namespace quarro
