// The pointing hand of the tutorial prompts: it slides toward what it points at, over and over.
#pragma once

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"
#include "level/level_data.h"

namespace quarro {

class BoardController;
class Camera;

// Sits on a hand laid out in its parent's rectangle (anchored at the parent's bottom-left corner,
// its fingertip at the pivot). Its position relative to the parent slides from `startPosition` to
// `endPosition` at `speed` × 10 reference pixels a second and jumps back.
//
// With a `target` control the two positions follow that control wherever the layout puts it: the
// fingertip comes to rest just outside the target's edge, the finger pointing `pointing`, so the
// hand never covers what it points at; `hitArea`, when set, is kept over the target, so that a tap
// on the control reaches the hand. With a `boardTarget` and a `camera` the hand starts at the
// screen point of that board object and slides `reach` along `swipe` (a swipe demonstration).
class HandMove : public Component {
  public:
    Vec3 startPosition{};
    Vec3 endPosition{};
    float speed = 1;

    Handle<GameObject> target;
    Direction pointing = Direction::UP;
    Handle<GameObject> hitArea;
    Handle<GameObject> boardTarget;
    // Without a `boardTarget`, the first character of this board.
    Handle<BoardController> board;
    Handle<Camera> camera;
    // Screen direction of a swipe demonstration (y upward); need not be of unit length.
    Vec2 swipe{1, 1};
    // Length of the slide and room left between the fingertip and the target, reference pixels.
    float reach = 60;
    float gap = 6;

    void start() override;
    void update(float dt) override;

    // The point the fingertip comes to rest on, in screen pixels (y upward).
    Vec2 restingTip() const;

  private:
    // Recomputes the two positions from the target; true when they moved.
    bool followTarget();
    bool followBoard();
    Vec3 position() const;
    void setPosition(Vec3 p);
    // Screen pixels to a position relative to the parent's bottom-left corner, reference pixels.
    Vec3 toParent(Vec2 screenPoint) const;
    GameObject* boardAnchor() const;
    void keepHitAreaOnTarget();
};

// The unit vector of a direction on the screen (y upward).
Vec2 screenVector(Direction direction);

} // namespace quarro
