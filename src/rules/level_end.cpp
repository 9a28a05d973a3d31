// The end of a level, won or lost: the one sequence of the game scene, the tutorial and the simulator.
#include "rules/board_rules.h"

namespace quarro {

void BoardRules::nextLevel() {
    levelWon();
    setAllPlayersFinish();
}

void BoardRules::gameOver() {
    if (isGameOver) return;
    levelLost();
    showGameOverText();
    setAllPlayersFinish();
    killPlayer();
    isGameOver = true;
}

void BoardRules::gameOverPlayerFalled() {
    if (isGameOver) return;
    levelLost();
    showGameOverText();
    setAllPlayersFinish();
    goGameToLevel(0);
    isGameOver = true;
}

} // namespace quarro
