// The reveal of one level button: its delay from the level number, the wipe values, the lock effect.
#include "presentation/level_button_fade.h"

#include "engine/render.h"
#include "engine/scene.h"
#include "presentation/game_scene_cues.h"
#include "store/player_controller.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quarro {

namespace {

// Reveals one level button after a delay that grows with its level number. awake() hides the
// visual and works out the delay, and update() counts totalTime until the visual may show, then
// runs the wipe and the alpha fade side by side. isActivated selects the open or locked look and
// whether the button can be pressed. restart() rewinds the clocks so that the same reveal plays
// again.
void setShown(GameObject* o, bool on) {
    if (o) o->setShown(on);
}

// The "_Wipe" property of the graphic's material, made on first use.
void wipe(GameObject* o, float value) {
    if (!o) return;
    auto* g = o->getComponent<UIGraphic>();
    if (!g) return;
    // A material already present is changed in place, so graphics that share one also share the
    // wipe value.
    if (!g->material) g->material = std::make_shared<Material>();
    g->material->setFloat("_Wipe", value);
}

} // namespace

// Reads the digits at the end of the object's name: "Level12" gives 12. A name without them, or
// with a number too large for int32_t, gives 0, because from_chars leaves n untouched on failure.
int32_t LevelButtonFade::levelNumber() const {
    const std::string& name = object().name();
    size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
        --digits;
    int32_t n = 0;
    std::from_chars(name.data() + digits, name.data() + name.size(), n);
    return n;
}

Button* LevelButtonFade::button() const { return object().getComponent<Button>(); }

void LevelButtonFade::activateLevelButton() {
    if (!buttonVisual) return;
    setShown(buttonVisual->child("_0018_vessa"), true);
    setShown(buttonVisual->child("closedParticle"), false);
}

void LevelButtonFade::deactivateLevelButton() {
    if (!buttonVisual) return;
    setShown(buttonVisual->child("_0018_vessa"), false);
    setShown(buttonVisual->child("closedParticle"), true);
}

void LevelButtonFade::checkButtonStatus() {
    if (isActivated)
        activateLevelButton();
    else
        deactivateLevelButton();
}

void LevelButtonFade::setWipe(float value) {
    if (!buttonVisual) return;
    for (const char* part : {"kongxinquan_00001", "_0018_vessa", "Yarim_Elips"})
        wipe(buttonVisual->child(part), value);
}

// Sets the finished look at once; update() puts the wipe back to closedValue when it is to be
// animated.
void LevelButtonFade::showMeshObjects() {
    checkButtonStatus();
    setWipe(openedValue);
    if (buttonVisual) setShown(buttonVisual->child("LevelNumber"), true);
}

void LevelButtonFade::hideMeshObjects() {
    checkButtonStatus();
    setWipe(closedValue);
    if (buttonVisual) setShown(buttonVisual->child("LevelNumber"), false);
}

void LevelButtonFade::awake() {
    GameObject* visual = object().child("P_ButtonLevel");
    if (!visual) visual = object().child("P_ButtonLevel_W");
    buttonVisual = visual;
    if (visual) {
        buttonAnimator = visual->getComponent<Animator>();
        visual->setShown(false);
        hideMeshObjects();
        if (GameObject* number = visual->child("LevelNumber"))
            if (auto* text = number->getComponent<Text>()) text->text = std::to_string(levelNumber());
    }
    currentColor = {1, 1, 1, 0};
    if (tutorialEnabled && tutorialImage) tutorialImage->color = currentColor;
    delay = delayEnabled ? delayMultiplier * static_cast<float>(levelNumber() - 1) : 0;
    if (Button* b = button()) b->interactable = false;
    if (!gameScript) gameScript = scene().findImplementation<GameSceneCues>();
}

void LevelButtonFade::restart() {
    totalTime = 0;
    // A negative value means that no wipe is running.
    wipeTime_ = -1;
    currentColor.a = 0;
    if (buttonVisual) {
        buttonVisual->setShown(false);
        hideMeshObjects();
    }
    if (Button* b = button()) b->interactable = false;
}

void LevelButtonFade::update(float dt) {
    if (tutorialEnabled && tutorialImage)
        tutorialImage->setEnabled(settingsStore && PlayerController(*settingsStore).getLastLevel() <= 0);
    // The hidden visual is what makes this block run once per reveal; restart() hides it and so
    // arms it again. The comparison is strict, so a delay of 0 is due on the second update, when
    // totalTime has passed 0.
    if (delay < totalTime && buttonVisual && !buttonVisual->shown()) {
        // A locked level has no press handler, and keeps the controller's locked look.
        if (Button* b = button()) b->interactable = isActivated;
        buttonVisual->setShown(true);
        showMeshObjects();
        if (wipeDuration > 0) {
            // showMeshObjects() has just opened the wipe, so it is closed again before the
            // animation starts. With no duration it stays open and the division by wipeDuration
            // below is never reached.
            setWipe(closedValue);
            wipeTime_ = 0;
        }
        if (buttonAnimator) buttonAnimator->setTrigger("drawLevelButton");
        if (gameScript) gameScript->showMainMenuButton(levelNumber());
    }
    if (delay < totalTime && currentColor.a < 1) {
        currentColor.a = std::min(1.0f, currentColor.a + dt / animationDuration);
        if (tutorialEnabled && tutorialImage) {
            Color c = currentColor;
            c.a = currentColor.a + dt / animationDuration;
            tutorialImage->color = c;
        }
    }
    // Completes the fade in this update, then turns the flag back on, so a later restart() fades
    // normally.
    if (!animationEnabled) {
        currentColor.a = 1;
        if (tutorialEnabled && tutorialImage) tutorialImage->color.a = 1;
        if (Button* b = button()) b->interactable = isActivated;
        animationEnabled = true;
    }
    if (wipeTime_ >= 0) {
        wipeTime_ += dt;
        // Halfway through wipeDuration f is 0.5 and the wipe lies midway between the two values,
        // whichever is larger. The cap at 1 makes the last step land on openedValue.
        const float f = std::min(1.0f, wipeTime_ / wipeDuration);
        setWipe(closedValue + (openedValue - closedValue) * f);
        if (f >= 1) wipeTime_ = -1;
    }
    // The button's own face follows the fade.
    if (auto* face = object().getComponent<CanvasGroup>()) face->alpha = currentColor.a;
    // Added last, so the checks above use the time before this frame.
    totalTime += dt;
}

} // namespace quarro
