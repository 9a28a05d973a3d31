// How hard a level is, measured with the solver: its shortest solutions, the boards it can reach, the
// share of them from which it can no longer be won, and one score built from those.
#pragma once

#include "rules/solver.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarro {

// The reachable boards are walked up to this many; a level with more gets no dead-end share.
inline constexpr int64_t difficultyMaxBoards = 200000;

struct DifficultyFigures {
    // Presses of the shortest solutions; nothing when the level is not known to be solvable.
    std::optional<int32_t> shortest;
    // Distinct shortest press sequences, at most `solutionCap`.
    uint64_t solutions = 0;
    bool capped = false;
    // One shortest solution as letters; empty unless solvable.
    std::string example;
    // Boards the shortest-solution search met, the start included.
    int64_t explored = 0;
    // Boards at rest reachable from the start (won boards are not boards at rest: the level ends).
    int64_t reachable = 0;
    // Reachable boards from which no press sequence wins.
    int64_t deadEnds = 0;
    // Whether every reachable board was walked (else `reachable` and `deadEnds` are partial and the
    // share is unknown).
    bool complete = false;
    // Distinct piece codes on the board, the empty cell not counted.
    int32_t pieceKinds = 0;

    std::optional<double> deadEndShare() const;
    // The score of docs/tools.md; nothing when the level is not known to be solvable.
    std::optional<double> score() const;
};

// Shortest solutions are counted up to this many for the figures.
inline constexpr uint64_t solutionCap = 1000;

// The reachable graph of a level from `start`: every board at rest met by presses of the four
// directions, which of them win with one more press, and the presses between them.
struct ReachableGraph {
    // Per board met: the boards its presses reach (lost or won presses lead nowhere).
    std::vector<std::vector<int32_t>> next;
    // Per board: one of its presses wins the level.
    std::vector<bool> winsNext;
    bool complete = false;
};

ReachableGraph buildReachableGraph(Solver& solver, const BoardState& start, int64_t maxBoards);

// Per board of the graph: whether a win can still be reached from it, found by walking the presses
// backwards from the boards next to a win.
std::vector<bool> winnableBoards(const ReachableGraph& graph);

// Measures a level loaded into `simulation`, from its board as it stands. `pieceKinds` is counted by
// the caller from the level file.
DifficultyFigures measureDifficulty(Simulation& simulation, int32_t pieceKinds,
                                    int64_t maxBoards = difficultyMaxBoards);

// The score with one decimal, as printed ("7.3"), or "-" when unknown.
std::string scoreText(const std::optional<double>& score);

// A level's score is out of line when it lies more than this far from the mean of its neighbours
// (the two levels before it and the two after, as far as they exist): an absolute slack plus a
// share of that mean.
inline constexpr double scoreSlack = 2.0;
inline constexpr double scoreSlackShare = 0.35;

// For each level (in order, its score or nothing), the mean of its known neighbours' scores when
// its own score falls out of line with it; nothing otherwise.
std::vector<std::optional<double>> scoresOutOfLine(const std::vector<std::optional<double>>& scores);

} // namespace quarro
