// Piece codes and the making of CubeInfo from a level cell.
#include "level/cube_info.h"

#include <algorithm>

namespace quarro {

bool isPieceCode(std::string_view code) {
    return std::find(pieceCodes.begin(), pieceCodes.end(), code) != pieceCodes.end();
}

bool isCharacterCode(std::string_view code) {
    return code == zodeCode || code == vessaCode;
}

std::shared_ptr<const CubeEvents> CubeInfo::noCubeEvents() {
    static const auto none = std::make_shared<const CubeEvents>();
    return none;
}

CubeInfo recognizeCubeType(const std::shared_ptr<const LevelDO>& level, const LevelCubeDO& levelCube) {
    CubeInfo info;
    info.cubeId = levelCube.id;
    info.cubeCode = levelCube.type;
    info.visible = levelCube.visible;
    // Without an owning record nothing would keep the list alive, so the piece gets its own.
    info.events = level ? std::shared_ptr<const CubeEvents>(level, &levelCube.events)
                        : std::make_shared<const CubeEvents>(levelCube.events);
    return info;
}

} // namespace quarro
