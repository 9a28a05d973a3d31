// What the end of a level, won or lost, asks of the scene around the board.
#pragma once

namespace quarro {

// The end of a level is played by the board (`BoardRules::nextLevel`, `gameOver` and
// `gameOverPlayerFalled`, in rules/level_end.cpp), the same for the game scene, the tutorial and the
// simulator; each of them implements this to give the ending its scene:
//
// - won: `levelWon()`, then every character is marked finished;
// - lost on the board (a finish reached with pieces left): `levelLost()`, `showGameOverText()`, every
//   character marked finished, every piece still in the grid crumbling away;
// - lost by a fall, once the fallen character has sunk past its restart height: `levelLost()`,
//   `showGameOverText()`, every character marked finished, `goGameToLevel(0)`.
//
// A loss acts on its first report only: the board counts the level as over (`isGameOver`) until the
// host starts it again.
class LevelEndScene {
  public:
    // The level is won: the scene's caption, progress and the way on to the next level.
    virtual void levelWon() = 0;
    // The level is lost, before anything of the loss shows: the simulator records its outcome here.
    virtual void levelLost() = 0;
    // "Game Over" over the board, with the reason under it. A character that starts to fall asks for
    // it at once, before the level is lost; it is shown once.
    virtual void showGameOverText() = 0;
    // Back to the level selection after `delay` seconds; nothing where there is no level selection.
    virtual void goGameToLevel(float delay) = 0;

  protected:
    ~LevelEndScene() = default;
};

} // namespace quarro
