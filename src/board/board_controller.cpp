// Building, clearing and holding the board of the game scene and the tutorial scene.
#include "board/board_controller.h"

#include "engine/engine.h"
#include "play/player.h"
#include "rules/cube.h"

#include <string>

namespace quarro {

// Loads a level, builds its pieces and characters under the board root, and holds them still until
// the intro is over. loadLevel clears the old board, reads the level and its hints, and ends in
// buildBoard, which fills the grid before it places characters, because a character finds its
// start cell by searching the grid. The new board is left locked; unlockPlayerForIntroAnimation
// releases it. The scene kind given at construction picks the data source and decides whether the
// game-scene hooks run.
LevelController BoardController::levelController() const {
    return LevelController(engine().resources(), engine().log());
}

std::optional<LevelDO> BoardController::readLevel(int32_t levelNumber) const {
    return runsGameSceneSteps() ? levelController().LoadLevelData(levelNumber)
                                : levelController().LoadTutorialData();
}

// Hints that cannot be read give an empty list, without a log line here.
std::vector<std::string> BoardController::readHints(int32_t levelNumber) const {
    std::optional<HintsDO> hints = runsGameSceneSteps() ? levelController().LoadHintData(levelNumber)
                                                        : levelController().LoadTutorialHintData();
    return hints ? std::move(hints->hints) : std::vector<std::string>{};
}

void BoardController::loadLevel(int32_t levelNumber) {
    const bool game = runsGameSceneSteps();
    if (game) logAchieveLevelEvent(levelNumber);
    clearPlatform();
    if (game) {
        makeHintButtonPressable();
        setGameBackground(levelNumber);
        // Decided from the panel's text, before the level is read. unlockPlayerForNoIntroAnimation
        // makes the same test later, so a level that starts the animation here is not released
        // there.
        if (introductionTextBlank())
            hideIntroductionPicture();
        else
            startIntroAnimation();
    }

    std::optional<LevelDO> level = readLevel(levelNumber);
    if (!level) engine().log().write("Board: the level cannot be read, so the board stays empty");
    // A failed read carries on with a default record, so `loadedLevel` is never null and the
    // remaining steps run as usual.
    LevelDO record = level ? std::move(*level) : LevelDO{};
    setSizeFromRows(record);
    // Has to be in place before buildBoard: recognizeCubeType, createPLayer and findCubeIndex all
    // read `loadedLevel`.
    loadedLevel = std::make_shared<const LevelDO>(std::move(record));
    if (game) setLastLoadedLevel(*loadedLevel);

    loadedHint = readHints(levelNumber);
    checkHintButtonActive();
    if (game) checknewCubeButtonActive();

    buildBoard();
}

void BoardController::buildBoard() {
    const LevelDO& level = *loadedLevel;
    platformCubes = CubeGrid(level.height, level.width);
    cubeMovingList.clear();
    if (!platform) {
        // A level without rows needs no root, so only a level with something to build is logged.
        if (level.height > 0) engine().log().write("Board: the scene gave no board root; nothing is built");
        return;
    }
    platform->localPosition = {level.position.x, level.position.y, level.position.z};

    // Lives until the function returns, which is after the intro lock at the end has been set on
    // the new objects.
    BoardBuild build(scene());
    for (size_t r = 0; r < level.level.size(); ++r) {
        const auto& row = level.level[r].row;
        for (size_t c = 0; c < row.size(); ++c)
            createCube(row[c], cellPosition(static_cast<int32_t>(r), static_cast<int32_t>(c)));
    }
    // Characters come after all cells; earlier, findCubeIndex would find no start piece and they
    // would be left out.
    for (const LevelPlayerDO& player : level.players)
        createPLayer(player);
    lockPlayerForIntroAnimation();
}

// The grid and lists are emptied along with the root, so none keeps an entry for the old board.
// `cubeMovingList` is emptied in buildBoard instead.
void BoardController::clearPlatform() {
    if (platform) clearBoardRoot(*platform);
    platformCubes = CubeGrid();
    playerCubes.clear();
    deletedCubes.clear();
    moveConflict.clear();
}

// The qualified name reaches the free function, which this member's name hides.
CubeInfo BoardController::recognizeCubeType(const LevelCubeDO& levelCube) const {
    return quarro::recognizeCubeType(loadedLevel, levelCube);
}

void BoardController::createCube(const LevelCubeDO& levelCube, Vec3 position) {
    CubeInfo cubeInfo = recognizeCubeType(levelCube);
    std::optional<std::string_view> path = prefabs_.pieceTemplatePath(cubeInfo.cubeCode, boardScene_);
    if (!path || !platform) return; // "e" makes no piece
    Vec3 turn{};
    if (turnsWithRoute(cubeInfo.cubeCode)) turn.y = pieceTurnFromRoute(cubeInfo);
    // Set before `cubeInfo` is moved into makePiece; the piece gets its own copy of the record, so
    // a later change here would not reach it.
    if (cubeInfo.cubeCode == "d") cubeInfo.health = 2;
    // Only x and z of `position` count; pieces always lie at height 0.
    makePiece(engine().templates(), *path, *platform, platformCubes, {position.x, 0, position.z}, turn,
              std::move(cubeInfo), engine().log());
}

// Relies on the grid being filled already. A start piece at row 2, column 3 puts the character at
// x 3, z −2, half a unit above the piece, turned by the level's `rotationY`.
void BoardController::createPLayer(const LevelPlayerDO& levelPlayer) {
    if (!platform) return;
    std::optional<std::string_view> path = prefabs_.characterTemplatePath(levelPlayer.type, boardScene_);
    std::optional<CellIndex> start = findCubeIndex(levelPlayer.startId);
    if (!path || !start) {
        // When both the code and the start piece are unknown, the line names only the code.
        engine().log().write("Board: character " + std::to_string(levelPlayer.id) + " is left out: " +
                             (!path ? "unknown character code " + quotedForLog(levelPlayer.type)
                                    : "no piece has id " + std::to_string(levelPlayer.startId)));
        return;
    }
    BoardBuild build(scene());
    GameObject* character =
        placeOnBoard(engine().templates(), *path, *platform, cellPosition(start->row, start->column, 0.5f),
                     {0, loadedLevel->rotationY, 0}, engine().log());
    if (!character) return;
    if (auto* behaviour = character->getComponent<PlayerBase>()) {
        behaviour->pInfo.code = levelPlayer.type;
        behaviour->pInfo.type = levelPlayer.type;
        behaviour->pInfo.playerId = levelPlayer.id;
        // Here `x` is the row and `y` the column, the reverse of board positions, where x grows
        // with the column.
        behaviour->pInfo.x = start->row;
        behaviour->pInfo.y = start->column;
    }
    // Hidden characters are listed too, so getPlayerCount includes them.
    playerCubes.emplace_back(character);
    character->setShown(levelPlayer.visible);
}

// Searches row by row and returns the first match, so of two pieces sharing an id the one in the
// upper row, or further left in the same row, wins.
std::optional<CellIndex> BoardController::findCubeIndex(int32_t cubeId) const {
    for (int32_t r = 0; r < loadedLevel->height; ++r)
        for (int32_t c = 0; c < loadedLevel->width; ++c) {
            // After clearPlatform the grid is empty while `loadedLevel` still has its old size, so
            // the search stops here instead of reading outside the grid.
            if (!platformCubes.contains(r, c)) return std::nullopt;
            GameObject* piece = platformCubes.at(r, c).get();
            const CubeBase* behaviour = piece ? piece->getComponent<CubeBase>() : nullptr;
            if (behaviour && behaviour->cubeInfo.cubeId == cubeId) return CellIndex{r, c};
        }
    return std::nullopt;
}

// Without the qualifier this would call itself without end.
const LevelCubeEventDO* BoardController::findCubeEvent(const CubeInfo& cubeInfo, EventType type) {
    return quarro::findCubeEvent(cubeInfo, type);
}

// Reaches the pieces through the grid, so one that is no longer in a cell keeps the flag it had.
void BoardController::setIntroHold(bool waiting) {
    for (const auto& character : playerCubes)
        if (character)
            if (auto* behaviour = character->getComponent<PlayerBase>())
                behaviour->introAnimationWaiting = waiting;
    for (int32_t r = 0; r < platformCubes.height(); ++r)
        for (int32_t c = 0; c < platformCubes.width(); ++c)
            if (GameObject* piece = platformCubes.at(r, c).get())
                if (auto* behaviour = piece->getComponent<CubeBase>())
                    behaviour->introAnimationWaiting = waiting;
}

void BoardController::lockPlayerForIntroAnimation() {
    setIntroHold(true);
}

// The level-one prompt starts while the board is still held, and the video panel opens only once
// the hold is off.
void BoardController::unlockPlayerForIntroAnimation() {
    if (runsGameSceneSteps()) startFirstTutorialOnLevelOne();
    setIntroHold(false);
    if (runsGameSceneSteps()) openNewCubePanelWhenShown();
}

// With an introduction text this does nothing, and the board stays held until
// unlockPlayerForIntroAnimation is called.
void BoardController::unlockPlayerForNoIntroAnimation() {
    if (introductionTextBlank()) unlockPlayerForIntroAnimation();
}

} // namespace quarro
