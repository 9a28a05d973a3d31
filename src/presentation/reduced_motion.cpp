// Every decorative animator of the scene, switched by the one setting.
#include "presentation/reduced_motion.h"

#include "engine/animation.h"
#include "engine/scene.h"
#include "presentation/button_shake.h"
#include "presentation/day_night_cycle.h"
#include "presentation/fade_in_out_animation.h"
#include "presentation/intro_video_player.h"
#include "presentation/level_button_fade.h"
#include "presentation/star_move_animation_builder.h"

namespace quarro {

void applyReducedMotion(Scene& scene, bool reduced) {
    for (auto* star : scene.findComponents<StarMoveAnimationBuilder>()) {
        star->reducedMotion = reduced;
        if (Animator* animator = star->object().getComponent<Animator>()) animator->setEnabled(!reduced);
    }
    for (auto* glimmer : scene.findComponents<FadeInOutAnimation>())
        glimmer->setEnabled(!reduced);
    // A refused press keeps its sound but not its shake; switched off, a shake puts its control back.
    for (auto* shake : scene.findComponents<ButtonShake>())
        shake->setEnabled(!reduced);
    for (auto* cycle : scene.findComponents<DayNightCycle>()) {
        cycle->reducedMotion = reduced;
        // The rain's fall is the animator of its drops.
        if (cycle->rain)
            if (GameObject* drops = cycle->rain->child("Drops"))
                if (Animator* fall = drops->getComponent<Animator>()) fall->setEnabled(!reduced);
        if (reduced && cycle->lightning) cycle->lightning->setShown(false);
    }
    for (auto* video : scene.findComponents<IntroVideoPlayer>())
        video->fadeSpeed = reduced ? 1.4f : 0.7f;
    for (auto* button : scene.findComponents<LevelButtonFade>()) {
        button->delayEnabled = !reduced;
        button->wipeDuration = reduced ? 0.0f : 0.35f;
    }
}

} // namespace quarro
