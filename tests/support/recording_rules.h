// A board controller for tests whose scene side records what it is asked instead of acting it out.
#pragma once

#include "rules/board_rules.h"
#include "rules/tutorial_prompts.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quarro::test {

// Every call into the scene around the board, in order, by operation name; moves and a few arguments kept.
class RecordingRules : public BoardRules {
  public:
    explicit RecordingRules(BoardScene boardScene = BoardScene::Game) : BoardRules(boardScene) {}

    int32_t selectedLevel = 5;
    TutorialPrompts* prompts = nullptr;
    std::vector<std::string> calls;
    std::vector<PlayerMove> moves;
    std::vector<float> goGameToLevelDelays;
    std::vector<Vec3> firstFallDirections;

    int count(const std::string& name) const { return static_cast<int>(std::count(calls.begin(), calls.end(), name)); }

    // The board's reports of the level's end are recorded; with this set they are played as well.
    bool playsLevelEnd = false;

    void nextLevel() override {
        calls.push_back("nextLevel");
        if (playsLevelEnd) BoardRules::nextLevel();
    }
    void gameOver() override {
        calls.push_back("gameOver");
        if (playsLevelEnd) BoardRules::gameOver();
    }
    void gameOverPlayerFalled() override {
        calls.push_back("gameOverPlayerFalled");
        if (playsLevelEnd) BoardRules::gameOverPlayerFalled();
    }
    void levelWon() override { calls.push_back("levelWon"); }
    void levelLost() override { calls.push_back("levelLost"); }
    void showGameOverText() override { calls.push_back("showGameOverText"); }
    void goGameToLevel(float delay) override {
        calls.push_back("goGameToLevel");
        goGameToLevelDelays.push_back(delay);
    }
    void playerMoved(const PlayerMove& pm) override { moves.push_back(pm); }
    void enableRecodPanel() override { calls.push_back("enableRecodPanel"); }
    void disableRecordPanel() override { calls.push_back("disableRecordPanel"); }
    int32_t getSelectedLevel() const override { return selectedLevel; }
    void playOlumYukariSound() override { calls.push_back("playOlumYukariSound"); }
    TutorialPrompts* getTutorialController() override { return prompts; }
    void createFirstFallPlayerObject(Vec3 /*playerPosition*/, Vec3 dir) override {
        calls.push_back("createFirstFallPlayerObject");
        firstFallDirections.push_back(dir);
    }
    void startOpenJoystickTutorial() override { calls.push_back("startOpenJoystickTutorial"); }
    void startUseHintTutorial() override { calls.push_back("startUseHintTutorial"); }
};

} // namespace quarro::test
