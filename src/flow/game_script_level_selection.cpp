// The game scene's level selection: the level buttons, their locks and marks, and where the row scrolls to.
#include "flow/game_script.h"

#include "engine/engine.h"
#include "flow/level_chapters.h"
#include "presentation/level_button_fade.h"
#include "store/player_controller.h"

#include <algorithm>

namespace quarro {

int32_t GameScript::lastLevelFromStore() const {
    const int32_t stored = settingsStore ? PlayerController(*settingsStore).getLastLevel() : 0;
    // A stored level beyond the shipped ones (or below 0) would open levels that do not exist and send a
    // win into an empty board; it is read as the nearest real one and left as it is in the store.
    const int32_t usable = std::clamp(stored, 0, std::max(numberOfLevels, 0));
    if (usable != stored)
        engine().log().write("GameScript: stored \"" + std::string(PlayerController::LAST_LEVEL_KEY) +
                             "\" = " + std::to_string(stored) + " is outside the " +
                             std::to_string(numberOfLevels) + " levels; playing as if it were " +
                             std::to_string(usable));
    return usable == numberOfLevels ? usable - 1 : usable;
}

void GameScript::showLevelProgress() {
    for (size_t k = 0; k < levelButtons.size(); ++k) {
        Button* button = levelButtons[k].get();
        if (!button) continue;
        const int32_t index = static_cast<int32_t>(k);
        if (GameObject* done = button->object().child("Done")) done->setShown(index < levelsFinished);
        if (GameObject* next = button->object().child("Next"))
            next->setShown(index == lastLevel && index >= levelsFinished);
    }
}

void GameScript::createLevelNumbers() {
    // The row shows one chapter at a time: the newest open level's.
    showChapter(levelButtons, chapterOf(std::clamp(lastLevel, 0, std::max(numberOfLevels - 1, 0))));
    for (size_t k = 0; k < levelButtons.size(); ++k) {
        Button* button = levelButtons[k].get();
        if (!button) continue;
        button->removeAllListeners();
        const int32_t index = static_cast<int32_t>(k);
        const bool locked = index > lastLevel;
        button->interactable = !locked;
        if (GameObject* lock = button->object().child("Lock")) lock->setShown(locked);
        if (auto* fade = button->object().getComponent<LevelButtonFade>()) {
            fade->isActivated = !locked;
            // A button already revealed changes its look at once; the others on their reveal.
            if (fade->buttonVisual && fade->buttonVisual->shown()) fade->checkButtonStatus();
        }
        if (!locked) button->addOnClick([this, index] { selectLevel(index + 1); });
    }
    showLevelProgress();
}

void GameScript::openNewLevel(int32_t levelNumber) {
    if (levelNumber < 0 || levelNumber >= numberOfLevels) return;
    Button* button = levelButtons[static_cast<size_t>(levelNumber)].get();
    if (!button) return;
    button->interactable = true;
    button->removeAllListeners();
    if (GameObject* lock = button->object().child("Lock")) lock->setShown(false);
    if (auto* fade = button->object().getComponent<LevelButtonFade>()) {
        fade->isActivated = true;
        fade->activateLevelButton();
    }
    button->addOnClick([this, levelNumber] { selectLevel(levelNumber + 1); });
}

void GameScript::scrollToButton(int32_t buttonIndex) {
    if (!levelScrollRect || !levelButtonContainer || buttonIndex < 0 || buttonIndex >= numberOfLevels) return;
    Button* button = levelButtons[static_cast<size_t>(buttonIndex)].get();
    if (!button) return;
    if (shownChapter(levelButtons) != chapterOf(buttonIndex)) showChapter(levelButtons, chapterOf(buttonIndex));
    levelButtonContainer->layout();
    auto* buttonRect = button->object().getComponent<RectTransform>();
    if (!buttonRect) return;
    // The row is the scrolling content itself, so its own offset inside the content is 0.
    const float b = buttonRect->anchoredPosition.x;
    const float s = levelButtonContainer->spacing;
    float x = -(b + 76.58f - 3 * s);
    // The offset above was made for narrower buttons; with ours it can push the level before the
    // target (the newest playable one) out past the left edge, where it can't be pressed. Keep that
    // button wholly in view.
    if (buttonIndex > 0 && chapterOf(buttonIndex - 1) == chapterOf(buttonIndex))
        if (Button* previous = levelButtons[static_cast<size_t>(buttonIndex - 1)].get())
            if (auto* rect = previous->object().getComponent<RectTransform>())
                x = std::max(x, -(rect->anchoredPosition.x - s / 2));
    levelScrollRect->setContentPosition({keepNewestInView(x), 0});
}

float GameScript::keepNewestInView(float x) const {
    if (!levelScrollRect || lastLevel < 0 || lastLevel >= numberOfLevels) return x;
    Button* newest = levelButtons[static_cast<size_t>(lastLevel)].get();
    auto* rect = newest ? newest->object().getComponent<RectTransform>() : nullptr;
    // The newest open level in another chapter is one chapter press away, not in this row.
    if (!rect || !newest->object().shown()) return x;
    // After a replay of an early level the scroll would leave the newest open one out of sight on a
    // narrow screen; the player came back to go on, so that one must show.
    const Screen& screen = engine().screen();
    const float viewWidth = engine().ui().boxOf(levelScrollRect->object(), screen).size().x / screen.uiScale();
    const float s = levelButtonContainer ? levelButtonContainer->spacing : 0;
    const float width = rect->sizeDelta.x * newest->object().localScale.x;
    const float left = rect->anchoredPosition.x;
    // Whole, and a button's width clear of either end so that its neighbours show too; else in the middle,
    // with the view's left end in a gap so that as many buttons as fit show whole.
    if (x + left >= width + s && x + left + width <= viewWidth - width - s) return x;
    const auto fitting = static_cast<int32_t>((viewWidth + s) / (width + s));
    const int32_t first = std::max(chapterOf(lastLevel) * kLevelsPerChapter, lastLevel - std::max(0, fitting - 1) / 2);
    const auto* firstRect = levelButtons[static_cast<size_t>(first)]
                                ? levelButtons[static_cast<size_t>(first)]->object().getComponent<RectTransform>()
                                : nullptr;
    return firstRect ? -(firstRect->anchoredPosition.x - s / 2) : x;
}

void GameScript::setLevelBackgroundToLastLevel() {
    if (lastLevel + 1 >= numberOfLevels) {
        showChapter(levelButtons, chapterOf(numberOfLevels - 1));
        levelScrollRight();
    } else {
        // The button after the newest open one, unless that opens the next chapter.
        scrollToButton(chapterOf(lastLevel + 1) == chapterOf(lastLevel) ? lastLevel + 1 : lastLevel);
    }
}

void GameScript::setLevelBackgroundToPlayedLevel() {
    if (selectedLevel + 1 >= numberOfLevels) {
        showChapter(levelButtons, chapterOf(numberOfLevels - 1));
        levelScrollRight();
    } else {
        scrollToButton(selectedLevel);
    }
}

void GameScript::levelScrollRight() {
    if (!levelScrollRect) return;
    if (selectedLevel == 0 || selectedLevel > lastLevel) {
        if (levelButtonContainer) levelButtonContainer->layout();
        levelScrollRect->setHorizontalNormalizedPosition(1);
    }
}

} // namespace quarro
