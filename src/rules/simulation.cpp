// The headless run of one level: building it from files, handing out the moves, watching for the outcome.
#include "rules/simulation.h"
#include "engine/number_text.h"

#include "store/player_controller.h"
#include "level/level_file.h"
#include "play/joystick.h"
#include "play/player.h"
#include "rules/cube.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace quarro {

// ---- The controller ----

void SimulationRules::decide(SimulationOutcome decided) {
    if (outcome == SimulationOutcome::Undecided) outcome = decided;
}

void SimulationRules::lockOtherPlayers(int32_t playerId) {
    // Only a character that starts to fall asks for this: the level is lost from that moment.
    decide(SimulationOutcome::Lost);
    BoardRules::lockOtherPlayers(playerId);
}

void SimulationRules::nextLevel() {
    decide(SimulationOutcome::Won);
    setAllPlayersFinish();
}

void SimulationRules::gameOver() {
    decide(SimulationOutcome::Lost);
    if (isGameOver) return;
    setAllPlayersFinish();
    killPlayer();
    isGameOver = true;
}

void SimulationRules::gameOverPlayerFalled() {
    decide(SimulationOutcome::Lost);
    if (isGameOver) return;
    setAllPlayersFinish();
    isGameOver = true;
}

void SimulationRules::playerMoved(const PlayerMove& /*pm*/) {
    ++movesAccepted;
}

// ---- Names and letters ----

std::optional<MoveInput> moveInputFromName(std::string_view name) {
    if (name == "joystick") return MoveInput::Joystick;
    if (name == "keys") return MoveInput::Keys;
    if (name == "swipe") return MoveInput::Swipe;
    return std::nullopt;
}

std::string_view moveInputName(MoveInput input) {
    switch (input) {
    case MoveInput::Joystick: return "joystick";
    case MoveInput::Keys: return "keys";
    case MoveInput::Swipe: return "swipe";
    }
    return "joystick";
}

std::string_view outcomeName(SimulationOutcome outcome) {
    switch (outcome) {
    case SimulationOutcome::Won: return "won";
    case SimulationOutcome::Lost: return "lost";
    case SimulationOutcome::Undecided: return "undecided";
    }
    return "undecided";
}

std::optional<std::vector<Direction>> parseMoves(std::string_view letters, std::string& error) {
    std::vector<Direction> moves;
    for (size_t i = 0; i < letters.size(); ++i) {
        const char c = letters[i];
        switch (c) {
        case 'L': moves.push_back(Direction::LEFT); break;
        case 'R': moves.push_back(Direction::RIGHT); break;
        case 'U': moves.push_back(Direction::UP); break;
        case 'D': moves.push_back(Direction::DOWN); break;
        case ' ': case '\t': case '\n': case '\r': case '\f': case '\v': break;
        default: {
            std::string shown;
            JsonWriter::appendEscaped(shown, letters.substr(i, 1));
            error = "moves: \"" + shown + "\" at position " + std::to_string(i + 1) +
                    " is not a move (the moves are the letters L, R, U and D)";
            return std::nullopt;
        }
        }
    }
    return moves;
}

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

std::optional<std::string> readTextFile(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = file.string() + ": " + (std::filesystem::exists(file, ec) ? "not a file" : "no such file");
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = file.string() + ": cannot be read (" + ec.message() + ")";
        return std::nullopt;
    }
    if (size > Resources::maxTextBytes) {
        error = file.string() + ": too large (" + std::to_string(size) + " bytes; at most " +
                std::to_string(Resources::maxTextBytes) + ")";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    return text.str();
}

// The game reads its levels from the resource store, addressed as "Levels/<n>". A run gets a store
// of its own holding its level as level 0 and its hints as hints 0, for as long as the board is built.
class ScratchStore {
  public:
    ScratchStore() {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) return;
        std::random_device entropy;
        for (int attempt = 0; attempt < 16 && root_.empty(); ++attempt) {
            std::filesystem::path candidate = base / ("quarro-sim-" + std::to_string(entropy()));
            if (std::filesystem::create_directory(candidate, ec) && !ec) root_ = candidate;
        }
    }
    ~ScratchStore() {
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }
    ScratchStore(const ScratchStore&) = delete;
    ScratchStore& operator=(const ScratchStore&) = delete;

    const std::filesystem::path& root() const { return root_; }

    bool put(const std::string& resourcePath, const std::string& text) {
        std::error_code ec;
        const std::filesystem::path file = root_ / (resourcePath + ".json");
        std::filesystem::create_directories(file.parent_path(), ec);
        std::ofstream out(file, std::ios::binary);
        out << text;
        out.close();
        return !ec && out.good();
    }

  private:
    std::filesystem::path root_;
};

} // namespace

// ---- Building ----

Simulation::~Simulation() {
    // The engine goes first: its characters hold fronts over the store.
    engine_.reset();
    store_.reset();
}

std::unique_ptr<Simulation> Simulation::load(const std::filesystem::path& levelFile,
                                             const std::optional<std::filesystem::path>& hintsFile,
                                             const TemplateSetup& templates, std::string& error) {
    std::optional<std::string> levelText = readTextFile(levelFile, error);
    if (!levelText) return nullptr;
    std::string why;
    if (!readLevelText(*levelText, why)) {
        error = levelFile.string() + ": " + why;
        return nullptr;
    }
    // A level played without hints has an empty hint list.
    std::string hintsText = "{\"hints\": []}";
    if (hintsFile) {
        std::optional<std::string> text = readTextFile(*hintsFile, error);
        if (!text) return nullptr;
        if (!readHintsText(*text, why)) {
            error = hintsFile->string() + ": " + why;
            return nullptr;
        }
        hintsText = std::move(*text);
    }

    std::unique_ptr<Simulation> simulation(new Simulation());
    simulation->storeLog_.setSink([raw = simulation.get()](const std::string& line) {
        if (raw->engine_) raw->engine_->log().write(line);
    });
    if (!simulation->open(error)) return nullptr;
    if (templates) templates(simulation->engine_->templates());
    simulation->engine_->scenes().add("simulation", [raw = simulation.get()](Scene& scene) {
        raw->rules_ = &scene.createObject("Main Camera").addComponent<SimulationRules>();
        raw->rules_->platform = &scene.createObject("Platform");
        raw->rules_->settingsStore = raw->store_.get();
    });
    if (!simulation->engine_->scenes().loadNow("simulation") || !simulation->rules_) {
        error = "the board's scene could not be made";
        return nullptr;
    }
    {
        ScratchStore scratch;
        if (scratch.root().empty() || !scratch.put("Levels/0", *levelText) || !scratch.put("Hints/0", hintsText)) {
            error = levelFile.string() + ": no scratch folder could be made to load it from";
            return nullptr;
        }
        simulation->engine_->resources() = Resources(scratch.root());
        simulation->rules_->loadLevel(simulation->rules_->selectedLevel);
        simulation->engine_->resources() = Resources();
    }
    simulation->rules_->unlockPlayerForIntroAnimation();
    simulation->lastSeen_ = simulation->players();
    return simulation;
}

bool Simulation::open(std::string& error) {
    engine_ = std::make_unique<Engine>();
    store_ = std::make_unique<SettingsStore>(SettingsStore::memoryPath, storeLog_);
    // The first-fall demonstration has been seen, so the characters' tutorial checks stay quiet.
    PlayerController(*store_).playerFirstFall();
    if (!PlayerController(*store_).playerFalledBefore()) {
        error = "the in-memory settings store does not keep values";
        return false;
    }
    return true;
}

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

// ---- JSON ----

std::string simulationJson(const SimulationResult& result) {
    JsonWriter w;
    w.beginObject();
    w.key("result").value(outcomeName(result.result));
    w.key("seconds").value(result.seconds);
    w.key("frames").value(result.frames);
    w.key("movesGiven").value(result.movesGiven);
    w.key("movesAccepted").value(result.movesAccepted);
    w.key("players").beginArray();
    for (const SimulatedPlayer& p : result.players) {
        w.beginObject();
        w.key("id").value(p.id);
        w.key("code").value(p.code);
        w.key("row").value(p.row);
        w.key("col").value(p.col);
        w.key("finished").value(p.finished);
        w.key("locked").value(p.locked);
        w.key("falling").value(p.falling);
        w.key("mirror").value(p.mirror);
        w.key("shown").value(p.shown);
        w.endObject();
    }
    w.endArray();
    w.key("grid").beginArray();
    for (const auto& row : result.grid) {
        w.beginArray();
        for (const auto& cell : row) {
            if (!cell) {
                w.null();
                continue;
            }
            w.beginObject();
            w.key("id").value(cell->id);
            w.key("code").value(cell->code);
            w.key("shown").value(cell->shown);
            w.key("health").value(cell->health);
            w.endObject();
        }
        w.endArray();
    }
    w.endArray();
    w.key("deleted").beginArray();
    for (int32_t id : result.deleted)
        w.value(id);
    w.endArray();
    w.key("log").beginArray();
    for (const std::string& line : result.log)
        w.value(line);
    w.endArray();
    w.endObject();
    return w.text();
}

void JsonWriter::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasMember_.empty()) {
        if (hasMember_.back()) out_ += ',';
        hasMember_.back() = true;
    }
}

JsonWriter& JsonWriter::beginObject() {
    separate();
    out_ += '{';
    hasMember_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    out_ += '}';
    if (!hasMember_.empty()) hasMember_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    out_ += '[';
    hasMember_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    out_ += ']';
    if (!hasMember_.empty()) hasMember_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    out_ += '"';
    appendEscaped(out_, name);
    out_ += "\":";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    separate();
    out_ += '"';
    appendEscaped(out_, text);
    out_ += '"';
    return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
    separate();
    out_ += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::value(int64_t number) {
    separate();
    out_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(uint64_t number) {
    separate();
    out_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(double number) {
    if (!std::isfinite(number)) return null();
    separate();
    // The shortest text that reads back as the same double.
    out_ += formatDouble(number);
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    out_ += "null";
    return *this;
}

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0 when it is not one (overlong
// forms, surrogates and code points above U+10FFFF included).
size_t utf8SequenceLength(std::string_view s) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else
        return 0;
    if (s.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

} // namespace

void JsonWriter::appendEscaped(std::string& out, std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const size_t length = utf8SequenceLength(text.substr(i));
            if (length == 0) {
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
        ++i;
    }
}

} // namespace quarro
