// The quit question of the game scene: the texts the scene's controller fills from the language file.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "level/level_data.h"

namespace quarro {

class QuitGameController : public Component {
  public:
    Handle<Text> title, question, yes, no;

    // The language file keeps the quit texts in a record shaped like the hint panel's.
    void setTexts(const ShowHintPanelLang& texts);
};

} // namespace quarro
