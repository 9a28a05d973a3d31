// The breadth-first search over the boards a level can reach, on the game's own rules.
#include "rules/solver.h"

#include "rules/solver_key.h"

#include "engine/engine.h"
#include "engine/scene.h"
#include "play/joystick.h"
#include "play/player.h"
#include "rules/cube.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>

namespace quarro {

std::string_view verdictName(SolveVerdict verdict) {
    switch (verdict) {
    case SolveVerdict::Solvable: return "solvable";
    case SolveVerdict::Unsolvable: return "unsolvable";
    case SolveVerdict::Limit: return "limit";
    case SolveVerdict::TooLarge: return "too large to decide";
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

using board_key::KeyObjects;
using board_key::KeyWriter;
using board_key::writeBoard;
using board_key::writeCharacter;
using board_key::writePiece;

// The search's keys: each piece's own values are written once per distinct value and named by a
// small number after that (a piece takes few distinct values in a search: whole, broken, moved),
// and every key is kept once, in one long buffer, found again through a table of its hashes.
class Solver::KeyStore {
  public:
    // Empty, with its memory given back: a watch keeps its solver between questions.
    void clear() {
        std::string().swap(arena_);
        std::vector<Slot>(1024).swap(slots_);
        used_ = 0;
        std::vector<std::unordered_map<std::string, int64_t>>().swap(pieceValues_);
        std::vector<LastValue>().swap(lastValues_);
        pieceValueBytes_ = 0;
    }

    // The key of `state`, in `out`.
    void write(const BoardState& state, std::string& out) {
        out.clear();
        KeyWriter k(out);
        objects_.index(state);
        k.count(state.characters().size());
        for (const BoardState::Character& c : state.characters())
            writeCharacter(k, state, c);
        k.count(state.pieces().size());
        if (pieceValues_.size() < state.pieces().size()) {
            pieceValues_.resize(state.pieces().size());
            lastValues_.resize(state.pieces().size());
        }
        for (size_t i = 0; i < state.pieces().size(); ++i) {
            piece_.clear();
            KeyWriter pk(piece_);
            writePiece(pk, state, state.pieces()[i]);
            // Most pieces are as they were in the key before.
            LastValue& last = lastValues_[i];
            if (last.number < 0 || last.text != piece_) {
                auto& known = pieceValues_[i];
                auto at = known.find(piece_);
                if (at == known.end()) {
                    const size_t buckets = known.bucket_count();
                    at = known.emplace(piece_, static_cast<int64_t>(known.size())).first;
                    pieceValueBytes_ += pieceValueBytes(piece_.size());
                    if (known.bucket_count() != buckets)
                        pieceValueBytes_ += (known.bucket_count() - buckets) * sizeof(void*);
                }
                last.text = piece_;
                last.number = at->second;
            }
            k.number(last.number);
        }
        writeBoard(k, state, objects_);
    }

    // The node of a key met before.
    std::optional<int32_t> find(const std::string& key) const { return lookUp(key, hash(key)); }
    // Adds a key not met before, for `node`.
    void add(const std::string& key, int32_t node) {
        if (slotsFull()) grow();
        // Grown by doubling, here, so that `bytesAdding` knows the room it takes.
        if (arena_.size() + key.size() > arena_.capacity()) arena_.reserve(arenaRoomFor(key.size()));
        const uint64_t h = hash(key);
        const size_t mask = slots_.size() - 1;
        size_t i = h & mask;
        while (slots_[i].node >= 0)
            i = (i + 1) & mask;
        slots_[i] = {h, arena_.size(), static_cast<uint32_t>(key.size()), node};
        arena_.append(key);
        ++used_;
    }

    // What the keys hold now.
    size_t bytes() const {
        return arena_.capacity() + slots_.capacity() * sizeof(Slot) +
               pieceValues_.capacity() * sizeof(pieceValues_[0]) + pieceValueBytes_;
    }
    // What adding a key of `length` bytes would hold at most while it is added: a list that grows
    // holds its old room and its new one at once.
    size_t bytesAdding(size_t length) const {
        size_t more = 0;
        if (arena_.size() + length > arena_.capacity()) more += arenaRoomFor(length);
        if (slotsFull()) more += slots_.size() * 2 * sizeof(Slot);
        return bytes() + more;
    }
    // The most that writing the key of a board of `pieces` pieces can add: every piece a new value.
    static size_t bytesWriting(size_t pieces) { return pieces * (pieceValueBytes(0) + 2 * sizeof(void*)); }

  private:
    struct Slot {
        uint64_t hash = 0;
        size_t offset = 0;
        uint32_t length = 0;
        int32_t node = -1;
    };
    // One entry of a piece's values: its node in the map (the text, the number, the link, the hash)
    // and a text too long to live inside the string.
    static size_t pieceValueBytes(size_t length) {
        return sizeof(std::pair<const std::string, int64_t>) + 2 * sizeof(void*) + 16 + (length > 15 ? length + 17 : 0);
    }
    bool slotsFull() const { return (used_ + 1) * 4 > slots_.size() * 3; }
    size_t arenaRoomFor(size_t length) const { return std::max(arena_.capacity() * 2, arena_.size() + length); }
    std::optional<int32_t> lookUp(const std::string& key, uint64_t h) const {
        const size_t mask = slots_.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.node < 0) return std::nullopt;
            if (slot.hash == h && slot.length == key.size() &&
                std::memcmp(arena_.data() + slot.offset, key.data(), key.size()) == 0)
                return slot.node;
        }
    }
    static uint64_t hash(const std::string& key) {
        // FNV-1a over eight bytes at a time, then mixed.
        uint64_t h = 1469598103934665603ull ^ key.size();
        size_t i = 0;
        for (; i + 8 <= key.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, key.data() + i, 8);
            h = (h ^ w) * 1099511628211ull;
            h ^= h >> 29;
        }
        for (; i < key.size(); ++i)
            h = (h ^ static_cast<unsigned char>(key[i])) * 1099511628211ull;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        return h;
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.size() * 2, Slot{});
        const size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.node < 0) continue;
            size_t i = slot.hash & mask;
            while (slots_[i].node >= 0)
                i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::string arena_;
    std::vector<Slot> slots_;
    size_t used_ = 0;
    KeyObjects objects_;
    std::string piece_;
    std::vector<std::unordered_map<std::string, int64_t>> pieceValues_;
    // Each piece's value in the key written last, and its number.
    struct LastValue {
        std::string text;
        int64_t number = -1;
    };
    std::vector<LastValue> lastValues_;
    size_t pieceValueBytes_ = 0;
};

// ---- Playing presses ----

namespace {

constexpr float frameSeconds = 1.0f / 60.0f;
// A step that has not come to rest after this much game time is taken as one that never will.
constexpr int32_t maxSettleFrames = 60 * 30;

PlayerBase* characterOf(const Handle<GameObject>& character) {
    return character ? character->getComponent<PlayerBase>() : nullptr;
}

// The board's animations, particles and sounds stand still while the search plays on it (nobody
// sees its boards); as they were again afterwards.
class LooksStill {
  public:
    explicit LooksStill(BoardController& board) : scene_(board.scene()), was_(scene_.looksStill()) {
        scene_.setLooksStill(true);
    }
    ~LooksStill() { scene_.setLooksStill(was_); }
    LooksStill(const LooksStill&) = delete;
    LooksStill& operator=(const LooksStill&) = delete;

  private:
    Scene& scene_;
    bool was_;
};

} // namespace

Solver::Solver(Simulation& simulation) : simulation_(simulation) {
    simulation_.rules().keepsVanishedPieces = true;
}

Solver::~Solver() = default;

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
    const LooksStill still(rules);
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
    const BoardState* onBoard = std::exchange(onBoard_, nullptr);
    if (!(onBoard ? state.restore(rules, *onBoard) : state.restore(rules))) {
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

SimulationOutcome Solver::pressIntoScratch(const BoardState& from, Direction direction) {
    if (!restore(from)) return SimulationOutcome::Lost;
    joystickPress(simulation_.rules(), direction);
    const SimulationOutcome outcome = settle();
    if (outcome == SimulationOutcome::Undecided) {
        BoardState::captureInto(simulation_.rules(), scratch_);
        if (tracksBoard_) onBoard_ = &scratch_;
    }
    return outcome;
}

Solver::Step Solver::press(const BoardState& from, Direction direction) {
    Step out;
    out.outcome = pressIntoScratch(from, direction);
    if (out.outcome == SimulationOutcome::Undecided) out.state = scratch_;
    return out;
}

SolveResult Solver::solve(const SolverOptions& options) {
    const BoardState start = current();
    return solveFrom(start, options);
}

SolveResult Solver::solveFrom(const BoardState& start, const SolverOptions& options) {
    const auto began = std::chrono::steady_clock::now();
    const LooksStill still(simulation_.rules());
    error_.clear();
    onBoard_ = nullptr;
    tracksBoard_ = true;
    SolveResult result;
    const uint64_t cap = std::max<uint64_t>(options.cap, 1);
    auto addCapped = [cap](uint64_t a, uint64_t b) { return a >= cap || b >= cap - a ? cap : a + b; };

    // A board is kept only until its presses have been tried: breadth first, that is the layer being
    // searched and the one being found. The path back to the start is kept for every board.
    struct Node {
        std::optional<BoardState> state;
        int32_t depth = 0;
        int32_t parent = -1;
        char move = 0;
        uint64_t paths = 1;
    };
    std::vector<Node> nodes;
    if (!keys_) keys_ = std::make_unique<KeyStore>();
    keys_->clear();
    const bool deepFirst = options.depthFirst && options.firstWinOnly;
    // Boards whose presses are still to be tried: the front of the list breadth first; depth first,
    // this stack.
    std::vector<int32_t> stack;

    // The bytes held: the keys, the lists of boards, the boards still to try (`waiting`), the board
    // whose presses are being tried and the one just reached. Before a board is kept, what keeping it
    // would hold at most (the lists that grow hold their old room and their new one at once, the next
    // key may give every piece a new value) is held against the budget; the lists then grow by
    // doubling here, so that the estimate knows their room.
    size_t waiting = 0;
    size_t tryingBytes = 0;
    auto roomAdding = [](size_t size, size_t capacity, size_t each, size_t& grown) {
        grown = size < capacity ? capacity : std::max<size_t>(16, capacity * 2);
        return (grown == capacity ? capacity : capacity + grown) * each;
    };
    auto keep = [&](const BoardState& board, const std::string& key, int32_t parent, int32_t depth, char move,
                    uint64_t paths) {
        const size_t boardBytes = board.heapBytes();
        size_t nodesRoom = 0, stackRoom = 0;
        const size_t most = keys_->bytesAdding(key.size()) + KeyStore::bytesWriting(board.pieces().size()) +
                            roomAdding(nodes.size(), nodes.capacity(), sizeof(Node), nodesRoom) +
                            (deepFirst ? roomAdding(stack.size(), stack.capacity(), sizeof(int32_t), stackRoom) : 0) +
                            key_.capacity() + waiting + tryingBytes + 2 * boardBytes;
        if (options.maxBytes != 0 && most > options.maxBytes) return false;
        result.bytes = std::max<uint64_t>(result.bytes, most);
        keys_->add(key, static_cast<int32_t>(nodes.size()));
        if (deepFirst) {
            stack.reserve(stackRoom);
            stack.push_back(static_cast<int32_t>(nodes.size()));
        }
        nodes.reserve(nodesRoom);
        nodes.push_back({board, depth, parent, move, paths});
        waiting += boardBytes;
        return true;
    };

    static constexpr Direction presses[] = {Direction::UP, Direction::DOWN, Direction::LEFT, Direction::RIGHT};
    std::optional<int32_t> winDepth;
    int32_t exampleParent = -1;
    char exampleMove = 0;
    uint64_t wins = 0;
    bool limited = false;
    keys_->write(start, key_);
    bool tooLarge = !keep(start, key_, -1, 0, 0, 1);
    size_t next = 0;
    while (!tooLarge) {
        size_t i = 0;
        if (deepFirst) {
            if (stack.empty()) break;
            i = static_cast<size_t>(stack.back());
            stack.pop_back();
        } else {
            if (next >= nodes.size()) break;
            i = next++;
        }
        const int32_t depth = nodes[i].depth;
        // Every board of the winning board's parent layer is tried, so that every shortest solution is counted.
        if (winDepth && depth + 1 > *winDepth) break;
        if (options.stop && options.stop()) {
            limited = true;
            break;
        }
        // Taken out of the list: the list may grow (and move) while its presses are tried.
        const BoardState from = std::move(*nodes[i].state);
        nodes[i].state.reset();
        tryingBytes = from.heapBytes();
        waiting -= tryingBytes;
        for (Direction d : presses) {
            const SimulationOutcome outcome = pressIntoScratch(from, d);
            if (!error_.empty() && outcome != SimulationOutcome::Won) break;
            if (outcome == SimulationOutcome::Won) {
                if (!winDepth) {
                    winDepth = depth + 1;
                    exampleParent = static_cast<int32_t>(i);
                    exampleMove = directionLetter(d);
                }
                wins = addCapped(wins, nodes[i].paths);
                if (options.firstWinOnly) break;
                continue;
            }
            if (outcome != SimulationOutcome::Undecided || winDepth) continue;
            keys_->write(scratch_, key_);
            // Full, a board met before still counts its paths; a new one ends the search.
            const bool full = static_cast<int64_t>(nodes.size()) >= options.maxStates;
            if (const std::optional<int32_t> known = keys_->find(key_)) {
                Node& met = nodes[static_cast<size_t>(*known)];
                if (met.depth == depth + 1) met.paths = addCapped(met.paths, nodes[i].paths);
                continue;
            }
            if (full) {
                limited = true;
                break;
            }
            if (!keep(scratch_, key_, static_cast<int32_t>(i), depth + 1, directionLetter(d), nodes[i].paths)) {
                tooLarge = true;
                break;
            }
        }
        if (limited || tooLarge || !error_.empty() || (winDepth && options.firstWinOnly)) break;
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
    } else if (tooLarge) {
        // Deciding would take more memory than the search may hold.
        result.verdict = SolveVerdict::TooLarge;
    } else if (limited || !error_.empty()) {
        // A search that could not finish says nothing about the level.
        result.verdict = SolveVerdict::Limit;
    } else {
        result.verdict = SolveVerdict::Unsolvable;
    }
    tracksBoard_ = false;
    onBoard_ = nullptr;
    restore(start);
    keys_->clear();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return result;
}

std::optional<int32_t> Solver::winsByRepeating(const BoardState& start, Direction direction, int32_t maxPresses) {
    const LooksStill still(simulation_.rules());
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
