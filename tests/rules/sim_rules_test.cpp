// Whole moves played on small levels: what each piece, event, fall and finish must leave on the board.
#include "content/templates.h"
#include "engine/json_writer.h"
#include "rules/simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace quarro::test {
namespace {

// Builds the path without checking that the file exists, so the load tests can pass a name such as
// s_no_such_level and look at the error the loader gives.
std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(QUARRO_FIXTURES_DIR) / "rules" / (name + ".json");
}

// "k 0,2 finished locked": code, row and column, then the flags that are set.
std::string describe(const SimulatedPlayer& p) {
    // The flags are added in a fixed order, so an expected text must list them in that order too:
    // a character that falls while mirrored reads "k 0,0 falling mirror", and "mirror falling"
    // would not match. Row comes before column, and either may be negative, as in "k -1,0 falling"
    // after a step off the top edge.
    std::string out = p.code + " " + std::to_string(p.row) + "," + std::to_string(p.col);
    if (p.finished) out += " finished";
    if (p.locked) out += " locked";
    if (p.falling) out += " falling";
    if (p.mirror) out += " mirror";
    if (!p.shown) out += " hidden";
    return out;
}

// One text per row: "." for an empty cell, else code and id, "*" when hidden, "/h" when the health
// is not 1 (". d2/2 o3").
std::vector<std::string> describe(const SimulationResult::Grid& grid) {
    // The board becomes plain strings so that a failed comparison prints both boards in the
    // notation of the tables.
    std::vector<std::string> rows;
    for (const auto& row : grid) {
        std::string text;
        for (const auto& cell : row) {
            // The space goes before a cell and is left out for the first one, so rows carry no
            // space at either end. Each cell adds at least one character, which keeps the
            // emptiness test valid from the second cell on.
            if (!text.empty()) text += ' ';
            if (!cell) {
                text += '.';
                continue;
            }
            text += cell->code + std::to_string(cell->id);
            if (!cell->shown) text += '*';
            if (cell->health != 1) text += "/" + std::to_string(cell->health);
        }
        rows.push_back(text);
    }
    return rows;
}

// One line of the tables below. The tables fill it by position, so the order of the fields
// matters: a new field belongs at the end with a default, and a case that sets the input must also
// write out the deleted ids and the accepted count before it.
struct Case {
    const char* name;
    const char* level;
    const char* moves;
    SimulationOutcome result;
    std::vector<std::string> players;
    std::vector<std::string> grid;
    // This list is compared in every case, so leaving it out states that the result must hold no
    // deleted ids. It is the list as it stands at the end of the run, not a history:
    // s_transport_broken gives {1} after "R" but an empty list after "RR".
    std::vector<int32_t> deleted = {};
    // Requests that queued a step, when the case is about them.
    std::optional<int32_t> accepted = std::nullopt;
    // The way the moves are handed to the simulation. The same level and moves appear with
    // different inputs in the tables, and the expected board stays the same.
    MoveInput input = MoveInput::Joystick;
    // When set, a move names the way the character should walk rather than the press. On s_mirror
    // plain presses win with "RLLRR", as the two in the middle are turned round, while a walked
    // run wins with "RRRRR".
    bool walked = false;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// Case. Without it a failure would print the raw bytes of the parameter instead of the name of the
// case.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Loads a new simulation for each call, so no case sees a board changed by another. An empty
// result means that loading, parsing the moves or the run itself failed, and the reason is then
// looked for in error.
std::optional<SimulationResult> play(const Case& c, std::string& error) {
    std::unique_ptr<Simulation> simulation = Simulation::load(fixture(c.level), std::nullopt, registerTemplates, error);
    if (!simulation) return std::nullopt;
    SimulationOptions options;
    std::optional<std::vector<Direction>> moves = parseMoves(c.moves, error);
    if (!moves) return std::nullopt;
    options.moves = *moves;
    options.input = c.input;
    options.walked = c.walked;
    // An upper bound on simulated time for a run that does not come to an end by itself. An
    // undecided run on a resting board stops long before this.
    options.maxSeconds = 120;
    return simulation->run(options, error);
}

// Test names from the table's own names.
struct CaseName {
    // GoogleTest accepts letters, digits and underscores in these names and requires them to be
    // unique within one instantiation, so the name field of a Case has to follow the same rule.
    // The template takes any parameter type that has a name member.
    template <class P> std::string operator()(const ::testing::TestParamInfo<P>& param) const {
        return param.param.name;
    }
};

// Holds no state of its own. It ties the tables below to the single test body, so a check added
// there applies to every case in all of them.
class PlayedLevel : public ::testing::TestWithParam<Case> {};

TEST_P(PlayedLevel, EndsAsTheRulesSay) {
    const Case& c = GetParam();
    std::string error;
    std::optional<SimulationResult> result = play(c, error);
    // A fatal check, because the lines after it read through the optional.
    ASSERT_TRUE(result) << error;

    // The outcomes are compared by name so that a failure shows words instead of enum numbers.
    EXPECT_EQ(outcomeName(result->result), outcomeName(c.result));
    std::vector<std::string> players;
    for (const SimulatedPlayer& p : result->players)
        players.push_back(describe(p));
    // The order counts as well as the content: the tables list k before m, in the order the result
    // gives them.
    EXPECT_EQ(players, c.players);
    EXPECT_EQ(describe(result->grid), c.grid);
    EXPECT_EQ(result->deleted, c.deleted);
    // Accepted steps can outnumber the moves, since one move may be taken by two characters. On
    // s_lock_ride the first R steps both (2), and then each further move of "RRRRD" steps the one
    // that is not locked, which gives 2 + 1 + 1 + 1 + 1 = 6.
    if (c.accepted) {
        EXPECT_EQ(result->movesAccepted, *c.accepted);
    }
    // Every move of a case must have been given, even in a lost run, so a table entry cannot carry
    // moves after the one that decides the level. The second parse can be read directly because
    // play has already parsed the same text with success.
    EXPECT_EQ(result->movesGiven, static_cast<int32_t>(parseMoves(c.moves, error)->size()));
}

using O = SimulationOutcome;

// Plain walking, the kinds walked like plain pieces, gaps, edges and the finish test.
INSTANTIATE_TEST_SUITE_P(
    StepsAndFinish, PlayedLevel,
    ::testing::Values(
        Case{"plain_to_finish", "s_plain", "RR", O::Won, {"k 0,2 finished"}, {". . f3"}, {}, 2},
        Case{"one_step_breaks_the_piece_left", "s_plain", "R", O::Undecided, {"k 0,1"}, {". o2 f3"}},
        Case{"back_onto_a_broken_piece", "s_plain", "RL", O::Lost, {"k 0,0 falling"}, {". . f3"}},
        Case{"off_the_left_edge", "s_plain", "L", O::Lost, {"k 0,-1 falling"}, {". o2 f3"}},
        Case{"off_the_top_edge", "s_plain", "U", O::Lost, {"k -1,0 falling"}, {". o2 f3"}},
        Case{"into_a_gap", "s_gap", "R", O::Lost, {"k 0,1 falling"}, {". . f3"}},
        Case{"finish_while_a_piece_stands", "s_finish_early", "R", O::Lost, {"k 0,1 finished"}, {". f2 o3"}},
        Case{"plain_like_kinds", "s_plain_kinds", "RRRRRR", O::Won, {"k 0,6 finished"}, {". . . . . . f7"}},
        Case{"double_first_arrival", "s_double", "R", O::Undecided, {"k 0,1"}, {". d2/2 o3", ". f5 ."}},
        Case{"double_left_once_stays", "s_double", "RR", O::Undecided, {"k 0,2"}, {". d2 o3", ". f5 ."}},
        Case{"double_left_twice_breaks", "s_double", "RRLD", O::Won, {"k 1,1 finished"}, {". . .", ". f5 ."}},
        Case{"hidden_piece_keeps_the_level_from_being_won", "s_hidden_left", "RR", O::Lost, {"k 0,2 finished"},
             {". . f3", "bc4* . ."}},
        Case{"step_onto_a_hidden_piece", "s_hidden_left", "D", O::Lost, {"k 1,0 falling"}, {". o2 f3", "bc4* . ."}},
        Case{"standing_transfer_destination_keeps_the_level_from_being_won", "s_td_left", "R", O::Lost,
             {"k 0,1 finished"}, {". f2", "td3 ."}},
        Case{"ice_and_slide_routes_carry_on", "s_ice_slide", "R", O::Undecided, {"k 1,2"}, {". . . .", ". . o4 f5"}},
        Case{"ice_and_slide_then_finish", "s_ice_slide", "RR", O::Won, {"k 1,3 finished"}, {". . . .", ". . . f5"}}),
    CaseName());

// The events: reveal, show characters, remove, transport, trading places, ride, record and replay.
INSTANTIATE_TEST_SUITE_P(
    Events, PlayedLevel,
    ::testing::Values(
        Case{"reveal_shows_the_hidden_piece", "s_reveal", "R", O::Undecided, {"k 0,1"}, {". o2 bc3 f4"}},
        Case{"revealed_piece_is_safe", "s_reveal", "RRR", O::Won, {"k 0,3 finished"}, {". . . f4"}},
        // A hidden character reads no keys; once shown it takes the next moves.
        Case{"hidden_character_shown", "s_create_player", "R", O::Undecided, {"k 0,1", "m 1,0"},
             {". o2 f3", "o4 o5 f6"}, {}, 1, MoveInput::Keys},
        Case{"shown_character_finishes_too", "s_create_player", "RRR", O::Won,
             {"k 0,2 finished locked", "m 1,2 finished"}, {". . f3", ". . f6"}, {}, 4, MoveInput::Keys},
        Case{"remove_under_the_other_character", "s_remove", "R", O::Lost, {"k 0,2 locked", "m 0,0 falling"},
             {". . rm3 f4"}, {}, 1},
        Case{"remove_under_the_arriving_character", "s_remove_self", "R", O::Lost, {"k 0,1 falling"}, {". . f3"}},
        Case{"transport_to_a_standing_destination", "s_transport", "R", O::Undecided, {"k 1,3"},
             {". . . .", ". . . td5", ". . . f12"}},
        Case{"broken_destination_does_not_keep_the_level", "s_transport", "RD", O::Won, {"k 2,3 finished"},
             {". . . .", ". . . .", ". . . f12"}, {5}},
        Case{"destination_breaks_and_is_kept_aside", "s_transport_broken", "R", O::Undecided, {"k 0,1"},
             {". o2 t3"}, {1}},
        Case{"transport_to_a_broken_destination", "s_transport_broken", "RR", O::Lost, {"k 0,0 falling"},
             {". . ."}},
        Case{"transport_to_a_hidden_destination", "s_transport_hidden", "R", O::Lost, {"k 0,2 falling"},
             {". . td3*"}},
        Case{"two_pieces_trade_places", "s_trade", "R", O::Undecided, {"k 0,1"}, {". mt2 f3", ". d5/2 o4", ". f6 ."}},
        Case{"path_over_the_traded_pieces", "s_trade", "RDRLD", O::Won, {"k 2,1 finished"},
             {". . f3", ". . .", ". f6 ."}},
        Case{"recorded_moves_replayed", "s_record", "RRR", O::Undecided, {"k 0,5"}, {". . . . . o6 f7"}, {}, 3},
        Case{"replay_then_finish", "s_record", "RRRR", O::Won, {"k 0,6 finished"}, {". . . . . . f7"}},
        Case{"repeat_b_takes_no_blow_while_a_record_piece_stands", "s_repeat_ab", "RRL", O::Undecided, {"k 0,1"},
             {". rb2 .", ". . ra4"}},
        // Neither repeat-B piece breaks while the record piece stands: the transfers would go round for
        // ever; the circle closes where it started.
        Case{"a_circle_of_transfers_stops_where_it_closes", "s_transfer_circle", "R", O::Undecided, {"k 0,1"},
             {". rb2 rb3 ra4 f5"}},
        // Double pieces wear down on each pass: the circle goes on until the first one breaks under the
        // character's last transfer, which then finds its destination gone.
        Case{"a_circle_through_double_pieces_ends_as_they_break", "s_transfer_wearing", "R", O::Undecided,
             {"k 0,2"}, {". . d3 f4"}}),
    CaseName());

// Two characters: the lock hands control over, a locked character rides its lock piece, both finish.
INSTANTIATE_TEST_SUITE_P(
    TwoCharacters, PlayedLevel,
    ::testing::Values(
        Case{"first_on_a_lock_waits", "s_lock_ride", "R", O::Undecided, {"k 0,1 locked", "m 1,1"},
             {". l2 mt3 f4", ". o6 l7 o8", ". . . f9"}, {}, 2},
        Case{"second_on_a_lock_releases_the_first", "s_lock_ride", "RR", O::Undecided, {"k 0,1", "m 1,2 locked"},
             {". l2 mt3 f4", ". . l7 o8", ". . . f9"}, {}, 3},
        Case{"locked_character_rides_its_piece", "s_lock_ride", "RRR", O::Undecided, {"k 0,2", "m 1,3 locked"},
             {". . mt3 f4", ". . . l7", ". . . f9"}, {}, 4},
        Case{"both_finish_after_the_ride", "s_lock_ride", "RRRRD", O::Won, {"k 0,3 finished locked", "m 2,3 finished"},
             {". . . f4", ". . . .", ". . . f9"}, {}, 6},
        Case{"first_finished_waits_for_the_second", "s_two_finish", "R", O::Undecided,
             {"k 0,1 finished locked", "m 1,1"}, {". f2 .", ". o4 f5"}},
        Case{"second_finish_decides", "s_two_finish", "RR", O::Won, {"k 0,1 finished locked", "m 1,2 finished"},
             {". f2 .", ". . f5"}, {}, 3},
        Case{"finished_and_locked_release_nobody", "s_lock_stuck", "RR", O::Undecided,
             {"k 0,1 finished locked", "m 1,1 locked"}, {". f2", ". l4"}, {}, 2}),
    CaseName());

// Mirror mode, and the same moves through every input.
INSTANTIATE_TEST_SUITE_P(
    MirrorAndInputs, PlayedLevel,
    ::testing::Values(
        Case{"mirror_turns_the_presses", "s_mirror", "RLLRR", O::Won, {"k 0,5 finished"}, {". . . . . f6"}},
        Case{"mirror_holds_until_mirror_end", "s_mirror", "RL", O::Undecided, {"k 0,2 mirror"},
             {". . o3 me4 o5 f6"}},
        Case{"mirrored_press_walks_back", "s_mirror", "RR", O::Lost, {"k 0,0 falling mirror"}, {". . o3 me4 o5 f6"}},
        Case{"walked_joystick", "s_mirror", "RRRRR", O::Won, {"k 0,5 finished"}, {". . . . . f6"}, {}, 5,
             MoveInput::Joystick, true},
        Case{"walked_keys", "s_mirror", "RRRRR", O::Won, {"k 0,5 finished"}, {". . . . . f6"}, {}, 5, MoveInput::Keys,
             true},
        Case{"walked_swipe", "s_mirror", "RRRRR", O::Won, {"k 0,5 finished"}, {". . . . . f6"}, {}, 5,
             MoveInput::Swipe, true},
        Case{"keys_two_characters", "s_two_finish", "RR", O::Won, {"k 0,1 finished locked", "m 1,2 finished"},
             {". f2 .", ". . f5"}, {}, 3, MoveInput::Keys},
        Case{"swipe_two_characters", "s_two_finish", "RR", O::Won, {"k 0,1 finished locked", "m 1,2 finished"},
             {". f2 .", ". . f5"}, {}, 3, MoveInput::Swipe},
        Case{"swipe_lock_hand_over", "s_lock_ride", "RR", O::Undecided, {"k 0,1", "m 1,2 locked"},
             {". l2 mt3 f4", ". . l7 o8", ". . . f9"}, {}, 3, MoveInput::Swipe},
        Case{"swipe_trade", "s_trade", "RDRLD", O::Won, {"k 2,1 finished"}, {". . f3", ". . .", ". f6 ."}, {}, 5,
             MoveInput::Swipe}),
    CaseName());

// Plays one level three times, twice with equal settings and once with a pause between moves, and
// compares the lengths of the runs in frames.
TEST(SimulationRun, SameSeedSameRunAndMovesWaitForTheBoardToRest) {
    std::string error;
    // Each call loads its own simulation, so equal results come from the equal level, moves and
    // seed and not from state carried over.
    auto once = [&](float interval) {
        std::unique_ptr<Simulation> simulation =
            Simulation::load(fixture("s_trade"), std::nullopt, registerTemplates, error);
        EXPECT_TRUE(simulation) << error;
        SimulationOptions options;
        options.moves = *parseMoves("R D R L D", error);
        options.interval = interval;
        options.seed = 7;
        return simulation->run(options, error).value();
    };
    const SimulationResult fast = once(0);
    const SimulationResult again = once(0);
    EXPECT_EQ(fast.frames, again.frames);
    // Equal frame counts alone could hide a different course of events, so the logs must match as
    // well.
    EXPECT_EQ(fast.log, again.log);
    // Each of the four moves after the first waits a further second at rest.
    const SimulationResult slow = once(1);
    EXPECT_EQ(outcomeName(slow.result), "won");
    // Four pauses of one second at 60 frames a second make 240 extra frames. This is a lower
    // bound, so a few frames of rounding at each pause do no harm.
    EXPECT_GE(slow.frames, fast.frames + 4 * 60);
}

// A chain of transfers as long as a level file allows costs no stack: each arrival is resolved in a loop,
// not inside the one before it. The chain ends on the finish piece, every transfer piece broken behind.
TEST(SimulationRun, ALongChainOfTransfersIsResolvedWithoutDeepCalls) {
    // Id 1 is the plain starting piece, ids 2 to 30001 are the transfers and id 30002 is the
    // finish. Each transfer targets the id one above its own, so a single step right from the
    // start sets off the whole chain.
    constexpr int transfers = 30000;
    std::string row = R"({"id": 1, "type": "o", "visible": true})";
    for (int id = 2; id <= transfers + 1; ++id)
        row += R"(, {"id": )" + std::to_string(id) + R"(, "type": "t", "visible": true, "events": [{"type": "TRANSPORT", "target": [)" +
               std::to_string(id + 1) + "]}]}";
    row += R"(, {"id": )" + std::to_string(transfers + 2) + R"(, "type": "f", "visible": true})";
    // The row text is the same in each run, so its hash cannot tell two runs apart. The address of
    // the local string is mixed in to make it unlikely that two runs at once write the same file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("quarro-transfer-chain-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                       "-" + std::to_string(std::hash<std::string>{}(row) ^ reinterpret_cast<uintptr_t>(&row)) + ".json");
    {
        // The block ends the life of the stream, which flushes and closes the file before the
        // simulation reads it.
        std::ofstream out(file);
        out << R"({"level": [{"row": [)" << row << R"(]}], "players": [{"id": 1, "type": "k", "visible": true, "startId": 1}]})";
    }
    std::string error;
    std::unique_ptr<Simulation> simulation = Simulation::load(file, std::nullopt, registerTemplates, error);
    // Removed before the check on the next line, because a failed ASSERT leaves the test at once
    // and the file would stay behind.
    std::filesystem::remove(file);
    ASSERT_TRUE(simulation) << error;
    SimulationOptions options;
    options.moves = *parseMoves("R", error);
    const SimulationResult result = simulation->run(options, error).value();
    EXPECT_EQ(outcomeName(result.result), "won");
    ASSERT_EQ(result.players.size(), 1u);
    // Ids count from 1 and columns from 0, so the finish with id 30002 lies in column 30001, which
    // is transfers + 1.
    EXPECT_EQ(result.players[0].col, transfers + 1);
}

TEST(SimulationRun, AnUndecidedRunStopsTwoSecondsAfterTheBoardComesToRest) {
    std::string error;
    std::unique_ptr<Simulation> simulation = Simulation::load(fixture("s_plain"), std::nullopt, registerTemplates, error);
    ASSERT_TRUE(simulation) << error;
    SimulationOptions options;
    // One step leaves the character on o2 with the finish still ahead, so the level is neither won
    // nor lost and the run has to end by the rest rule.
    options.moves = *parseMoves("R", error);
    const SimulationResult result = simulation->run(options, error).value();
    EXPECT_EQ(outcomeName(result.result), "undecided");
    // One step takes 1/1.5 s; then 2 s without a change.
    EXPECT_GT(result.seconds, 2.6);
    // The expected length is about 0.67 + 2 = 2.67 seconds. The window from 2.6 to 3.0 leaves room
    // for whole frames but would catch a rest time that is half a second off.
    EXPECT_LT(result.seconds, 3.0);
}

TEST(SimulationRun, MaxSecondsEndsARunThatNeverRests) {
    std::string error;
    std::unique_ptr<Simulation> simulation = Simulation::load(fixture("s_plain"), std::nullopt, registerTemplates, error);
    ASSERT_TRUE(simulation) << error;
    SimulationOptions options;
    options.moves = *parseMoves("RR", error);
    // Shorter than the first step, which takes about 0.67 seconds, so the limit strikes while the
    // character is still moving.
    options.maxSeconds = 0.5;
    const SimulationResult result = simulation->run(options, error).value();
    EXPECT_EQ(outcomeName(result.result), "undecided");
    // Half a second at 60 frames a second: the limit is met to the frame, without waiting for the
    // step to finish.
    EXPECT_EQ(result.frames, 30u);
    EXPECT_EQ(result.movesGiven, 1) << "the second move waits for the first step to end";
}

TEST(SimulationRun, WalkedGesturesCannotServeMirroredAndPlainCharactersAtOnce) {
    // After the first move Zode is mirrored and Vessa is not: walking both to the right takes a left
    // press for one and a right press for the other, which only the joystick can give.
    std::string error;
    // Hides the play function above inside this test. It returns the optional as it is, since two
    // of the three inputs are expected to fail.
    auto play = [&](MoveInput input) {
        std::unique_ptr<Simulation> simulation =
            Simulation::load(fixture("s_mirror_two"), std::nullopt, registerTemplates, error);
        EXPECT_TRUE(simulation) << error;
        SimulationOptions options;
        options.moves = *parseMoves("RR", error);
        options.input = input;
        options.walked = true;
        return simulation->run(options, error);
    };
    for (MoveInput input : {MoveInput::Keys, MoveInput::Swipe}) {
        // Cleared for each input so that the text found below comes from this run and not from the
        // one before.
        error.clear();
        EXPECT_FALSE(play(input)) << moveInputName(input);
        EXPECT_NE(error.find("mirror"), std::string::npos) << error;
    }
    // The same level and moves succeed here, which shows that the refusals above depend on the
    // input and not on the level.
    std::optional<SimulationResult> joystick = play(MoveInput::Joystick);
    ASSERT_TRUE(joystick) << error;
    ASSERT_EQ(joystick->players.size(), 2u);
    // Both characters end two columns further right although one of them is mirrored, so each got
    // the press it needed.
    EXPECT_EQ(describe(joystick->players[0]), "k 0,2 mirror");
    EXPECT_EQ(describe(joystick->players[1]), "m 1,2");
}

TEST(SimulationMoves, LettersAndWhiteSpaceOnly) {
    std::string error;
    // Spaces, tabs and line breaks are skipped wherever they stand, including before the first
    // move and after the last.
    EXPECT_EQ(parseMoves(" L R\tU\nD ", error),
              (std::vector<Direction>{Direction::LEFT, Direction::RIGHT, Direction::UP, Direction::DOWN}));
    // An empty text is a valid list of no moves. It must not be confused with the empty optional
    // that reports an error.
    EXPECT_EQ(parseMoves("", error), std::vector<Direction>{});
    EXPECT_FALSE(parseMoves("LRx", error));
    // Positions are counted from 1: the x in "LRx" has index 2 and is reported as position 3.
    EXPECT_NE(error.find("position 3"), std::string::npos) << error;
    EXPECT_FALSE(parseMoves("l", error)) << "lower case names no move";
}

// The error text is not cleared between these loads, so each one is checked for a text of its own,
// either its file name or its reason.
TEST(SimulationLoad, UnusableFilesAreNamedWithTheReason) {
    std::string error;
    EXPECT_FALSE(Simulation::load(fixture("s_malformed"), std::nullopt, registerTemplates, error));
    EXPECT_NE(error.find("s_malformed.json"), std::string::npos) << error;
    EXPECT_FALSE(Simulation::load(fixture("s_unknown_code"), std::nullopt, registerTemplates, error));
    EXPECT_NE(error.find("s_unknown_code.json"), std::string::npos) << error;
    EXPECT_FALSE(Simulation::load(fixture("s_no_such_level"), std::nullopt, registerTemplates, error));
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;
    // The level itself is good, so the message has to name the hints file. The last load uses the
    // same level with usable hints and must succeed.
    EXPECT_FALSE(Simulation::load(fixture("s_plain"), fixture("s_bad_hints"), registerTemplates, error));
    EXPECT_NE(error.find("s_bad_hints.json"), std::string::npos) << error;
    EXPECT_TRUE(Simulation::load(fixture("s_plain"), fixture("s_plain_hints"), registerTemplates, error)) << error;
}

TEST(SimulationJson, StringsAreEscapedAndUtf8IsKept) {
    JsonWriter w;
    w.beginObject().key("a\"b").value(std::string_view("q\"\\\n\t\x01 é \xff end")).key("n").null().endObject();
    EXPECT_EQ(w.text(), "{\"a\\\"b\":\"q\\\"\\\\\\n\\t\\u0001 é \xEF\xBF\xBD end\",\"n\":null}");

    JsonWriter numbers;
    // JSON has no way to write NaN, so it becomes null. The whole double 2.0 is written without a
    // fraction, and 0.1 in its short form rather than with all the digits of its binary value.
    numbers.beginArray().value(0.1).value(2.0).value(static_cast<int32_t>(-3)).value(std::nan("")).endArray();
    EXPECT_EQ(numbers.text(), "[0.1,2,-3,null]");
}

} // namespace
} // namespace quarro::test
