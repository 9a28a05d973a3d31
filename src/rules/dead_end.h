// Whether a board in play can still be won, decided on a worker thread on a board of its own, so that
// the frame loop never waits for the search.
#pragma once

#include "board/board_state.h"
#include "rules/simulation.h"
#include "rules/solver.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace quarro {

enum class DeadEndVerdict {
    // A win is still possible from the board asked about.
    Winnable,
    // No press sequence wins from it any more.
    DeadEnd,
    // The search stopped at its limit, or the board could not be searched: nothing is known.
    Unknown,
    // Deciding would take more memory than the watch's search may hold: nothing is known, and a
    // later board of the same level is most likely as large.
    TooLarge,
};

// The bytes a watch's search may hold when nothing else is asked: it runs beside the game, so far
// less than the solver tool's.
inline constexpr uint64_t kDeadEndWatchBytes = uint64_t{64} << 20;

// The search a watch runs when nothing else is asked: the solver's board limit, the watch's bytes.
SolverOptions deadEndSearchOptions();

// The worker builds its own board from the level file, once; each question is a state captured from
// the board in play, put onto the worker's board and searched from there. A new question replaces
// one that has not been started yet and ends a search under way (its answer would be stale); an
// answer belongs to the question it was asked for. Closing the watch ends a search under way too, so
// it never holds up the thread that closes it for longer than one press of the search.
class DeadEndWatch {
  public:
    DeadEndWatch(std::filesystem::path levelFile, Simulation::TemplateSetup templates, SolverOptions options = deadEndSearchOptions());
    ~DeadEndWatch();
    DeadEndWatch(const DeadEndWatch&) = delete;
    DeadEndWatch& operator=(const DeadEndWatch&) = delete;

    // Asks about `board` as captured on the thread that plays it; returns at once. The number
    // identifies the question in `answer`.
    uint64_t ask(const BoardState& board);

    struct Answer {
        uint64_t question = 0;
        DeadEndVerdict verdict = DeadEndVerdict::Unknown;
        // Boards the search met, and how long it took.
        int64_t states = 0;
        double seconds = 0;
        // The most bytes the search held at once, by its own estimate.
        uint64_t bytes = 0;
    };
    // The answer to the latest question once it is there; never waits.
    std::optional<Answer> answer() const;
    // Whether the worker is searching or has a question waiting.
    bool busy() const;
    // Waits until the latest question is answered (for tests and tools, not for a frame).
    Answer wait() const;

    // Runs on the worker before each search, with the question's number: a test holds the search
    // back here to show that the thread asking never waits for it. Set before the first question.
    void setBeforeSearch(std::function<void(uint64_t question)> hook);

  private:
    void work();

    std::filesystem::path levelFile_;
    Simulation::TemplateSetup templates_;
    SolverOptions options_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::optional<BoardState> pending_;
    uint64_t asked_ = 0;
    uint64_t searching_ = 0;
    std::optional<Answer> answer_;
    bool stopping_ = false;
    std::function<void(uint64_t)> beforeSearch_;
    // The latest question, read by the search between boards without the lock.
    std::atomic<uint64_t> latest_{0};
    std::atomic<bool> closing_{false};
    std::thread worker_;
};

} // namespace quarro
