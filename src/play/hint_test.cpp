// The hint replay: one solution path played back through the joystick operations of every character.
#include "play/hint_test.h"

#include "engine/engine.h"
#include "level/level_data.h"
#include "play/joystick.h"
#include "play/player.h"
#include "rules/board_rules.h"

#include <optional>

namespace quarro {

namespace {

// Turns a chosen hint string into a queue of moves and presses them one at a time from a repeating
// scheduler call. onEnable() must run first, since it fills the list that startHint() checks
// selectedHint against; startHint() then fills dirList and test() empties it from the front. The
// call is scheduled and cancelled under this one name, by test() when the queue has run out or by
// onDisable().
constexpr const char* kTestCall = "test";

std::string trimmed(const std::string& text) {
    constexpr const char* space = " \t\n\r\f\v";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

} // namespace

void HintTest::onEnable() {
    if (!gameScript) gameScript = scene().findComponent<BoardRules>();
    // A copy, so narrowing the board's loadedHint as moves are played leaves these paths whole.
    hintlist = gameScript ? gameScript->loadedHint : std::vector<std::string>{};
    totalhint = static_cast<int32_t>(hintlist.size());
}

void HintTest::onDisable() {
    setReplaying(false);
    totalhint = 0;
    selectedHint = 0;
    engine().scheduler().cancel(*this, kTestCall);
}

bool HintTest::startHint() {
    if (selectedHint < 0 || selectedHint >= totalhint) {
        engine().log().write("HintTest: there is no hint path " + std::to_string(selectedHint) +
                             " among the " + std::to_string(totalhint) + " of the level");
        return false;
    }
    invoked = true;
    selectedHintString = hintlist[static_cast<size_t>(selectedHint)];
    engine().log().write("Selected Hint: " + selectedHintString);
    dirList = toDirectionList(selectedHintString);
    setReplaying(true);
    engine().scheduler().invokeRepeating(*this, kTestCall, kMoveInterval, kMoveInterval, [this] { test(); });
    return true;
}

std::vector<std::string> HintTest::toDirectionList(std::string str) {
    std::vector<std::string> moves;
    while (!str.empty()) {
        switch (str.front()) {
        case 'L':
            moves.emplace_back(directionName(Direction::LEFT));
            break;
        case 'R':
            moves.emplace_back(directionName(Direction::RIGHT));
            break;
        case 'U':
            moves.emplace_back(directionName(Direction::UP));
            break;
        case 'D':
            moves.emplace_back(directionName(Direction::DOWN));
            break;
        default:
            break;
        }
        // Trimming drops blanks between letters; other characters fall to the default case and are
        // skipped, so "L xU" gives LEFT and UP.
        str = trimmed(str.substr(1));
    }
    return moves;
}

void HintTest::setReplaying(bool replaying) {
    if (gameScript) gameScript->hintReplayPlaying = replaying;
}

bool HintTest::playersIsBusy() const {
    if (!gameScript) return false;
    for (const auto& character : gameScript->getPlayers())
        if (character)
            if (auto* player = character->getComponent<PlayerBase>();
                player && (player->isPlayerWalking() || !player->moveQueue.empty() || player->paused))
                return true;
    return false;
}

void HintTest::test() {
    if (dirList.empty()) {
        // The last step has ended since its beat: the prompts are the board's again.
        setReplaying(false);
        engine().scheduler().cancel(*this, kTestCall);
        return;
    }
    if (playersIsBusy()) return;
    const std::string move = trimmed(dirList.front());
    dirList.erase(dirList.begin());
    const std::optional<Direction> d = directionFromName(move);
    if (!d || !gameScript) return;
    // A press may rebuild or clear the board; the list is copied so that the loop never walks a changed one.
    const std::vector<Handle<GameObject>> characters = gameScript->getPlayers();
    for (const auto& character : characters)
        if (character)
            if (auto* player = character->getComponent<PlayerBase>())
                joystickPress(*player, player->mirror ? oppositeDirection(*d) : *d);
}

} // namespace quarro
