// The exhaustive search of a level: every board a level can reach by presses of the four directions,
// breadth first, each board told apart by the values that decide what can still happen on it.
#pragma once

#include "board/board_state.h"
#include "rules/simulation.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarro {

// The bytes a search may hold when nothing else is asked: what the quarro-solve tool uses.
inline constexpr uint64_t kDefaultSearchBytes = uint64_t{256} << 20;

struct SolverOptions {
    // The search gives up, with the verdict "limit", once it has met more distinct boards than this.
    int64_t maxStates = 200000;
    // The search gives up, with the verdict "too large to decide", rather than hold more than this
    // many bytes: the table of the boards met and the boards still to try, as estimated while they
    // grow (a board of a large level costs far more than one of a small level). 0: no bound.
    uint64_t maxBytes = kDefaultSearchBytes;
    // Shortest solutions are counted up to this many.
    uint64_t cap = 1000;
    // Stop at the first win found, when only whether the level can be won matters: the count of
    // shortest solutions is then 1.
    bool firstWinOnly = false;
    // With `firstWinOnly`: the newest board met is searched first (depth first), which reaches a win
    // far down much sooner; the win found is then any win, not a shortest one. A board that cannot be
    // won is searched to its end either way.
    bool depthFirst = false;
    // Asked between boards: true ends the search with the verdict "limit" (a newer question came,
    // or the watch is closing).
    std::function<bool()> stop;
};

enum class SolveVerdict { Solvable, Unsolvable, Limit, TooLarge };
// "solvable", "unsolvable", "limit", "too large to decide".
std::string_view verdictName(SolveVerdict verdict);

struct SolveResult {
    SolveVerdict verdict = SolveVerdict::Unsolvable;
    // Presses of the shortest solutions; nothing unless solvable.
    std::optional<int32_t> shortest;
    // Distinct press sequences of the shortest length that win, at most the cap.
    uint64_t solutions = 0;
    // The count stopped at the cap.
    bool capped = false;
    // One shortest solution as letters (U, D, L, R).
    std::string example;
    // Distinct boards met, the start included.
    int64_t states = 0;
    // The most bytes the search held at once, by its own estimate; never above a budget it was given.
    uint64_t bytes = 0;
    double seconds = 0;
};

// The key of a board: a canonical byte string of everything that decides its future (where the
// characters stand, their modes and finished flags, every piece's place, health and shown flag,
// the broken transfer destinations, travelling pieces and rides, the record of a recording
// character), and nothing that is only looks (materials, animations, fades in progress, move
// counters). Two boards with equal keys play on alike. Object identities are part of it, so keys
// compare boards of one simulation only.
std::string stateKey(const BoardState& state);

// Whether a board has come to rest after a step: no character walks, has a step queued or rides
// (hidden characters wait), and no piece travels, breaks or falls. A board at rest is one the next
// press can be given to; its state is one the search meets.
bool boardSettled(const BoardController& board);

// Plays presses on a simulation's board and searches it. The board is searched from where it
// stands; it is taken back there when the search is done. The simulation's board is made to keep
// vanished pieces, so that a board where a piece broke can be restored.
class Solver {
  public:
    explicit Solver(Simulation& simulation);
    ~Solver();
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;

    // One press from `from`: every character given the press, the board run until it is at rest
    // again or the level is decided.
    struct Step {
        SimulationOutcome outcome = SimulationOutcome::Undecided;
        // The board at rest; nothing when the level was decided or the board did not come to rest.
        std::optional<BoardState> state;
    };
    Step press(const BoardState& from, Direction direction);

    // The board as it stands now, once any step under way has come to rest.
    BoardState current();

    SolveResult solve(const SolverOptions& options);
    SolveResult solveFrom(const BoardState& start, const SolverOptions& options);

    // Pressing one direction again and again from the start: the number of presses that wins, or
    // nothing when it loses, comes back to a board already met, or stops changing the board.
    std::optional<int32_t> winsByRepeating(const BoardState& start, Direction direction, int32_t maxPresses = 400);

    // Where the last `solve` or `press` failed to put a board back; empty when nothing failed.
    const std::string& error() const { return error_; }

  private:
    class KeyStore;

    bool restore(const BoardState& state);
    // One press from `from`; when the board comes to rest undecided, `scratch_` holds it.
    SimulationOutcome pressIntoScratch(const BoardState& from, Direction direction);
    // Runs frames until the board rests or the level is decided.
    SimulationOutcome settle();
    bool decided() const;
    bool atRest() const;

    Simulation& simulation_;
    bool started_ = false;
    std::string error_;
    // Reused from press to press, so that a board met before costs no allocation.
    BoardState scratch_;
    // While a search runs: `scratch_` when it holds the board as it stands (captured, nothing played
    // since), so that putting another board back touches only the pieces that differ.
    const BoardState* onBoard_ = nullptr;
    bool tracksBoard_ = false;
    std::string key_;
    std::unique_ptr<KeyStore> keys_;
};

// The letter of a press: "U", "D", "L" or "R".
char directionLetter(Direction direction);

} // namespace quarro
