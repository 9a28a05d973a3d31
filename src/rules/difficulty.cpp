// The difficulty figures of a level: the solver's shortest solutions, the reachable boards walked
// with its presses, the dead ends found by walking back from the wins, and the score built from them.
#include "rules/difficulty.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <unordered_map>

namespace quarro {

std::optional<double> DifficultyFigures::deadEndShare() const {
    if (!complete || reachable <= 0) return std::nullopt;
    return static_cast<double>(deadEnds) / static_cast<double>(reachable);
}

std::optional<double> DifficultyFigures::score() const {
    if (!shortest) return std::nullopt;
    // A level whose boards were not all walked counts as half traps: nothing better is known.
    const double share = deadEndShare().value_or(0.5);
    const double par = static_cast<double>(*shortest);
    const double boards = static_cast<double>(std::max<int64_t>(explored, 1));
    const double ways = static_cast<double>(std::max<uint64_t>(solutions, 1));
    return par / 3 + 1.5 * std::log10(boards) + 4 * share - std::log10(ways) +
           0.5 * static_cast<double>(std::max(pieceKinds - 1, 0));
}

ReachableGraph buildReachableGraph(Solver& solver, const BoardState& start, int64_t maxBoards) {
    ReachableGraph graph;
    std::unordered_map<std::string, int32_t> index;
    // Boards met whose presses are still to try, with their number; kept whole only until then.
    std::deque<std::pair<int32_t, BoardState>> open;
    auto meet = [&](const BoardState& state) -> std::optional<int32_t> {
        std::string key = stateKey(state);
        if (auto found = index.find(key); found != index.end()) return found->second;
        if (static_cast<int64_t>(graph.next.size()) >= maxBoards) return std::nullopt;
        const auto number = static_cast<int32_t>(graph.next.size());
        index.emplace(std::move(key), number);
        graph.next.emplace_back();
        graph.winsNext.push_back(false);
        open.emplace_back(number, state);
        return number;
    };
    meet(start);
    bool cut = false;
    while (!open.empty()) {
        auto [from, state] = std::move(open.front());
        open.pop_front();
        for (Direction d : {Direction::UP, Direction::DOWN, Direction::LEFT, Direction::RIGHT}) {
            Solver::Step step = solver.press(state, d);
            if (step.outcome == SimulationOutcome::Won) {
                graph.winsNext[static_cast<size_t>(from)] = true;
                continue;
            }
            if (!step.state) continue;
            const std::optional<int32_t> to = meet(*step.state);
            if (!to) {
                cut = true;
                continue;
            }
            std::vector<int32_t>& out = graph.next[static_cast<size_t>(from)];
            if (std::find(out.begin(), out.end(), *to) == out.end()) out.push_back(*to);
        }
    }
    graph.complete = !cut;
    return graph;
}

std::vector<bool> winnableBoards(const ReachableGraph& graph) {
    const size_t n = graph.next.size();
    std::vector<std::vector<int32_t>> back(n);
    for (size_t from = 0; from < n; ++from)
        for (int32_t to : graph.next[from])
            back[static_cast<size_t>(to)].push_back(static_cast<int32_t>(from));
    std::vector<bool> winnable(n, false);
    std::vector<int32_t> todo;
    for (size_t i = 0; i < n; ++i)
        if (graph.winsNext[i]) {
            winnable[i] = true;
            todo.push_back(static_cast<int32_t>(i));
        }
    while (!todo.empty()) {
        const int32_t board = todo.back();
        todo.pop_back();
        for (int32_t before : back[static_cast<size_t>(board)])
            if (!winnable[static_cast<size_t>(before)]) {
                winnable[static_cast<size_t>(before)] = true;
                todo.push_back(before);
            }
    }
    return winnable;
}

DifficultyFigures measureDifficulty(Simulation& simulation, int32_t pieceKinds, int64_t maxBoards) {
    DifficultyFigures out;
    out.pieceKinds = pieceKinds;
    Solver solver(simulation);
    const BoardState start = solver.current();
    SolverOptions options;
    options.maxStates = maxBoards;
    options.cap = solutionCap;
    const SolveResult solved = solver.solveFrom(start, options);
    out.explored = solved.states;
    if (solved.verdict == SolveVerdict::Solvable) {
        out.shortest = solved.shortest;
        out.solutions = solved.solutions;
        out.capped = solved.capped;
        out.example = solved.example;
    }
    const ReachableGraph graph = buildReachableGraph(solver, start, maxBoards);
    out.reachable = static_cast<int64_t>(graph.next.size());
    out.complete = graph.complete;
    const std::vector<bool> winnable = winnableBoards(graph);
    out.deadEnds = static_cast<int64_t>(std::count(winnable.begin(), winnable.end(), false));
    return out;
}

std::string scoreText(const std::optional<double>& score) {
    if (!score) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", *score);
    return text;
}

std::vector<std::optional<double>> scoresOutOfLine(const std::vector<std::optional<double>>& scores) {
    std::vector<std::optional<double>> out(scores.size());
    const auto n = static_cast<int64_t>(scores.size());
    for (int64_t i = 0; i < n; ++i) {
        if (!scores[static_cast<size_t>(i)]) continue;
        double sum = 0;
        int count = 0;
        for (int64_t j = std::max<int64_t>(0, i - 2); j <= std::min(n - 1, i + 2); ++j)
            if (j != i && scores[static_cast<size_t>(j)]) {
                sum += *scores[static_cast<size_t>(j)];
                ++count;
            }
        if (count == 0) continue;
        const double mean = sum / count;
        if (std::abs(*scores[static_cast<size_t>(i)] - mean) > scoreSlack + scoreSlackShare * mean)
            out[static_cast<size_t>(i)] = mean;
    }
    return out;
}

} // namespace quarro
