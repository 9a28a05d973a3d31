// The purchase panel: its buttons, the waiting, success and failure overlays, and the pause around it.
#pragma once

#include "engine/handle.h"
#include "engine/ui.h"

#include <functional>
#include <vector>

namespace quarro {

class GameMenuControls;

// On the purchase panel object: opening it pauses the game (unless the in-game menu has already done
// so) and shows `bgCloud`; closing it resumes.
class IAPView : public Component {
  public:
    // The tutorial's control of the hint button; may be absent.
    std::function<void(bool shown)> hintButtonVisiblity;
    Handle<GameObject> waitingPanel;
    Handle<GameObject> successPanel;
    Handle<GameObject> failPanel;
    std::vector<Handle<Button>> buttonList;
    Handle<Text> successTitle, successMessage, successOk, failTitle, failMessage, failOk, waitingPanelText;
    Handle<GameObject> bgCloud;
    // The in-game menu, and the game's pause and resume.
    Handle<GameMenuControls> menu;
    std::function<void()> pauseGame;
    std::function<void()> unPauseGame;

    void showWaitingPanel();
    void showFailedPanel();
    void showSuccessPanel();
    void hideFailPanel();
    void hideSuccessPanel();

    void onEnable() override;
    void onDisable() override;

  private:
    bool menuOpen() const;
    bool pausedHere_ = false;
};

} // namespace quarro
