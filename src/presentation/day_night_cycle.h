// The level selection's day: sky, scenery and controls tinted by the time of day, sun and moon, moon
// phases, birds and owls, a storm every third night and a rainbow the morning after.
#pragma once

#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "presentation/color_gradient.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quarro {

class GameSceneCues;
class SettingsStore;

enum class DayNightState { DAY = 0, TRANSITION = 1, NIGHT = 2 };

class DayNightCycle : public Component {
  public:
    // One time of day for every cycle of the game, in [0, 1]: 0 and 1 are the ends of one day.
    static inline float timeOfDay = 0;

    DayNightState currentState = DayNightState::DAY;
    Handle<AudioSource> levelBird, levelOwl, gameBird, gameOwl;
    // Day fractions per second.
    float speed = 1.0f / 600;
    // The sky's image.
    Handle<GameObject> backGround;
    Handle<GameObject> rainbow, moon, sun, rain, lightning;
    ColorGradient treeColorsGradient, objectColorsGradient, buttonsColorsGradient, bgObjectColorsGradient,
        singleColorSky;
    // Sun and moon, in the first and the second half of the day.
    AnimCurve rotationCurve{"", AnimProperty::PositionY, {}};
    AnimCurve rotationCurveBack{"", AnimProperty::PositionY, {}};
    std::array<SpriteHandle, 3> moonSprites{};
    Handle<GameObject> levelButtons, joyStick, menu, tutorialButton, hintButton, levelNumberText;
    std::vector<Handle<GameObject>> tutorialTextList, tutorialHandList;
    int32_t dayCount = 0;
    int32_t lightningCount = 0;
    int32_t numLightning = 10;
    Vec3 moonYinitial{}, moonYend{}, sunYinitial{}, sunYend{};
    std::vector<GameObject*> foreGroundObjects, foreGroundTrees, backGroundObjects, backGroundStars;
    std::vector<Handle<GameObject>> levelButtonList, joystickButtonList;
    // Where the time and the day counter are kept between runs; none keeps them for this run only.
    SettingsStore* settingsStore = nullptr;
    // The controller whose ambience list holds the birds and owls; found in the scene when not set.
    Handle<GameSceneCues> gameScript;
    // Calm presentation: the lightning does not flash (the rain still falls, still).
    bool reducedMotion = false;

    void start() override;
    void update(float dt) override;
    void onDisable() override;
    void onDestroy() override;

    void stateChanged();
    void ChangeWeather();
    // The colouring of every target at the current time.
    void applyColours();
    void save() const;

  private:
    void takeAmbience();
    void readStored();
    void setMoonPhase();
    // The state of `t`'s range, or nothing between the ranges.
    static std::optional<DayNightState> stateOf(float t);
    void moveSunAndMoon(float t);
    bool storedLastLevelAtLeast3() const;
    bool started_ = false;
    // The last answer of storedLastLevelAtLeast3, and the store's change count it was read at.
    mutable bool lastLevelKnown_ = false, lastLevelAtLeast3_ = false;
    mutable uint64_t lastLevelChanges_ = 0;
};

} // namespace quarro
