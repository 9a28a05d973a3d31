// The look of the tutorial prompts both play scenes share: pointing hands and the prompt cards.
#pragma once

#include "engine/math.h"
#include "level/level_data.h"

#include <string>

namespace quarro {

class Button;
class GameObject;
class HandMove;
class Scene;
class Text;

// A cartoon hand under `parent` (which should fill the screen), its finger pointing `pointing`. Its
// root has no size: it stands at the fingertip, and its `HandMove` slides it there.
HandMove& buildHand(Scene& scene, GameObject& parent, const std::string& name, Direction pointing);

// A hand that points at the control `target`, resting just outside its edge. With `pressable` it is a
// button whose hit area is kept over the target, so a tap on the control presses the hand.
HandMove& buildHandOn(Scene& scene, GameObject& parent, const std::string& name, GameObject& target,
                      Direction pointing, bool pressable);

// A rounded card with one wrapped line or two of large text, placed at `anchor` of `parent`
// (`position` from there, `pivot` the card's own point that sits there).
Text& buildPromptCard(Scene& scene, GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position,
                      Vec2 size, Vec2 pivot, float fontSize = 44);

} // namespace quarro
