// The game scene's presentation: the level selection's sky and scenery under the day/night cycle, the
// level buttons' faces, the intro-video overlay and the credits.
#pragma once

#include "engine/math.h"

#include <cstdint>

namespace quarro {

class DayNightCycle;
class GameObject;
class GameScript;
class PanelTransition;
class Scene;
class SettingsStore;

struct PresentationSetup {
    SettingsStore* settings = nullptr;
    // The player asked for calm presentation: no decorative motion, shorter fades.
    bool reducedMotion = false;
    DayNightCycle* cycle = nullptr;
};

// The cycle on an object of its own, so it runs whichever panel is shown; its gradients and curves.
DayNightCycle& buildDayNightCycle(Scene& scene, GameScript& script, SettingsStore* settings, bool reducedMotion);
// Stars, sun and moon and the rainbow, behind everything else of the panel.
void buildSky(Scene& scene, GameObject& panel, const PresentationSetup& setup);
// The panel's hills (already built) tagged for the cycle, with trees on the near ones.
void buildHillScenery(Scene& scene, GameObject& panel, const PresentationSetup& setup);
// Zode asleep on the near hill: a tap wakes him, frame by frame, and he shows the credits.
void buildSleepingZode(Scene& scene, GameObject& panel, const PresentationSetup& setup);
// Rain and lightning, over the scenery and the buttons.
void buildWeather(Scene& scene, GameObject& panel, const PresentationSetup& setup);
// Ring, figure, half-ellipse, number and lock effect of one level button, and its reveal.
void buildLevelButtonFace(Scene& scene, GameObject& button, Color colour, const PresentationSetup& setup);
// The overlay that plays a level's intro clip.
void buildIntroVideoOverlay(Scene& scene, GameObject& canvas, GameScript& script, const PresentationSetup& setup);
// The rising credits after the last level.
void buildCredits(Scene& scene, GameObject& canvas, GameScript& script, PanelTransition& transition);
// The credits step by step, opened by the level selection's about button.
void buildCreditsSteps(Scene& scene, GameObject& canvas, GameScript& script, PanelTransition& transition);
// The cloud backdrop's behaviour on the menu's cloud: the joystick out of sight while it shows.
void wireMenuCloud(GameObject& canvas, GameScript& script, SettingsStore* settings);

} // namespace quarro
