// The level preview's board: every piece of one level at its cell, without characters or rules.
#pragma once

#include "board/cube_grid.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "level/cube_info.h"
#include "level/level_controller.h"
#include "level/level_data.h"
#include "level/prefab_objects.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarro {

class LevelCreate : public Component {
  public:
    // Board root, set with the scene.
    Handle<GameObject> platform;
    CubeGrid platformCubes;
    // The preview makes no characters, so this stays empty.
    std::vector<Handle<GameObject>> playerCubes;
    PrefabObjects prefabs;
    // The level shown; an empty record when it could not be read.
    std::shared_ptr<const LevelDO> loadedLevel = std::make_shared<const LevelDO>();
    int32_t selectedLevelNumber = 1;
    // When set, this level file is shown instead of level `selectedLevelNumber`.
    std::string levelFile;

    void start() override;

    void loadLevel(int32_t levelNumber);
    // Any level file, read and checked like a shipped level.
    void loadLevelFile(const std::string& file);
    void clearPlatform();
    void createCube(const LevelCubeDO& levelCube, Vec3 position);
    CubeInfo recognizeCubeType(const LevelCubeDO& levelCube) const;

  private:
    LevelController levelController() const;
    void show(std::optional<LevelDO> level);
};

} // namespace quarro
