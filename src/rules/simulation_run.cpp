// The headless run of one level: handing out the moves, watching for the outcome, the state it ends in.
#include "rules/simulation.h"

#include "play/joystick.h"
#include "play/player.h"
#include "rules/cube.h"

#include <cstdint>

namespace quarro {

namespace {

constexpr float swipeTravel = 100;
// After the last move, a board that has not changed for this long will not change any more.
constexpr double quietSecondsToEnd = 2;

Key arrowKey(Direction d) {
    switch (d) {
    case Direction::UP: return Key::Up;
    case Direction::DOWN: return Key::Down;
    case Direction::LEFT: return Key::Left;
    case Direction::RIGHT: return Key::Right;
    }
    return Key::Up;
}

// Screen travel of the diagonal swipe that means `d` (y upward): the board's axes run diagonally
// across the screen.
Vec2 swipeTravelOf(Direction d) {
    switch (d) {
    case Direction::UP: return {-swipeTravel, swipeTravel};
    case Direction::LEFT: return {-swipeTravel, -swipeTravel};
    case Direction::RIGHT: return {swipeTravel, swipeTravel};
    case Direction::DOWN: return {swipeTravel, -swipeTravel};
    }
    return {};
}

PlayerBase* characterOf(const Handle<GameObject>& character) {
    return character ? character->getComponent<PlayerBase>() : nullptr;
}

// Whether this character reads the pointer and the arrow keys in this frame.
bool readsGestures(const GameObject& object, const PlayerBase& p) {
    return object.activeInHierarchy() && !p.paused && !p.falling && !p.locked && !p.finished &&
           !p.introAnimationWaiting && !p.cubeMoving;
}
} // namespace

// ---- Running ----

// What the rules can see change: the characters, the grid, the lists, the travelling pieces. The
// looks (fades, animations) are left out.
struct Simulation::Fingerprint {
    std::vector<uintptr_t> objects;
    std::vector<float> values;
    bool operator==(const Fingerprint&) const = default;

    void add(bool flag) { values.push_back(flag ? 1.0f : 0.0f); }
    void add(float value) { values.push_back(value); }
    void add(int32_t value) { values.push_back(static_cast<float>(value)); }
    void add(Vec3 v) {
        values.push_back(v.x);
        values.push_back(v.y);
        values.push_back(v.z);
    }
    void add(const void* object) { objects.push_back(reinterpret_cast<uintptr_t>(object)); }

    void addCharacter(const GameObject* object, const PlayerBase* p) {
        add(object);
        if (!object || !p) return;
        add(object->localPosition);
        add(object->shown());
        add(p->pInfo.x);
        add(p->pInfo.y);
        add(p->walking);
        add(p->falling);
        add(p->locked);
        add(p->finished);
        add(p->mirror);
        add(p->playerMovingOnCube);
        add(p->cubeMoving);
        add(p->waitForWalkingMovement);
        add(static_cast<int32_t>(p->moveQueue.size()));
        add(static_cast<int32_t>(p->temporaryMoveQueue.size()));
        for (Vec3 d : p->moveQueue)
            add(d);
    }
    void addPiece(const GameObject* object) {
        add(object);
        const CubeBase* cube = object ? object->getComponent<CubeBase>() : nullptr;
        if (!cube) return;
        add(object->shown());
        add(cube->cubeInfo.health);
        add(cube->isDied);
        add(cube->moving);
        if (cube->moving) add(object->localPosition);
    }
};

namespace {

struct Clock {
    int32_t fps = 60;
    uint64_t frames = 0;
    float dt() const { return 1.0f / static_cast<float>(fps); }
    double seconds() const { return static_cast<double>(frames) / static_cast<double>(fps); }
};

} // namespace

std::optional<SimulationResult> Simulation::run(const SimulationOptions& options, std::string& error) {
    if (ran_) {
        error = "a board is played only once";
        return std::nullopt;
    }
    if (options.fps < 1) {
        error = "fps must be at least 1";
        return std::nullopt;
    }
    ran_ = true;
    Engine& e = *engine_;
    SimulationRules& rules = *rules_;
    e.random().seed(options.seed);

    Clock clock{options.fps, 0};
    const float dt = clock.dt();
    auto step = [&] {
        e.step(dt);
        ++clock.frames;
        if (options.afterFrame) options.afterFrame(e);
        for (const auto& character : rules.playerCubes)
            if (const PlayerBase* p = characterOf(character);
                p && p->falling && rules.outcome == SimulationOutcome::Undecided)
                rules.outcome = SimulationOutcome::Lost;
        std::vector<SimulatedPlayer> now = players();
        for (size_t i = 0; i < now.size() && i < lastSeen_.size(); ++i)
            if (rules.playerCubes[i]) lastSeen_[i] = now[i];
    };
    auto atRest = [&] {
        if (!rules.cubeMovingList.empty()) return false;
        for (const auto& character : rules.playerCubes) {
            const PlayerBase* p = characterOf(character);
            // A hidden character does not walk: a step it has queued waits until it is shown.
            if (!p || !character->activeInHierarchy()) continue;
            if (p->walking || !p->moveQueue.empty() || p->playerMovingOnCube) return false;
        }
        return true;
    };
    auto fingerprint = [&] {
        Fingerprint f;
        for (const auto& character : rules.playerCubes)
            f.addCharacter(character.get(), characterOf(character));
        for (int32_t r = 0; r < rules.platformCubes.height(); ++r)
            for (int32_t c = 0; c < rules.platformCubes.width(); ++c)
                f.addPiece(rules.platformCubes.at(r, c).get());
        for (const auto& pushed : rules.moveConflict)
            f.addPiece(pushed.get());
        for (int32_t id : rules.cubeMovingList)
            f.add(id);
        f.add(static_cast<int32_t>(rules.deletedCubes.size()));
        return f;
    };
    // The press each character needs for `move`.
    auto pressFor = [&](const PlayerBase& p, Direction move) {
        return options.walked && p.mirror ? oppositeDirection(move) : move;
    };

    // The hint replay's beat: every `every` seconds a move is handed out, unless a character is still
    // walking or has a step queued, when that beat passes and the move waits for the next.
    double nextBeat = options.every;
    auto onBeat = [&] {
        if (clock.seconds() + 1e-9 < nextBeat) return false;
        nextBeat += options.every;
        for (const auto& character : rules.playerCubes)
            if (const PlayerBase* p = characterOf(character); p && (p->isPlayerWalking() || !p->moveQueue.empty()))
                return false;
        return true;
    };

    // The first frame starts every component; moves are handed out from the second frame on.
    step();
    size_t next = 0;
    double restSeconds = 0;
    double quietSeconds = 0;
    std::optional<Vec2> swipeEnd;
    Fingerprint last = fingerprint();
    const Vec2 swipeStart{static_cast<float>(e.screen().width) / 2, static_cast<float>(e.screen().height) / 2};

    while (rules.outcome == SimulationOutcome::Undecided && clock.seconds() < options.maxSeconds) {
        if (swipeEnd) {
            e.input().releasePointer(*swipeEnd);
            swipeEnd.reset();
        } else if (next < options.moves.size() && (options.every > 0 ? onBeat() : atRest() && restSeconds + 1e-9 >= options.interval)) {
            const Direction move = options.moves[next++];
            ++movesGiven_;
            restSeconds = 0;
            if (options.input == MoveInput::Joystick && !options.walked) {
                joystickPress(rules, move);
            } else if (options.input == MoveInput::Joystick) {
                // One button per character, as the hint replay presses them.
                for (const auto& character : rules.playerCubes)
                    if (PlayerBase* p = characterOf(character)) joystickPress(*p, pressFor(*p, move));
            } else {
                // Keys and swipes reach every character alike: one press has to serve all that read it.
                std::optional<Direction> press;
                for (const auto& character : rules.playerCubes) {
                    const PlayerBase* p = characterOf(character);
                    if (!p || !readsGestures(*character, *p)) continue;
                    if (press && *press != pressFor(*p, move)) {
                        error = "move " + std::to_string(next) + ": --walked with --input " +
                                std::string(moveInputName(options.input)) +
                                " cannot serve characters in and out of mirror mode at once; use --input joystick";
                        return std::nullopt;
                    }
                    press = pressFor(*p, move);
                }
                const Direction given = press.value_or(move);
                if (options.input == MoveInput::Keys) {
                    e.input().pressKey(arrowKey(given));
                } else {
                    e.input().pressPointer(swipeStart);
                    swipeEnd = swipeStart + swipeTravelOf(given);
                }
            }
        }

        step();
        restSeconds = atRest() ? restSeconds + dt : 0;
        if (next < options.moves.size() || swipeEnd) continue;
        Fingerprint now = fingerprint();
        quietSeconds = now == last ? quietSeconds + dt : 0;
        last = std::move(now);
        if (quietSeconds + 1e-9 >= quietSecondsToEnd) break;
    }

    SimulationResult result = snapshot();
    result.frames = clock.frames;
    result.seconds = clock.seconds();
    return result;
}

std::vector<SimulatedPlayer> Simulation::players() const {
    std::vector<SimulatedPlayer> out;
    for (size_t i = 0; i < rules_->playerCubes.size(); ++i) {
        const auto& character = rules_->playerCubes[i];
        const PlayerBase* p = characterOf(character);
        if (!p) {
            out.push_back(i < lastSeen_.size() ? lastSeen_[i] : SimulatedPlayer{});
            out.back().shown = false;
            continue;
        }
        out.push_back({p->pInfo.playerId, p->pInfo.code, p->pInfo.x, p->pInfo.y, p->finished, p->locked, p->falling,
                       p->mirror, character->shown()});
    }
    return out;
}

SimulationResult Simulation::snapshot() const {
    SimulationResult result;
    result.result = rules_->outcome;
    result.movesGiven = movesGiven_;
    result.movesAccepted = rules_->movesAccepted;
    result.players = players();
    const LevelDO& level = rules_->getLoadedLevel();
    for (int32_t r = 0; r < level.height; ++r) {
        auto& row = result.grid.emplace_back();
        for (int32_t c = 0; c < level.width; ++c) {
            const GameObject* piece =
                rules_->platformCubes.contains(r, c) ? rules_->platformCubes.at(r, c).get() : nullptr;
            const CubeBase* cube = piece ? piece->getComponent<CubeBase>() : nullptr;
            if (!cube) {
                row.emplace_back();
                continue;
            }
            row.emplace_back(SimulatedPiece{cube->cubeInfo.cubeId, cube->cubeInfo.cubeCode, piece->shown(),
                                            cube->cubeInfo.health});
        }
    }
    for (const DeletedCube& deleted : rules_->deletedCubes)
        result.deleted.push_back(deleted.cubeId);
    result.log = engine_->log().lines();
    return result;
}

} // namespace quarro
