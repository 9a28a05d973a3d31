// The tutorial scene's intro panel: a title and a button; the panel fades away and lets the script run.
#include "tutorial/tutorial_intro.h"

#include "engine/scene.h"
#include "tutorial/tutorial_action_listener.h"

#include <algorithm>

namespace quarro {

// Fills in the panel's two texts and, once startHideAnimation has set the flag, lowers the opacity
// of the panel's pieces on each update until the listed ones reach zero, then unpauses the
// tutorial script and hides the panel's object.
void TutorialIntro::setTexts(const TutorialIntroLang& texts) {
    if (tutorialIntroTitle) tutorialIntroTitle->text = texts.title;
    if (tutorialIntroOk) tutorialIntroOk->text = texts.ok;
}

void TutorialIntro::update(float dt) {
    if (hideAnimation) hideIntro(dt);
}

void TutorialIntro::startHideAnimation() {
    hideAnimation = true;
    hideAnimatinStarted = true;
}

void TutorialIntro::hideIntro(float dt) {
    // Two units of alpha per second take an opaque piece to zero in about half a second: at dt 0.1
    // it loses 0.2 a frame.
    const float step = 2 * dt;
    if (background) background->alpha = std::max(0.0f, background->alpha - step);
    bool anyLeft = false;
    for (const auto& group : canvasList)
        if (group) {
            group->alpha = std::max(0.0f, group->alpha - step);
            anyLeft = anyLeft || group->alpha > 0;
        }
    for (const auto& picture : spriteList)
        if (picture) {
            picture->color.a = std::max(0.0f, picture->color.a - step);
            anyLeft = anyLeft || picture->color.a > 0;
        }
    if (anyLeft) return;
    hideAnimation = false;
    if (auto* script = scene().findComponent<TutorialActionListener>()) script->unPauseTutorial();
    object().setShown(false);
}

} // namespace quarro
