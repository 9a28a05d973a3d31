// What is done to the whole board at once: freezing it, hiding it, the finish effects and the dump.
#include "play/player.h"
#include "rules/board_rules.h"
#include "rules/cube.h"

#include <string>

namespace quarro {

// Applies one action to the whole board in a single call: freezing or releasing it, hiding it,
// playing the finish effects or writing the grid to the log. Freezing and hiding go through the
// characters first and then the grid, so a piece that has left the grid is not reached. Pieces are
// only given a flag here, and `CubeBase::update` acts on it frame by frame. A frozen piece stops
// in the middle of a fade or journey and goes on from there when released.
void BoardRules::setBoardPaused(bool pause) {
    for (const auto& character : playerCubes) {
        if (!character) continue;
        if (auto* player = character->getComponent<PlayerBase>()) {
            player->paused = pause;
            if (pause)
                player->pauseAnimation();
            else
                player->unPauseAnimation();
            player->resetMousePositions();
        }
    }
    for (int32_t r = 0; r < platformCubes.height(); ++r)
        for (int32_t c = 0; c < platformCubes.width(); ++c)
            if (CubeBase* cube = getCubeFromPositionIndex(r, c)) cube->paused = pause;
}

void BoardRules::hideAllObjects() {
    for (const auto& character : playerCubes)
        if (character)
            if (auto* player = character->getComponent<PlayerBase>()) player->hidePlayer(2);
    // This only starts the fades. A paused piece skips its update, so it does not fade until the
    // board is released.
    for (int32_t r = 0; r < platformCubes.height(); ++r)
        for (int32_t c = 0; c < platformCubes.width(); ++c)
            if (CubeBase* cube = getCubeFromPositionIndex(r, c)) cube->hideCude();
}

void BoardRules::playFinishParticle() {
    for (CubeBase* cube : getFinishCubes())
        if (cube->finishParticle) cube->finishParticle->play();
}

void BoardRules::printCurrentLevel() {
    const std::string stars(41, '*');
    engine().log().write(stars);
    for (int32_t r = 0; r < platformCubes.height(); ++r) {
        std::string line;
        for (int32_t c = 0; c < platformCubes.width(); ++c) {
            std::string cell = "n";
            if (CubeBase* cube = getCubeFromPositionIndex(r, c))
                cell = cube->cubeInfo.cubeCode + "-" + std::to_string(cube->cubeInfo.cubeId);
            const size_t first = cell.find_first_not_of(" \t");
            const size_t last = cell.find_last_not_of(" \t");
            cell = first == std::string::npos ? std::string() : cell.substr(first, last - first + 1);
            // Pads each cell to nine characters so the columns line up: "f-12" gets five spaces. A
            // longer entry still gets one, which keeps it apart from the next cell.
            cell.append(cell.size() < 9 ? 9 - cell.size() : 1, ' ');
            line += cell;
        }
        engine().log().write(line);
    }
    engine().log().write(stars);
}

} // namespace quarro
