// The day/night cycle's frame step: time, colours, the state of the day with its sounds, weather, sun and moon.
#include "presentation/day_night_cycle.h"

#include "engine/engine.h"
#include "presentation/game_scene_cues.h"
#include "store/player_controller.h"
#include "store/settings_store.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quarro {

namespace {

bool active(const Handle<GameObject>& o) { return o && o->shown(); }
void setActive(const Handle<GameObject>& o, bool on) {
    if (o && o->shown() != on) o->setShown(on);
}

void setLocalPosition(GameObject& o, Vec3 p) {
    // Interface objects sit by their rectangle; the depth is kept on the transform.
    if (auto* rect = o.getComponent<RectTransform>()) {
        rect->anchoredPosition = {p.x, p.y};
        o.localPosition.z = p.z;
    } else {
        o.localPosition = p;
    }
}

Vec3 lerpClamped(Vec3 a, Vec3 b, float p) {
    const float f = std::clamp(p, 0.0f, 1.0f);
    return a + (b - a) * f;
}

// A button paints its own target graphic's tint (hover, press, disabled); the cycle leaves those alone.
bool ownedByButton(const UIGraphic& g) {
    const Button* b = g.object().getComponent<Button>();
    return b && b->targetGraphic.get() == &g;
}

// The nearest colour the screen can show. A day lasts minutes, so most frames move the gradients by a
// fraction of a step: rounded, those frames leave every tinted graphic as it was, and the frame cache
// keeps the whole landscape instead of redrawing it.
Color screenStep(Color c) {
    auto step = [](float v) { return std::round(std::clamp(v, 0.0f, 1.0f) * 255) / 255; };
    return {step(c.r), step(c.g), step(c.b), step(c.a)};
}

void tint(GameObject* o, Color c) {
    if (!o) return;
    c = screenStep(c);
    if (auto* g = o->getComponent<UIGraphic>(); g && !ownedByButton(*g)) g->tint = c;
    if (auto* r = o->getComponent<MeshRenderer>()) r->material->color = c;
}

void tintChild(GameObject* o, const char* name, Color c) {
    if (o) tint(o->child(name), c);
}

// Every graphic below `o` that no button paints.
void tintTree(GameObject& o, Color c) {
    tint(&o, c);
    for (GameObject* child : o.children())
        tintTree(*child, c);
}

} // namespace

std::optional<DayNightState> DayNightCycle::stateOf(float t) {
    if ((t >= 0 && t < 0.1f) || (t < 1 && static_cast<double>(t) >= 0.9)) return DayNightState::DAY;
    if (t >= 0.25f && t < 0.35f) return DayNightState::TRANSITION;
    if (t >= 0.35f && t < 0.65f) return DayNightState::NIGHT;
    return std::nullopt;
}

void DayNightCycle::takeAmbience() {
    if (!gameScript) gameScript = scene().findImplementation<GameSceneCues>();
    if (!gameScript) return;
    const auto& list = gameScript->ambience();
    auto entry = [&](size_t i) { return i < list.size() ? list[i] : Handle<AudioSource>{}; };
    levelBird = entry(1);
    levelOwl = entry(10);
    gameBird = entry(6);
    gameOwl = entry(11);
}

void DayNightCycle::start() {
    takeAmbience();
    levelButtonList.clear();
    if (levelButtons)
        for (GameObject* child : levelButtons->children())
            if (GameObject* visual = child->child("P_ButtonLevel")) levelButtonList.emplace_back(visual);
    joystickButtonList.clear();
    if (joyStick)
        for (GameObject* child : joyStick->children())
            joystickButtonList.emplace_back(child);
    lightningCount = 0;
    numLightning = 10;
    if (settingsStore) readStored();
    moonYinitial = {2296, -588, -4};
    moonYend = {2296, 400, -4};
    sunYinitial = {2398, 400, -4};
    sunYend = {2398, -588, -4};
    foreGroundObjects = scene().findAllWithTag("ForeGroundObjects");
    foreGroundTrees = scene().findAllWithTag("ForeGroundTrees");
    backGroundObjects = scene().findAllWithTag("BackGroundObjects");
    backGroundStars = scene().findAllWithTag("BackGroundStars");

    if (std::optional<DayNightState> s = stateOf(timeOfDay)) {
        currentState = *s;
        if (*s == DayNightState::DAY) setMoonPhase();
        if (*s == DayNightState::NIGHT && dayCount % 3 == 2) ChangeWeather();
        stateChanged();
    }
    // The scene opens in the colours and the sky of the stored time, whether or not the day goes on.
    applyColours();
    moveSunAndMoon(timeOfDay);
    started_ = true;
}

void DayNightCycle::readStored() {
    PlayerController pc(*settingsStore);
    const float t = pc.getTimeOfDay();
    // A value from a damaged or hand-edited store is reported and read as the start of a day; the store
    // keeps it until the cycle writes its own.
    if (std::isfinite(t) && t >= 0 && t <= 1) {
        timeOfDay = t;
    } else {
        engine().log().write("DayNightCycle: stored \"" + std::string(PlayerController::TIME_OF_DAY_KEY) +
                             "\" = " + std::to_string(t) + " is not a time of day (0 to 1); the day starts at 0");
        timeOfDay = 0;
    }
    const int32_t days = pc.getDayCount();
    if (days >= 0 && days <= 30) {
        dayCount = days;
    } else {
        engine().log().write("DayNightCycle: stored \"" + std::string(PlayerController::DAY_COUNT_KEY) +
                             "\" = " + std::to_string(days) + " is not a day of the cycle (0 to 30); day 0 it is");
        dayCount = 0;
    }
}

bool DayNightCycle::storedLastLevelAtLeast3() const {
    if (!settingsStore) return false;
    // Asked every frame: the store is read again only after it has changed.
    if (!lastLevelKnown_ || lastLevelChanges_ != settingsStore->changes()) {
        lastLevelAtLeast3_ = PlayerController(*settingsStore).getLastLevel() >= 3;
        lastLevelChanges_ = settingsStore->changes();
        lastLevelKnown_ = true;
    }
    return lastLevelAtLeast3_;
}

void DayNightCycle::update(float dt) {
    if (!storedLastLevelAtLeast3()) return;
    timeOfDay += dt * speed;
    if (timeOfDay > 1) {
        timeOfDay = 0;
        dayCount = dayCount < 30 ? dayCount + 1 : 0;
        lightningCount = 0;
    }
    applyColours();
    const float t = timeOfDay;
    if (std::optional<DayNightState> s = stateOf(t)) {
        if (currentState != *s) {
            currentState = *s;
            stateChanged();
        }
        switch (*s) {
        case DayNightState::DAY:
            setMoonPhase();
            if (active(rain)) {
                setActive(rain, false);
                setActive(rainbow, true);
            }
            break;
        case DayNightState::TRANSITION:
            if (active(rainbow)) setActive(rainbow, false);
            break;
        case DayNightState::NIGHT:
            if (dayCount % 3 == 2) ChangeWeather();
            break;
        }
    }
    // The flashes belong to the night's first frames, and only a weather step of the night puts them out:
    // a start in the night's last few frames would leave the lightning on into the morning.
    if (stateOf(t) != DayNightState::NIGHT && active(lightning)) setActive(lightning, false);
    moveSunAndMoon(t);
}

void DayNightCycle::moveSunAndMoon(float t) {
    if (t >= 0 && t < 0.5f) {
        const float p = rotationCurve.sample(t);
        if (moon) setLocalPosition(*moon, lerpClamped(moonYinitial, moonYend, p));
        if (sun) setLocalPosition(*sun, lerpClamped(sunYinitial, sunYend, p));
    } else if (t >= 0.5f && t < 1) {
        const float p = rotationCurveBack.sample(t);
        if (moon) setLocalPosition(*moon, lerpClamped(moonYend, moonYinitial, p));
        if (sun) setLocalPosition(*sun, lerpClamped(sunYend, sunYinitial, p));
    }
}

void DayNightCycle::setMoonPhase() {
    if (!moon) return;
    const int32_t r = dayCount % 3;
    const SpriteHandle& phase = moonSprites[r == 1 ? 0 : r == 2 ? 1 : 2];
    if (auto* image = moon->getComponent<Image>()) image->sprite = phase;
}

void DayNightCycle::ChangeWeather() {
    if (lightningCount > numLightning) setActive(lightning, false);
    if (lightningCount <= numLightning) {
        // A calm presentation keeps the count, and so the storm's course, but not the flashes.
        setActive(lightning, !reducedMotion);
        ++lightningCount;
    }
    if (!active(rain)) setActive(rain, true);
}

void DayNightCycle::stateChanged() {
    auto stop = [](const Handle<AudioSource>& s) {
        if (s && s->isPlaying()) s->stop();
    };
    auto play = [](const Handle<AudioSource>& s) {
        if (s) s->play();
    };
    switch (currentState) {
    case DayNightState::DAY:
        stop(levelOwl);
        stop(gameOwl);
        play(levelBird);
        play(gameBird);
        break;
    case DayNightState::TRANSITION:
        stop(levelOwl);
        stop(gameOwl);
        stop(levelBird);
        stop(gameBird);
        break;
    case DayNightState::NIGHT:
        stop(levelBird);
        stop(gameBird);
        play(levelOwl);
        play(gameOwl);
        break;
    }
}

void DayNightCycle::applyColours() {
    const float t = timeOfDay;
    const Color sky = singleColorSky.evaluate(t);
    tint(backGround.get(), sky);
    for (GameObject* o : backGroundObjects)
        tint(o, sky);
    const Color stars = bgObjectColorsGradient.evaluate(t);
    for (GameObject* o : backGroundStars)
        tint(o, stars);
    const Color objects = objectColorsGradient.evaluate(t);
    for (GameObject* o : foreGroundObjects)
        tint(o, objects);
    const Color trees = treeColorsGradient.evaluate(t);
    for (GameObject* o : foreGroundTrees)
        tint(o, trees);

    const Color buttons = buttonsColorsGradient.evaluate(t);
    for (const Handle<GameObject>& visual : levelButtonList) {
        if (!visual) continue;
        for (const char* part : {"kongxinquan_00001", "_0018_vessa", "Yarim_Elips", "LevelNumber"})
            tintChild(visual.get(), part, buttons);
        if (GameObject* lock = visual->child("closedParticle")) tintTree(*lock, buttons);
    }
    for (const Handle<GameObject>& entry : joystickButtonList) {
        if (!entry) continue;
        // The joystick's arrows are the labels of its buttons.
        if (GameObject* label = entry->child("Label")) tint(label, buttons);
        else tint(entry.get(), buttons);
    }
    if (menu) tintTree(*menu, buttons);
    if (hintButton) tintTree(*hintButton, buttons);
    if (tutorialButton) tintTree(*tutorialButton, buttons);
    tint(levelNumberText.get(), buttons);
    for (const Handle<GameObject>& o : tutorialTextList)
        tint(o.get(), buttons);
    for (const Handle<GameObject>& o : tutorialHandList)
        tint(o.get(), buttons);
}

void DayNightCycle::save() const {
    if (!settingsStore || !started_) return;
    PlayerController pc(*settingsStore);
    pc.setTimeOfDay(timeOfDay);
    pc.setDayCount(dayCount);
}

void DayNightCycle::onDisable() { save(); }
void DayNightCycle::onDestroy() { save(); }

} // namespace quarro
