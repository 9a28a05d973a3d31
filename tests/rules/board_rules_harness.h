// Test harness of the board-rules tests: a board controller whose scene side records what it is asked, over a
// level copied from the rules fixtures.
#pragma once

#include "content/templates.h"
#include "engine/engine.h"
#include "store/settings_store.h"
#include "play/player.h"
#include "rules/board_rules.h"
#include "rules/cube.h"

#include "../support/recording_rules.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace quarro::test {


// An engine over a scratch resource folder holding one level, a scene with the recording
// controller on "Main Camera" and the board root "Platform". The first fall has been seen, so the
// characters' first-fall demonstration stays out of the way of the rules under test.
class RulesWorld {
  public:
    explicit RulesWorld(BoardScene boardScene = BoardScene::Game)
        : folder_(scratchFolder()), engine(Resources(folder_)),
          store(SettingsStore::memoryPath, engine.log()) {
        store.setInt("player.first.falled", 1);
        registerTemplates(engine.templates());
        engine.scenes().add("t", [this, boardScene](Scene& s) {
            rules = &s.createObject("Main Camera").addComponent<RecordingRules>(boardScene);
            rules->platform = &s.createObject("Platform");
            rules->settingsStore = &store;
        });
        engine.scenes().loadNow("t");
    }
    ~RulesWorld() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    RulesWorld(const RulesWorld&) = delete;
    RulesWorld& operator=(const RulesWorld&) = delete;

    // Builds the board of tests/fixtures/rules/<name>.json and runs one frame so that every piece and
    // character has started; the board stays held by its intro, as the game leaves it before play.
    void load(const std::string& name) {
        const std::filesystem::path source =
            std::filesystem::path(QUARRO_FIXTURES_DIR) / "rules" / (name + ".json");
        std::filesystem::create_directories(folder_ / "Levels");
        // Level 1 for the game scene, the tutorial's own level for the tutorial scene.
        for (const char* file : {"1.json", "tutorial.json"})
            std::filesystem::copy_file(source, folder_ / "Levels" / file,
                                       std::filesystem::copy_options::overwrite_existing);
        rules->loadLevel(1);
        ASSERT_GT(rules->platformCubes.height(), 0) << "fixture " << name << " did not load";
        engine.step(1.0f / 60.0f);
        rules->calls.clear();
    }

    CubeBase* cube(int32_t row, int32_t column) const { return rules->getCubeFromPositionIndex(row, column); }
    GameObject* piece(int32_t row, int32_t column) const {
        return rules->platformCubes.at(row, column).get();
    }
    PlayerBase* player(size_t index) const {
        return rules->playerCubes.at(index)->getComponent<PlayerBase>();
    }
    // Puts character `index` at rest on (row, column), as after a step that started from (fromRow,
    // fromColumn).
    void standOn(size_t index, int32_t row, int32_t column, int32_t fromRow, int32_t fromColumn) const {
        PlayerBase& p = *player(index);
        p.object().localPosition = cellPosition(row, column, 0.5f);
        p.pInfo.x = row;
        p.pInfo.y = column;
        p.pInfo.beforeX = fromRow;
        p.pInfo.beforeY = fromColumn;
    }
    // The road of one arrival, as a character's step ends: the blow behind it, then the resolution.
    void arrive(size_t index, int32_t row, int32_t column, int32_t fromRow, int32_t fromColumn) const {
        standOn(index, row, column, fromRow, fromColumn);
        rules->breakCube(player(index)->pInfo);
        rules->checkGameStatus(player(index)->pInfo);
    }

  private:
    static std::filesystem::path scratchFolder() {
        static std::atomic<int> serial{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "quarro-rules-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        if (info) name += std::string("-") + info->name();
        return std::filesystem::temp_directory_path() / name;
    }

    std::filesystem::path folder_;

  public:
    Engine engine;
    SettingsStore store;
    RecordingRules* rules = nullptr;
};

} // namespace quarro::test
