// Building the level preview's board.
#include "board/level_create.h"

#include "board/board_building.h"
#include "engine/engine.h"
#include "level/level_file.h"
#include "rules/cube.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

namespace quarro {

namespace {

// The kinds the preview draws as a plain piece, its own plain code "p" among them.
constexpr std::array<std::string_view, 12> plainLookCodes{"o", "f", "d",  "b",  "bc", "l",
                                                          "n", "t", "td", "rm", "tm", previewPlainCode};

bool drawnPlain(std::string_view code) {
    return std::find(plainLookCodes.begin(), plainLookCodes.end(), code) != plainLookCodes.end();
}

// The file exactly as named, under the size limit of the resource store.
std::optional<std::string> readFileText(const std::string& file, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = "not found";
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > Resources::maxTextBytes) {
        error = ec ? "unreadable" : "file too large";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "unreadable";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

LevelController LevelCreate::levelController() const {
    return LevelController(engine().resources(), engine().log());
}

void LevelCreate::start() {
    if (levelFile.empty())
        loadLevel(selectedLevelNumber);
    else
        loadLevelFile(levelFile);
}

void LevelCreate::loadLevel(int32_t levelNumber) {
    clearPlatform();
    show(levelController().LoadLevelData(levelNumber, LevelCodes::Preview));
}

void LevelCreate::loadLevelFile(const std::string& file) {
    clearPlatform();
    std::string error;
    std::optional<LevelDO> level;
    if (auto text = readFileText(file, error)) level = readLevelText(*text, error, LevelCodes::Preview);
    if (!level) engine().log().write("Cannot load " + file + ": " + error);
    show(std::move(level));
}

void LevelCreate::show(std::optional<LevelDO> level) {
    LevelDO record = level ? std::move(*level) : LevelDO{};
    setSizeFromRows(record);
    loadedLevel = std::make_shared<const LevelDO>(std::move(record));
    platformCubes = CubeGrid(loadedLevel->height, loadedLevel->width);
    engine().log().write(std::to_string(loadedLevel->width) + "--" + std::to_string(loadedLevel->height));
    if (!platform) return;
    BoardBuild build(scene());
    for (size_t r = 0; r < loadedLevel->level.size(); ++r) {
        const auto& row = loadedLevel->level[r].row;
        for (size_t c = 0; c < row.size(); ++c)
            createCube(row[c], cellPosition(static_cast<int32_t>(r), static_cast<int32_t>(c)));
    }
}

void LevelCreate::clearPlatform() {
    if (platform) clearBoardRoot(*platform);
    platformCubes = CubeGrid();
    playerCubes = {};
}

CubeInfo LevelCreate::recognizeCubeType(const LevelCubeDO& levelCube) const {
    return quarro::recognizeCubeType(loadedLevel, levelCube);
}

void LevelCreate::createCube(const LevelCubeDO& levelCube, Vec3 position) {
    CubeInfo cubeInfo = recognizeCubeType(levelCube);
    std::optional<std::string_view> path;
    Vec3 turn{};
    if (drawnPlain(cubeInfo.cubeCode)) {
        path = prefabs.getOriginalObject();
        if (cubeInfo.cubeCode == "d") cubeInfo.health = 2;
        if (cubeInfo.cubeCode == previewPlainCode) cubeInfo.cubeCode = "o";
    } else {
        // Ice, slide, mirror, mirror end, move trigger and the repeat pieces have no plain look
        // in the preview, so they show their own template, ice and slide turned as on the board.
        path = prefabs.pieceTemplatePath(cubeInfo.cubeCode);
        if (turnsWithRoute(cubeInfo.cubeCode)) turn.y = pieceTurnFromRoute(cubeInfo);
    }
    if (!path || !platform) return; // "e" makes no piece
    GameObject* piece = makePiece(engine().templates(), *path, *platform, platformCubes,
                                  {position.x, 0, position.z}, turn, std::move(cubeInfo), engine().log());
    // The preview has no rules: its pieces are told so instead of each looking through the scene.
    if (CubeBase* behaviour = piece ? piece->getComponent<CubeBase>() : nullptr) behaviour->useRules(nullptr);
}

} // namespace quarro
