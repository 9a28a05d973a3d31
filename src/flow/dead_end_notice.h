// The dead-end notice of the game scene: after each step of a level in play the board is handed to a
// dead-end watch, and when no press sequence can win from it any more a small note with a restart
// button shows over the game panel.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "rules/dead_end.h"
#include "rules/solver.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quarro {

class GameScript;
class HintTest;
class SettingsStore;

// Sits beside the game scene's controller. The search runs on the watch's worker; this component only
// hands over a captured board once the board has come to rest after a change, and looks for the
// answer once a frame, so no frame ever waits for the search.
//
// The note shows at most once per attempt (a start or restart of the level), only while the level is
// in play, and only when the search went to its end and found no win: a search that met its limit,
// an answer to an older board and an answer that comes after the level was won or lost say nothing.
// A step that ends the level (a fall, a finish with pieces left) is never asked about: the game-over
// panel tells the player, and a question still open is dropped. The hint replay asks nothing either.
// A later answer that the board can be won again (the step was taken back) takes the note away.
// A level too large to decide within the search's bytes is logged once and not watched again while
// it is played: its next boards would be as large, and the search would only keep a core busy.
class DeadEndNotice : public Component {
  public:
    // ---- Scene wiring ----
    Handle<GameScript> script;
    Handle<GameObject> note;
    SettingsStore* settingsStore = nullptr;
    // The game's object templates, for the watch's own board.
    Simulation::TemplateSetup templates;
    // The search of each question; the watch stops it early for a newer question.
    SolverOptions searchOptions = deadEndSearchOptions();
    // Runs on each watch made, before its first question (tests hold its search back with it).
    std::function<void(DeadEndWatch&)> watchMade;

    void start() override;
    void update(float dt) override;
    void onDestroy() override;

    // The settings switch was pressed: read it again, and end the watch when it is now off.
    void settingChanged();
    // The note's restart button: the level starts again as the menu's restart starts it.
    void restartPressed();

    bool noteShown() const;
    // Whether a watch runs for the level being played.
    bool watching() const { return watch_ != nullptr; }
    // A question is out and not answered yet.
    bool waitingForAnswer() const { return question_.has_value(); }
    // Every change of the board in this attempt has been asked about and answered.
    bool upToDate() const;
    DeadEndWatch* watch() const { return watch_.get(); }

  private:
    void beginAttempt();
    bool hintReplayRunning() const;
    void showNote(bool shown);
    void endWatch();

    Handle<HintTest> hintReplay_;
    std::unique_ptr<DeadEndWatch> watch_;
    int32_t watchedLevel_ = 0;
    // The level found too large to decide, watched no more; 0 for none.
    int32_t tooLargeLevel_ = 0;
    std::optional<uint64_t> attempt_;
    std::optional<bool> on_;
    uint64_t askedChange_ = 0;
    std::optional<uint64_t> question_;
    bool shownThisAttempt_ = false;
};

} // namespace quarro
