// The worker of the dead-end watch: its own board, the question put onto it, the search.
#include "rules/dead_end.h"

#include <memory>
#include <utility>

namespace quarro {

SolverOptions deadEndSearchOptions() {
    SolverOptions options;
    options.maxBytes = kDeadEndWatchBytes;
    return options;
}

// The worker thread is started last in the body, once the options are set, because work() reads
// them without taking the lock.
DeadEndWatch::DeadEndWatch(std::filesystem::path levelFile, Simulation::TemplateSetup templates,
                           SolverOptions options)
    : levelFile_(std::move(levelFile)), templates_(std::move(templates)), options_(options) {
    // Only whether a win is left matters here.
    options_.firstWinOnly = true;
    options_.depthFirst = true;
    worker_ = std::thread([this] { work(); });
}

// Raises two flags for two places the worker can be: stopping_ ends its wait for a question,
// closing_ ends a search through the stop callback. The join must finish before the members the
// worker uses are destroyed.
DeadEndWatch::~DeadEndWatch() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    closing_ = true;
    changed_.notify_all();
    worker_.join();
}

uint64_t DeadEndWatch::ask(const BoardState& board) {
    // The board's materials stay on this thread; the worker uses its own board's looks.
    BoardState portable = board.withoutLooks();
    uint64_t question = 0;
    // Declared outside the locked block, so a question that was never started is destroyed after
    // the mutex is released.
    std::optional<BoardState> replaced;
    {
        std::lock_guard lock(mutex_);
        question = ++asked_;
        // An atomic copy of asked_, so that a running search sees the new number without locking.
        latest_ = question;
        replaced = std::exchange(pending_, std::move(portable));
    }
    changed_.notify_all();
    return question;
}

std::optional<DeadEndWatch::Answer> DeadEndWatch::answer() const {
    std::lock_guard lock(mutex_);
    // After question 3 is asked, a stored answer to question 2 is withheld.
    if (!answer_ || answer_->question != asked_) return std::nullopt;
    return answer_;
}

bool DeadEndWatch::busy() const {
    std::lock_guard lock(mutex_);
    // Questions are numbered from 1, so 0 in searching_ can mean idle.
    return pending_.has_value() || searching_ != 0;
}

void DeadEndWatch::setBeforeSearch(std::function<void(uint64_t)> hook) {
    std::lock_guard lock(mutex_);
    beforeSearch_ = std::move(hook);
}

DeadEndWatch::Answer DeadEndWatch::wait() const {
    std::unique_lock lock(mutex_);
    // Needs an earlier ask: without a question no answer can match, and only closing the watch
    // would end the wait.
    changed_.wait(lock, [&] { return stopping_ || (answer_ && answer_->question == asked_); });
    return answer_.value_or(Answer{asked_, DeadEndVerdict::Unknown});
}

void DeadEndWatch::work() {
    std::string error;
    std::unique_ptr<Simulation> simulation = Simulation::load(levelFile_, std::nullopt, templates_, error);
    std::unique_ptr<Solver> solver = simulation ? std::make_unique<Solver>(*simulation) : nullptr;
    std::optional<BoardState> fresh;
    if (solver) fresh = solver->current();

    for (;;) {
        BoardState asked;
        uint64_t question = 0;
        std::function<void(uint64_t)> hook;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || pending_.has_value(); });
            if (stopping_) return;
            asked = std::move(*pending_);
            pending_.reset();
            question = asked_;
            searching_ = question;
            hook = beforeSearch_;
        }
        if (hook) hook(question);
        DeadEndVerdict verdict = DeadEndVerdict::Unknown;
        int64_t states = 0;
        double seconds = 0;
        uint64_t bytes = 0;
        if (fresh) {
            if (const std::optional<BoardState> onOurs = asked.transplantedOnto(*fresh)) {
                SolverOptions options = options_;
                options.stop = [this, question] { return closing_ || latest_ != question; };
                const SolveResult r = solver->solveFrom(*onOurs, options);
                states = r.states;
                seconds = r.seconds;
                bytes = r.bytes;
                if (r.verdict == SolveVerdict::Solvable) verdict = DeadEndVerdict::Winnable;
                else if (r.verdict == SolveVerdict::Unsolvable) verdict = DeadEndVerdict::DeadEnd;
                else if (r.verdict == SolveVerdict::TooLarge) verdict = DeadEndVerdict::TooLarge;
            }
        }
        {
            std::lock_guard lock(mutex_);
            searching_ = 0;
            answer_ = Answer{question, verdict, states, seconds, bytes};
        }
        changed_.notify_all();
    }
}

} // namespace quarro
