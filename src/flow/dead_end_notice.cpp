// The dead-end notice: the questions to the watch after each step, the note and its restart button.
#include "flow/dead_end_notice.h"

#include "board/board_state.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "flow/game_script.h"
#include "store/player_controller.h"
#include "play/hint_test.h"
#include "play/player.h"

#include <string>

namespace quarro {

namespace {

bool characterFalling(const GameScript& game) {
    for (const auto& character : game.playerCubes)
        if (const auto* p = character ? character->getComponent<PlayerBase>() : nullptr; p && p->falling) return true;
    return false;
}

// "64 MiB", or the bytes when the budget is not whole mebibytes.
std::string budgetText(uint64_t bytes) {
    constexpr uint64_t mebibyte = uint64_t{1} << 20;
    return bytes % mebibyte == 0 ? std::to_string(bytes / mebibyte) + " MiB" : std::to_string(bytes) + " bytes";
}

} // namespace

void DeadEndNotice::onDestroy() {
    endWatch();
}

void DeadEndNotice::endWatch() {
    // Closing the watch ends its search within one press of it.
    watch_.reset();
    watchedLevel_ = 0;
    question_.reset();
}

bool DeadEndNotice::upToDate() const {
    return script && !question_ && askedChange_ == script->boardChanges();
}

bool DeadEndNotice::noteShown() const {
    return note && note->shown();
}

void DeadEndNotice::showNote(bool shown) {
    if (note && note->shown() != shown) note->setShown(shown);
}

void DeadEndNotice::start() {
    // Its object is hidden until a replay starts.
    if (GameObject* replay = scene().findAny("HintTest")) hintReplay_ = replay->getComponent<HintTest>();
}

bool DeadEndNotice::hintReplayRunning() const {
    return hintReplay_ && hintReplay_->object().activeInHierarchy();
}

void DeadEndNotice::settingChanged() {
    on_.reset();
    if (script && settingsStore && !PlayerController(*settingsStore).deadEndNoticeOn(script->selectedLevel)) {
        showNote(false);
        endWatch();
    }
}

void DeadEndNotice::beginAttempt() {
    attempt_ = script->attemptNumber();
    on_.reset();
    shownThisAttempt_ = false;
    question_.reset();
    askedChange_ = script->boardChanges();
    showNote(false);
}

void DeadEndNotice::restartPressed() {
    if (!script) return;
    showNote(false);
    script->restartLevelNow();
}

void DeadEndNotice::update(float) {
    GameScript* game = script.get();
    if (!game) return;
    if (!attempt_ || *attempt_ != game->attemptNumber()) beginAttempt();
    if (!on_) {
        on_ = settingsStore && PlayerController(*settingsStore).deadEndNoticeOn(game->selectedLevel);
#ifdef __EMSCRIPTEN__
        // The page has no worker threads: a search on the frame's own thread would stall it.
        on_ = false;
#endif
    }
    if (!*on_ || game->selectedLevel <= 0 || game->selectedLevel == tooLargeLevel_) {
        showNote(false);
        endWatch();
        return;
    }
    if (game->levelDecided() || characterFalling(*game)) {
        // The level ends with this step: the game-over panel or the win says what happened.
        showNote(false);
        question_.reset();
        return;
    }
    if (!watch_ || watchedLevel_ != game->selectedLevel) {
        endWatch();
        const std::string level = "Levels/" + std::to_string(game->selectedLevel);
        watch_ = std::make_unique<DeadEndWatch>(engine().resources().describe(level), templates, searchOptions);
        watchedLevel_ = game->selectedLevel;
        if (watchMade) watchMade(*watch_);
    }

    // An answer that comes while a panel holds the board waits until the player is back at it.
    if (question_ && game->levelInPlay() && !hintReplayRunning()) {
        if (const std::optional<DeadEndWatch::Answer> answer = watch_->answer(); answer && answer->question == *question_) {
            question_.reset();
            if (answer->verdict == DeadEndVerdict::TooLarge) {
                tooLargeLevel_ = game->selectedLevel;
                engine().log().write("DeadEndNotice: level " + std::to_string(tooLargeLevel_) +
                                     " is too large to decide within " + budgetText(searchOptions.maxBytes) +
                                     "; it shows no dead-end note");
                showNote(false);
                endWatch();
                return;
            }
            if (answer->verdict == DeadEndVerdict::Winnable) showNote(false);
            if (answer->verdict == DeadEndVerdict::DeadEnd && !shownThisAttempt_) {
                shownThisAttempt_ = true;
                showNote(true);
            }
        }
    }

    // A new question once the board has come to rest after a change, while the player plays it.
    if (game->boardChanges() == askedChange_ || !game->levelInPlay() || hintReplayRunning()) return;
    if (!boardSettled(*game)) return;
    askedChange_ = game->boardChanges();
    if (game->movesIntoAttempt() == 0) {
        // The level's own start: the level checker makes sure every level can be won from there.
        question_.reset();
        showNote(false);
        return;
    }
    question_ = watch_->ask(BoardState::capture(*game));
}

} // namespace quarro
