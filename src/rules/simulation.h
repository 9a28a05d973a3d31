// A headless run of one level: the board built from a level file, moves handed to the characters, the outcome.
#pragma once

#include "engine/engine.h"
#include "store/settings_store.h"
#include "level/level_data.h"
#include "rules/board_rules.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarro {

// How a move reaches the characters: the four joystick operations, an arrow key going down, or a
// diagonal swipe of 100 px on each screen axis.
enum class MoveInput { Joystick, Keys, Swipe };

std::optional<MoveInput> moveInputFromName(std::string_view name);
std::string_view moveInputName(MoveInput input);

struct SimulationOptions {
    // The moves, one per letter; see `parseMoves`.
    std::vector<Direction> moves;
    MoveInput input = MoveInput::Joystick;
    // The moves name the direction to walk: a character in mirror mode is given the opposite press.
    bool walked = false;
    // Seconds the board has to stay at rest before the next move is handed out.
    float interval = 0;
    // When above 0: the moves come on a beat of `every` seconds of game time, as the game's hint replay
    // gives them: one on each beat, at rest or not, except that a beat on which a character is still
    // walking passes without one. `interval` is then not used.
    float every = 0;
    // The run ends after this much game time, decided or not.
    double maxSeconds = 300;
    int32_t fps = 60;
    uint64_t seed = 1;
    // Runs after every frame, for tools that film the run.
    std::function<void(Engine&)> afterFrame;
};

enum class SimulationOutcome { Won, Lost, Undecided };
std::string_view outcomeName(SimulationOutcome outcome);

struct SimulatedPlayer {
    int32_t id = 0;
    std::string code;
    int32_t row = 0;
    int32_t col = 0;
    bool finished = false;
    bool locked = false;
    bool falling = false;
    bool mirror = false;
    bool shown = false;
};

struct SimulatedPiece {
    int32_t id = 0;
    std::string code;
    bool shown = false;
    int32_t health = 0;
};

struct SimulationResult {
    using Grid = std::vector<std::vector<std::optional<SimulatedPiece>>>;

    SimulationOutcome result = SimulationOutcome::Undecided;
    double seconds = 0;
    uint64_t frames = 0;
    // Letters handed out, and requests that queued a step (summed over the characters).
    int32_t movesGiven = 0;
    int32_t movesAccepted = 0;
    // In the order of the level's characters.
    std::vector<SimulatedPlayer> players;
    // [row][column]; empty where the grid holds no piece.
    Grid grid;
    // Ids of the broken transfer destinations, in the order they broke.
    std::vector<int32_t> deleted;
    // The development log of the whole run, building included.
    std::vector<std::string> log;
};

// The board controller of a run without a scene around it. The end of a level plays as in the game
// (every character marked finished, the board crumbling on a loss, the other characters locked by a
// fall); this records the outcome. It has no panels, sounds, transitions, prompts or level selection,
// so the rest does nothing.
class SimulationRules : public BoardRules {
  public:
    SimulationOutcome outcome = SimulationOutcome::Undecided;
    // Requests that queued a step, over every character.
    int32_t movesAccepted = 0;
    int32_t selectedLevel = 0;

    void lockOtherPlayers(int32_t playerId) override;
    void levelWon() override;
    void levelLost() override;
    void showGameOverText() override {}
    void goGameToLevel(float /*delay*/) override {}
    void playerMoved(const PlayerMove& pm) override;
    void enableRecodPanel() override {}
    void disableRecordPanel() override {}
    int32_t getSelectedLevel() const override { return selectedLevel; }
    void playOlumYukariSound() override {}
    TutorialPrompts* getTutorialController() override { return nullptr; }
    void createFirstFallPlayerObject(Vec3 /*playerPosition*/, Vec3 /*dir*/) override {}
    void startOpenJoystickTutorial() override {}
    void startUseHintTutorial() override {}

  private:
    void decide(SimulationOutcome decided);
};

// The letters L, R, U and D, one move each; white space is skipped. Anything else is refused with
// `error` naming the character and its place.
std::optional<std::vector<Direction>> parseMoves(std::string_view letters, std::string& error);

// One level on a board of its own, played without a screen: the game's templates, loader, board
// builder, rules and characters, stepped frame by frame. The board is released at once (no intro);
// the settings are an in-memory store in which the first fall has been shown already, and the
// selected level is 0, so no tutorial prompt runs.
class Simulation {
  public:
    // Puts the game's object templates into the catalogue.
    using TemplateSetup = std::function<void(Templates&)>;

    // Reads and checks the level file and, when given, the hint file, and builds the board. Nothing,
    // with `error` naming the file and the reason, when one cannot be used.
    static std::unique_ptr<Simulation> load(const std::filesystem::path& levelFile,
                                            const std::optional<std::filesystem::path>& hintsFile,
                                            const TemplateSetup& templates, std::string& error);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // Plays the moves and runs on until the level is decided, nothing has changed on the board for
    // 2 s after the last move, or `maxSeconds` of game time have passed. Runs once per board.
    // Nothing, with `error` set, when the run cannot give the moves as asked (with `walked`, keys and
    // swipes reach every character alike, so they cannot serve characters in and out of mirror mode
    // at the same time).
    std::optional<SimulationResult> run(const SimulationOptions& options, std::string& error);

    // The state as it stands; `run` ends with it.
    SimulationResult snapshot() const;

    Engine& engine() { return *engine_; }
    SimulationRules& rules() { return *rules_; }

  private:
    struct Fingerprint;

    Simulation() = default;
    // The engine and the settings store.
    bool open(std::string& error);
    std::vector<SimulatedPlayer> players() const;

    // The store outlives the engine: the characters keep a front over it until they are destroyed.
    // Its own log forwards to the engine's while there is one.
    Log storeLog_;
    std::unique_ptr<SettingsStore> store_;
    std::unique_ptr<Engine> engine_;
    SimulationRules* rules_ = nullptr;
    // The characters as last seen, for one whose object has gone.
    std::vector<SimulatedPlayer> lastSeen_;
    int32_t movesGiven_ = 0;
    bool ran_ = false;
};

// The result as one JSON object, on one line.
std::string simulationJson(const SimulationResult& result);

} // namespace quarro
