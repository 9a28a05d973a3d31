// The credits step by step: a half-dark backdrop, the logo, the lines one after another and a button back
// to the levels; then a full fade, Zode asleep again, and the credits fade away.
#pragma once

#include "engine/handle.h"
#include "engine/ui.h"

#include <vector>

namespace quarro {

class CreditsAnimation : public Component {
  public:
    enum State { START_WAITING = 0, BACKGROUND_HALF_FADE_IN = 1, LOGO_FADE_IN = 2, TEXT_FADE_IN = 3,
                 BUTTON_FADE_IN = 4, WAITING = 5, BACKGROUND_FULL_FADE_IN = 6, ALL_FADE_OUT = 7 };

    Handle<GameObject> gameCreditsPanel;
    Handle<Image> gameBlock, levelBlock;
    Handle<GameObject> gamePanel, levelPanel;
    State state = START_WAITING;
    Handle<CanvasGroup> background;
    Handle<UIGraphic> logo, goLevelButton;
    std::vector<Handle<CanvasGroup>> texts;
    float bgFadeInAlpha = 0.7f;
    float bgFadeInDuration = 1.0f, logoFadeInDuration = 1.0f, textFadeInDuration = 1.0f,
          buttonFadeInDuration = 1.0f, bgFullFadeInDuration = 1.0f, allFadeOutDuration = 1.0f;
    size_t textIndex = 0;
    float BG_FADEIN_ALPHA_CALC = 0, LOGO_FADEIN_ALPHA_CALC = 0, TEXT_FADEIN_ALPHA_CALC = 0,
          BUTTON_FADEIN_ALPHA_CALC = 0, BG_FULL_FADEIN_ALPHA_CALC = 0, ALL_FADEOUT_ALPHA_CALC = 1;

    void startAnimation();
    // The button back to the levels; in any state it starts the full fade.
    void clickGoToLevelButton();
    void update(float dt) override;

  private:
    void setAll(float alpha);
};

} // namespace quarro
