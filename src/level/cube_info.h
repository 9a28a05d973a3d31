// Piece and character codes of level files, and CubeInfo, the description every piece on the board keeps.
#pragma once

#include "level/level_data.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarro {

// The cell code of an empty cell: no piece is made there.
inline constexpr std::string_view emptyCellCode = "e";

// Every valid cell code, "e" included.
inline constexpr std::array<std::string_view, 19> pieceCodes{
    "e", "o", "f", "d", "b", "bc", "l", "n", "t", "td", "rm", "tm", "ra", "rb", "mt", "i", "s", "mr", "me"};

inline constexpr std::string_view zodeCode = "k";
inline constexpr std::string_view vessaCode = "m";

bool isPieceCode(std::string_view code);
bool isCharacterCode(std::string_view code);

using CubeEvents = std::vector<LevelCubeEventDO>;

struct CubeInfo {
    int32_t cubeId = 0;
    std::string cubeCode;
    bool visible = false;
    // The cell's own event list inside the loaded level record, never a copy; holding it keeps
    // that record alive, so a piece that outlives a rebuilt board still reads valid events.
    std::shared_ptr<const CubeEvents> events = noCubeEvents();
    int32_t health = 1; // the board builder raises it to 2 for "d"

    static std::shared_ptr<const CubeEvents> noCubeEvents();
};

// A new CubeInfo for `levelCube`, which must be a cell of `level`; its events are that cell's list.
CubeInfo recognizeCubeType(const std::shared_ptr<const LevelDO>& level, const LevelCubeDO& levelCube);

} // namespace quarro
