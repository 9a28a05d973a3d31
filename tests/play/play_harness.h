// Test harness for characters and pieces: a fixture level under a board controller that records the scene's part.
#pragma once

#include "content/templates.h"
#include "engine/engine.h"
#include "store/player_controller.h"
#include "store/settings_store.h"
#include "play/player.h"
#include "rules/board_rules.h"
#include "rules/cube.h"
#include "rules/tutorial_prompts.h"

#include "../support/recording_rules.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace quarro::playtest {

constexpr float kDt = 1.0f / 60.0f;

// The prompt layer of the first levels, recording the calls it gets.
class RecordingPrompts : public TutorialPrompts {
  public:
    std::vector<std::string> calls;
    std::map<Direction, bool> pointerHands;
    bool secondLevelShown = false;

    int count(const std::string& name) const { return static_cast<int>(std::count(calls.begin(), calls.end(), name)); }

    void closeFirstFallText() override { calls.push_back("closeFirstFallText"); }
    void openFirstFallText() override { calls.push_back("openFirstFallText"); }
    void openFirstTutorialHandNext() override { calls.push_back("openFirstTutorialHandNext"); }
    void closeAllFirstTutorialHands() override { calls.push_back("closeAllFirstTutorialHands"); }
    void openPlayerFreeText() override { calls.push_back("openPlayerFreeText"); }
    void closePlayerFreeText() override { calls.push_back("closePlayerFreeText"); }
    void closeCrossOverAllCubeText() override { calls.push_back("closeCrossOverAllCubeText"); }
    void enablePossibleJoystickPointers() override { calls.push_back("enablePossibleJoystickPointers"); }
    void disableAllJoystickPointers() override { calls.push_back("disableAllJoystickPointers"); }
    void closetapJoyStickText() override { calls.push_back("closetapJoyStickText"); }
    void disableUseHintTutorial() override { calls.push_back("disableUseHintTutorial"); }
    void goAfterVessa() override { calls.push_back("goAfterVessa"); }
    bool anyJoystickHandActive() const override {
        return std::any_of(pointerHands.begin(), pointerHands.end(), [](const auto& h) { return h.second; });
    }
    bool joyStickPointerHandShown(Direction direction) const override {
        auto it = pointerHands.find(direction);
        return it != pointerHands.end() && it->second;
    }
    bool secondTutorialLevelShown() const override { return secondLevelShown; }
};

using test::RecordingRules;

// A fresh resource folder holding one fixture level as level 1, with no hints.
inline std::filesystem::path levelFolder(const std::string& fixture) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("quarro-play-") + info->test_suite_name() + "-" + info->name() + "-" +
                       std::to_string(std::random_device{}());
    for (char& c : name)
        if (c == '/') c = '_';
    const std::filesystem::path root = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(root / "Levels");
    std::filesystem::create_directories(root / "Hints");
    // Under both names: the game scene reads level 1, the tutorial scene its own level.
    for (const char* level : {"1", "tutorial"}) {
        std::filesystem::copy_file(std::filesystem::path(QUARRO_FIXTURES_DIR) / "rules" / (fixture + ".json"),
                                   root / "Levels" / (std::string(level) + ".json"));
        std::ofstream(root / "Hints" / (std::string(level) + ".json")) << "{ \"hints\": [] }";
    }
    return root;
}

// The tutorial scene's controller, recording alike.
class TutorialRecordingRules : public RecordingRules {
  public:
    TutorialRecordingRules() : RecordingRules(BoardScene::Tutorial) {}
};

// One fixture level built under a `RecordingRules` (a `Controller`) and released from its intro hold,
// with an in-memory settings store.
template <class Controller = RecordingRules> class PlayWorld {
  public:
    explicit PlayWorld(const std::string& fixture)
        : folder_(levelFolder(fixture)), engine(Resources(folder_)),
          store(std::make_unique<SettingsStore>(SettingsStore::memoryPath, engine.log())) {
        registerTemplates(engine.templates());
        engine.scenes().add("t", [this](Scene& s) {
            GameObject& camera = s.createObject("Main Camera");
            rules = &camera.addComponent<Controller>();
            rules->platform = &s.createObject("Platform");
            rules->settingsStore = store.get();
        });
        engine.scenes().loadNow("t");
        rules->loadLevel(1);
        rules->unlockPlayerForIntroAnimation();
        step();
    }
    ~PlayWorld() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    Scene& scene() { return *engine.activeScene(); }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine.step(kDt);
    }
    // Steps until `done` holds, at most `limit` frames; the number of frames stepped.
    template <class Done> int stepUntil(Done done, int limit = 2000) {
        int n = 0;
        while (!done() && n < limit) {
            step();
            ++n;
        }
        return n;
    }

    // The first-fall demonstration has been shown: stepping off the board is a fall.
    void markFirstFallSeen() { PlayerController(*store).playerFirstFall(); }

    PlayerBase& player(size_t i) { return *rules->playerCubes.at(i)->template getComponent<PlayerBase>(); }
    Player& gamePlayer(size_t i) { return dynamic_cast<Player&>(player(i)); }
    GameObject* pieceObject(int32_t row, int32_t column) { return rules->platformCubes.at(row, column).get(); }
    CubeBase& piece(int32_t row, int32_t column) { return *pieceObject(row, column)->template getComponent<CubeBase>(); }

  private:
    std::filesystem::path folder_;

  public:
    Engine engine;
    std::unique_ptr<SettingsStore> store;
    Controller* rules = nullptr;
};

} // namespace quarro::playtest
