// The hint button's panels, the one-coin charge and the ghost characters that walk the suggested moves.
#pragma once

#include "engine/handle.h"
#include "engine/math.h"
#include "play/game_scene_services.h"
#include "play/hint_payment.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quarro {

class BoardRules;
class Button;
struct PlayerMove;
class Text;

// The six labels of the hint panels; the game scene fills them from the language file.
class HintPanelController : public Component {
  public:
    Handle<Text> title, question, yes, no, noHint, ok;
};

// Sits in the game scene next to its controller. A hint is bought with one coin: every free character
// gets a translucent ghost walking one cell in each direction that a remaining solution takes next,
// and the piece it walks onto flashes until the next move that counts.
class GameHints : public HintDisplay {
  public:
    // ---- Scene wiring ----
    Handle<BoardRules> board;
    // The coins the scene shows and the charge for a hint: the game scene's shared account, or the
    // tutorial's own coins.
    std::shared_ptr<HintPayment> payment;
    // The board's pause and resume around the panels.
    std::function<void()> pauseGame;
    std::function<void()> unPauseGame;
    Handle<Button> hintButton;
    Handle<GameObject> buyHintQuestionPanel;
    Handle<GameObject> noHintPanel;
    // The coin shop; without one, a press with no coins only does nothing.
    Handle<GameObject> iapPanel;
    Handle<GameObject> gsConnectionTestPanel;
    // The coins of `user` are the scene's own (the tutorial's): no backend is asked or charged.
    bool ownAccount = false;

    // The hint button.
    void useHint() override;
    // The yes button of the question panel: one coin, then the hint. The hint is shown once the backend
    // has accepted the spend; a refused or failed spend shows none.
    void giveHint();
    // A spend was sent and its answer has not come yet.
    bool awaitingSpend() const { return awaitingSpend_; }
    // The hint the tutorial hand demonstrates; it costs nothing.
    void giveHintTutorial() override;
    void hideHintPanel();
    void hideNoHintPanel();
    void makeHintButtonPressable() override;
    void unflushHintBox() override;
    const std::vector<std::string>& getHints() const;
    bool playersWalking() const;
    // One ghost of a "k" or "m" character at board-local `playerPosition`, walking `dir`; none for
    // another type or when its template is missing.
    GameObject* createHintPlayerObject(const std::string& playerType, Vec3 playerPosition, Vec3 dir);

  private:
    void showHint();
    // The ghost of one character for one offered letter, and the flash of the piece it walks onto.
    void showGhost(char letter, GameObject& character);
    void pause();
    void unPause();
    void spendAnswered(HintPayment::Spend answer);

    bool awaitingSpend_ = false;
};

// A move a character reports: the hint on show goes, the hint button takes presses again, and the
// paths narrow to those that agree with it. Only character 1's moves count, or another's while
// character 1 is locked.
void followMoveInHints(BoardRules& board, const PlayerMove& pm, HintDisplay* display, Button* hintButton);

} // namespace quarro
