// Keys and game-controller buttons on the interface: back, confirm, the menu, focus moves, and in the
// game panel restart and undo.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui.h"

#include <functional>
#include <vector>

namespace quarro {

class GameScript;

// The scene gives it its layers, topmost first: a panel with the button that takes it back and the
// button that confirms it. Each frame the first layer whose panel is shown answers the keys:
//   - Escape or the pad's B presses its back button;
//   - Return or the pad's A presses the focused button under the panel, else its confirm button;
//   - Tab moves the focus to the next control under the panel; on a layer that does not take moves,
//     the arrow keys and the d-pad move it too (right and down forward, left and up back);
//   - the pad's Start presses the menu button of the layer (the menu's own close button when the menu
//     is the layer).
// On a layer that takes moves (the game panel) the arrows belong to the characters, and R restarts
// and Backspace, Z or the pad's X undo through the scene's controller.
class KeyboardControls : public Component {
  public:
    struct Layer {
        Handle<GameObject> panel;
        Handle<Button> back;
        Handle<Button> confirm;
        Handle<Button> start;
        // Asked when the layer has no fixed confirm button (the newest level of the selection).
        std::function<Button*()> confirmNow;
        // The characters read the arrows and the d-pad here; R and undo keys work.
        bool takesMoves = false;
    };
    std::vector<Layer> layers;
    // For restart and undo; none in scenes without levels.
    Handle<GameScript> game;

    void update(float dt) override;

    // The layer answering now; none when no panel of a layer is shown.
    const Layer* activeLayer() const;
    Button* focused() const { return focused_.get(); }

  private:
    // Shown controls under `panel` that take input, in tree order.
    std::vector<Button*> controlsUnder(GameObject& panel) const;
    void moveFocus(const Layer& layer, int step);
    void setFocus(Button* button);
    // The focused button when it still belongs to the layer and takes input.
    Button* focusIn(const Layer& layer) const;

    Handle<Button> focused_;
    const GameObject* focusPanel_ = nullptr;
};

} // namespace quarro
