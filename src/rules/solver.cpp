// The breadth-first search over the boards a level can reach, on the game's own rules.
#include "rules/solver.h"

#include "engine/engine.h"
#include "play/joystick.h"
#include "play/player.h"
#include "rules/cube.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace quarro {

std::string_view verdictName(SolveVerdict verdict) {
    switch (verdict) {
    case SolveVerdict::Solvable: return "solvable";
    case SolveVerdict::Unsolvable: return "unsolvable";
    case SolveVerdict::Limit: return "limit";
    }
    return "unsolvable";
}

char directionLetter(Direction direction) {
    switch (direction) {
    case Direction::UP: return 'U';
    case Direction::DOWN: return 'D';
    case Direction::LEFT: return 'L';
    case Direction::RIGHT: return 'R';
    }
    return 'U';
}

// ---- The key ----

namespace {

class KeyWriter {
  public:
    void add(bool flag) { out_.push_back(flag ? '\1' : '\0'); }
    void add(int32_t value) { raw(&value, sizeof value); }
    void add(size_t count) { add(static_cast<int32_t>(count)); }
    // Positions at rest sit on the grid; a thousandth of a unit tells any two apart that the rules do.
    void add(float value) { add(static_cast<int32_t>(std::lround(static_cast<double>(value) * 1000.0))); }
    void add(Vec3 v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    void add(const std::string& text) {
        add(text.size());
        out_.append(text);
    }
    void add(const Handle<GameObject>& object) {
        const GameObject* raw = object.get();
        this->raw(&raw, sizeof raw);
    }
    void add(const std::vector<Vec3>& list) {
        add(list.size());
        for (Vec3 v : list)
            add(v);
    }
    void waypoint(const BoardState& state, int32_t index) {
        add(index >= 0);
        if (index < 0) return;
        const BoardState::Waypoint& w = state.waypoints()[static_cast<size_t>(index)];
        add(w.cubeId);
        add(w.position);
    }
    void waypoints(const BoardState& state, const std::vector<int32_t>& indices) {
        add(indices.size());
        for (int32_t i : indices)
            waypoint(state, i);
    }
    std::string take() { return std::move(out_); }

  private:
    void raw(const void* data, size_t size) { out_.append(static_cast<const char*>(data), size); }
    std::string out_;
};

} // namespace

std::string stateKey(const BoardState& state) {
    KeyWriter k;
    k.add(state.characters().size());
    for (const BoardState::Character& c : state.characters()) {
        k.add(c.object);
        k.add(c.shown);
        k.add(c.localPosition);
        k.add(c.pInfo.x);
        k.add(c.pInfo.y);
        // The cell left (`beforeX`, `beforeY`) is set afresh from the position when a step starts and
        // read only when it ends, so at rest it decides nothing.
        k.add(c.falling);
        k.add(c.locked);
        k.add(c.finished);
        k.add(c.mirror);
        k.add(c.walking);
        k.add(c.moveQueue);
        k.add(c.temporaryMoveQueue);
        k.add(c.recordPlayerMove);
        k.add(c.recordRouteList);
        k.add(c.playerMovingOnCube);
        k.add(c.cubeMoving);
        k.waypoints(state, c.rideWaypoints);
        k.waypoint(state, c.rideCurrent);
        k.add(c.playerFadeOut);
        k.add(c.hidePlayerAnim);
        k.add(c.dieAnimationPlaying);
        k.add(c.fallingFromKillTriggered);
    }
    k.add(state.pieces().size());
    for (const BoardState::Piece& p : state.pieces()) {
        k.add(p.object);
        k.add(p.shown);
        k.add(p.localPosition);
        k.add(p.cubeId);
        k.add(p.health);
        k.add(p.visible);
        k.add(p.falling);
        k.add(p.isDied);
        k.add(p.killing);
        k.add(p.moving);
        k.add(p.cubeSourceMoved);
        k.waypoints(state, p.travelWaypoints);
        k.waypoint(state, p.travelCurrent);
        k.add(p.recordArrowShown.has_value());
        k.add(p.recordArrowShown.value_or(false));
    }
    k.add(state.gridHeight());
    k.add(state.gridWidth());
    for (const Handle<GameObject>& cell : state.grid())
        k.add(cell);
    k.add(state.deletedCubes().size());
    for (const DeletedCube& d : state.deletedCubes()) {
        k.add(d.i);
        k.add(d.j);
        k.add(d.cubeId);
    }
    k.add(state.moveConflict().size());
    for (const Handle<GameObject>& pushed : state.moveConflict())
        k.add(pushed);
    k.add(state.cubeMovingList().size());
    for (int32_t id : state.cubeMovingList())
        k.add(id);
    return k.take();
}

// ---- Playing presses ----

namespace {

constexpr float frameSeconds = 1.0f / 60.0f;
// A step that has not come to rest after this much game time is taken as one that never will.
constexpr int32_t maxSettleFrames = 60 * 30;

PlayerBase* characterOf(const Handle<GameObject>& character) {
    return character ? character->getComponent<PlayerBase>() : nullptr;
}

} // namespace

Solver::Solver(Simulation& simulation) : simulation_(simulation) {
    simulation_.rules().keepsVanishedPieces = true;
}

bool Solver::decided() const {
    const SimulationRules& rules = simulation_.rules();
    if (rules.outcome != SimulationOutcome::Undecided) return true;
    for (const auto& character : rules.playerCubes)
        if (const PlayerBase* p = characterOf(character); p && p->falling) return true;
    return false;
}

bool boardSettled(const BoardController& board) {
    if (!board.cubeMovingList.empty()) return false;
    for (const auto& character : board.playerCubes) {
        const PlayerBase* p = characterOf(character);
        // A hidden character does not walk: a step it has queued waits until it is shown.
        if (!p || !character->activeInHierarchy()) continue;
        if (p->walking || !p->moveQueue.empty() || p->playerMovingOnCube || p->cubeMoving) return false;
    }
    // A piece still breaking under a character that left, or still on its way, decides the next step.
    for (int32_t r = 0; r < board.platformCubes.height(); ++r)
        for (int32_t c = 0; c < board.platformCubes.width(); ++c) {
            const GameObject* piece = board.platformCubes.at(r, c).get();
            const CubeBase* cube = piece ? piece->getComponent<CubeBase>() : nullptr;
            if (cube && (cube->killing || cube->moving || cube->falling)) return false;
        }
    return true;
}

bool Solver::atRest() const {
    return boardSettled(simulation_.rules());
}

SimulationOutcome Solver::settle() {
    SimulationRules& rules = simulation_.rules();
    for (int32_t frame = 0; frame < maxSettleFrames; ++frame) {
        simulation_.engine().step(frameSeconds);
        if (decided()) {
            return rules.outcome == SimulationOutcome::Undecided ? SimulationOutcome::Lost : rules.outcome;
        }
        if (atRest()) return SimulationOutcome::Undecided;
    }
    error_ = "a step did not come to rest within 30 s of game time";
    return SimulationOutcome::Lost;
}

bool Solver::restore(const BoardState& state) {
    SimulationRules& rules = simulation_.rules();
    if (!state.restore(rules)) {
        error_ = "a board met in the search could not be put back";
        return false;
    }
    rules.outcome = SimulationOutcome::Undecided;
    rules.isGameOver = false;
    // Delayed calls of a step taken on another board do not belong to this one.
    for (const auto& character : rules.playerCubes)
        if (PlayerBase* p = characterOf(character)) simulation_.engine().scheduler().cancel(*p);
    return true;
}

BoardState Solver::current() {
    if (!started_) {
        // The first frame starts every component.
        simulation_.engine().step(frameSeconds);
        started_ = true;
    }
    if (!decided() && !atRest()) settle();
    return BoardState::capture(simulation_.rules());
}

Solver::Step Solver::press(const BoardState& from, Direction direction) {
    Step out;
    if (!restore(from)) {
        out.outcome = SimulationOutcome::Lost;
        return out;
    }
    joystickPress(simulation_.rules(), direction);
    out.outcome = settle();
    if (out.outcome == SimulationOutcome::Undecided) out.state = BoardState::capture(simulation_.rules());
    return out;
}

SolveResult Solver::solve(const SolverOptions& options) {
    const BoardState start = current();
    return solveFrom(start, options);
}

SolveResult Solver::solveFrom(const BoardState& start, const SolverOptions& options) {
    const auto began = std::chrono::steady_clock::now();
    error_.clear();
    SolveResult result;
    const uint64_t cap = std::max<uint64_t>(options.cap, 1);
    auto addCapped = [cap](uint64_t a, uint64_t b) { return a >= cap || b >= cap - a ? cap : a + b; };

    struct Node {
        BoardState state;
        int32_t depth = 0;
        int32_t parent = -1;
        char move = 0;
        uint64_t paths = 1;
    };
    std::vector<Node> nodes;
    std::unordered_map<std::string, int32_t> seen;
    nodes.push_back({start, 0, -1, 0, 1});
    seen.emplace(stateKey(start), 0);

    static constexpr Direction presses[] = {Direction::UP, Direction::DOWN, Direction::LEFT, Direction::RIGHT};
    std::optional<int32_t> winDepth;
    int32_t exampleParent = -1;
    char exampleMove = 0;
    uint64_t wins = 0;
    bool limited = false;

    for (size_t i = 0; i < nodes.size(); ++i) {
        const int32_t depth = nodes[i].depth;
        // Every board of the winning board's parent layer is tried, so that every shortest solution is counted.
        if (winDepth && depth + 1 > *winDepth) break;
        if (options.stop && options.stop()) {
            limited = true;
            break;
        }
        for (Direction d : presses) {
            Step step = press(nodes[i].state, d);
            if (!error_.empty() && step.outcome != SimulationOutcome::Won && !step.state) break;
            if (step.outcome == SimulationOutcome::Won) {
                if (!winDepth) {
                    winDepth = depth + 1;
                    exampleParent = static_cast<int32_t>(i);
                    exampleMove = directionLetter(d);
                }
                wins = addCapped(wins, nodes[i].paths);
                if (options.firstWinOnly) break;
                continue;
            }
            if (!step.state || winDepth) continue;
            std::string key = stateKey(*step.state);
            const auto found = seen.find(key);
            if (found != seen.end()) {
                Node& known = nodes[static_cast<size_t>(found->second)];
                if (known.depth == depth + 1) known.paths = addCapped(known.paths, nodes[i].paths);
                continue;
            }
            if (static_cast<int64_t>(nodes.size()) >= options.maxStates) {
                limited = true;
                break;
            }
            seen.emplace(std::move(key), static_cast<int32_t>(nodes.size()));
            nodes.push_back({std::move(*step.state), depth + 1, static_cast<int32_t>(i), directionLetter(d),
                             nodes[i].paths});
        }
        if (limited || !error_.empty() || (winDepth && options.firstWinOnly)) break;
    }

    result.states = static_cast<int64_t>(nodes.size());
    if (winDepth) {
        result.verdict = SolveVerdict::Solvable;
        result.shortest = *winDepth;
        result.solutions = options.firstWinOnly ? 1 : wins;
        result.capped = options.firstWinOnly || wins >= cap;
        std::string moves(1, exampleMove);
        for (int32_t n = exampleParent; n > 0; n = nodes[static_cast<size_t>(n)].parent)
            moves.push_back(nodes[static_cast<size_t>(n)].move);
        result.example.assign(moves.rbegin(), moves.rend());
    } else if (limited || !error_.empty()) {
        // A search that could not finish says nothing about the level.
        result.verdict = SolveVerdict::Limit;
    } else {
        result.verdict = SolveVerdict::Unsolvable;
    }
    restore(start);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return result;
}

std::optional<int32_t> Solver::winsByRepeating(const BoardState& start, Direction direction, int32_t maxPresses) {
    std::unordered_map<std::string, int32_t> seen;
    seen.emplace(stateKey(start), 0);
    BoardState at = start;
    std::optional<int32_t> wins;
    for (int32_t n = 1; n <= maxPresses; ++n) {
        Step step = press(at, direction);
        if (step.outcome == SimulationOutcome::Won) {
            wins = n;
            break;
        }
        if (!step.state || !seen.emplace(stateKey(*step.state), n).second) break;
        at = std::move(*step.state);
    }
    restore(start);
    return wins;
}

} // namespace quarro
