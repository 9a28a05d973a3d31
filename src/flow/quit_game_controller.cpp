// The quit question of the game scene: the texts the scene's controller fills from the language file.
#include "flow/quit_game_controller.h"

namespace quarro {

void QuitGameController::setTexts(const ShowHintPanelLang& texts) {
    if (title) title->text = texts.title;
    if (question) question->text = texts.message;
    if (yes) yes->text = texts.yes;
    if (no) no->text = texts.no;
}

} // namespace quarro
