// The board controller both play scenes share: the board built from a level, its grid and lists, and the
// intro hold.
#pragma once

#include "board/board_building.h"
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

// A transfer destination that has broken: transports still find it here.
struct DeletedCube {
    int32_t i = 0; // row
    int32_t j = 0; // column
    int32_t cubeId = 0;
    std::string cubeCode;
    bool operator==(const DeletedCube&) const = default;
};

// The game scene's controller and the tutorial scene's controller derive from this. They differ
// in one place, the `BoardScene` given at construction:
//   - Game: `loadLevel(n)` reads level n and its hints and runs the game-scene steps below;
//     pieces and characters come from the game templates.
//   - Tutorial: `loadLevel()` reads the tutorial's own level and hints, runs none of the
//     game-scene steps except the coin count on the hint button, and "o", "f" and Vessa come from
//     the tutorial templates. Releasing the board only clears the hold.
// The board code reaches pieces and characters through `CubeBase` and `PlayerBase`, so the game
// and the tutorial behaviours are handled alike.
class BoardController : public Component {
  public:
    explicit BoardController(BoardScene scene = BoardScene::Game) : boardScene_(scene) {}

    // Board root, set with the scene; pieces and characters are built under it.
    Handle<GameObject> platform;
    // The piece in each cell; an empty entry for an "e" cell and for a piece that broke or moved away.
    CubeGrid platformCubes;
    // The level's characters, in the order of the level's "players".
    std::vector<Handle<GameObject>> playerCubes;
    std::vector<DeletedCube> deletedCubes;
    // Pieces pushed out of their cell by a travelling piece, waiting for their own travel to end.
    std::vector<Handle<GameObject>> moveConflict;
    // Hint ghosts on display.
    std::vector<Handle<GameObject>> playerHints;
    // First-fall ghosts in flight; only the game scene uses them.
    std::vector<Handle<GameObject>> playersFalling;
    // Ids of the pieces now travelling.
    std::vector<int32_t> cubeMovingList;
    // The record the board was built from, width and height set from its rows. The pieces'
    // event lists point into it, so it is never changed once built.
    std::shared_ptr<const LevelDO> loadedLevel = std::make_shared<const LevelDO>();
    // The level's hint texts, narrowed as the player moves.
    std::vector<std::string> loadedHint;
    // A broken piece that has faded out is hidden and kept under the board root instead of being
    // destroyed, so that a saved `BoardState` can bring it back (undo, trying moves out).
    bool keepsVanishedPieces = false;

    BoardScene boardScene() const { return boardScene_; }

    // Rebuilds the board: level `levelNumber` in the game scene; the tutorial scene reads its own
    // level and does not use the number. A level that cannot be read leaves the board empty.
    void loadLevel(int32_t levelNumber);
    // The tutorial scene's call.
    void loadLevel() { loadLevel(0); }
    void clearPlatform();
    // One cell at board-local `position`; nothing is made for "e".
    void createCube(const LevelCubeDO& levelCube, Vec3 position);
    // One character on its start piece; not made when no piece has its "startId".
    void createPLayer(const LevelPlayerDO& levelPlayer);
    CubeInfo recognizeCubeType(const LevelCubeDO& levelCube) const;
    // [row, column] of the piece with this id still in the grid, hidden ones included.
    std::optional<CellIndex> findCubeIndex(int32_t cubeId) const;
    // The piece's first event of kind `type`, by its exact name; none when it has none.
    static const LevelCubeEventDO* findCubeEvent(const CubeInfo& cubeInfo, EventType type);

    // Holds every character and piece still until the intro ends.
    void lockPlayerForIntroAnimation();
    // The end of the intro: releases the board (game scene: with the level-1 prompt and the
    // intro video around it).
    void unlockPlayerForIntroAnimation();
    // The end of a panel transition: releases the board unless an intro animation will.
    void unlockPlayerForNoIntroAnimation();

    const LevelDO& getLoadedLevel() const { return *loadedLevel; }
    const std::vector<Handle<GameObject>>& getPlayers() const { return playerCubes; }
    int32_t getPlayerCount() const { return static_cast<int32_t>(playerCubes.size()); }

  protected:
    // The steps of building and releasing a board that belong to the game scene's interface.
    // The game scene's controller provides them; a board controller on its own has no panels,
    // so here they do nothing. The tutorial scene's board runs only `checkHintButtonActive`.

    // Sends the level-reached app event for `levelNumber`.
    virtual void logAchieveLevelEvent(int32_t /*levelNumber*/) {}
    virtual void makeHintButtonPressable() {}
    virtual void setGameBackground(int32_t /*levelNumber*/) {}
    // Whether the introduction text on the game panel is empty after trimming white space.
    virtual bool introductionTextBlank() const { return true; }
    // Makes the introduction picture fully transparent (a level without an introduction).
    virtual void hideIntroductionPicture() {}
    virtual void startIntroAnimation() {}
    // Hands the panel transitions the level just read as the last loaded level.
    virtual void setLastLoadedLevel(const LevelDO& /*level*/) {}
    // Shows the coin count on the hint button.
    virtual void checkHintButtonActive() {}
    // Shows the intro-video button panel exactly when the loaded level has "introVideo".
    virtual void checknewCubeButtonActive() {}
    // On the release: when the selected level is 1, starts the first in-game tutorial prompt.
    virtual void startFirstTutorialOnLevelOne() {}
    // After the release: when the intro-video button panel is shown, opens the video panel.
    virtual void openNewCubePanelWhenShown() {}

  private:
    bool runsGameSceneSteps() const { return boardScene_ == BoardScene::Game; }
    LevelController levelController() const;
    std::optional<LevelDO> readLevel(int32_t levelNumber) const;
    std::vector<std::string> readHints(int32_t levelNumber) const;
    void buildBoard();
    void setIntroHold(bool waiting);

    BoardScene boardScene_;
    PrefabObjects prefabs_;
};

} // namespace quarro
