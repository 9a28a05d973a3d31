// The tutorial scene's intro panel: a title and a button; the panel fades away and lets the script run.
#pragma once

#include "engine/handle.h"
#include "engine/ui.h"
#include "level/level_data.h"

#include <vector>

namespace quarro {

class TutorialIntro : public Component {
  public:
    Handle<Text> tutorialIntroTitle;
    Handle<Text> tutorialIntroOk;
    // The panel's backdrop; it fades with the rest but does not decide when the fade is over.
    Handle<CanvasGroup> background;
    std::vector<Handle<CanvasGroup>> canvasList;
    std::vector<Handle<Image>> spriteList;
    bool hideAnimation = false;
    bool hideAnimatinStarted = false;

    void setTexts(const TutorialIntroLang& texts);
    void update(float dt) override;
    // The panel's button.
    void startHideAnimation();
    // One frame of the fade.
    void hideIntro(float dt);
};

} // namespace quarro
