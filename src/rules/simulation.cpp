// A headless run of one level: its controller, the move letters, the board built from files, the JSON.
#include "rules/simulation.h"

#include "engine/json_writer.h"
#include "level/level_file.h"
#include "store/player_controller.h"

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace quarro {

// ---- The controller ----

void SimulationRules::decide(SimulationOutcome decided) {
    // The first outcome stands: once the level is lost, a later win does not change it.
    if (outcome == SimulationOutcome::Undecided) outcome = decided;
}

void SimulationRules::lockOtherPlayers(int32_t playerId) {
    // Only a character that starts to fall asks for this: the level is lost from that moment.
    decide(SimulationOutcome::Lost);
    BoardRules::lockOtherPlayers(playerId);
}

void SimulationRules::levelWon() {
    decide(SimulationOutcome::Won);
}

void SimulationRules::levelLost() {
    decide(SimulationOutcome::Lost);
}

// Counts calls, whatever the move. `movesGiven_` instead goes up once per move handed out, so the
// two can differ.
void SimulationRules::playerMoved(const PlayerMove& /*pm*/) {
    ++movesAccepted;
}

// ---- Names and letters ----

std::optional<MoveInput> moveInputFromName(std::string_view name) {
    // Exact lower-case names; this is the inverse of `moveInputName`.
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
    // Reached just for a value outside the enumeration.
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

// Turns letters into moves and skips white space, so "LR UD" gives four moves. Empty text gives an
// empty list, which is not an error.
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
            // One byte is quoted. Escaping keeps the message printable and valid UTF-8 when that
            // byte is a control character or part of a longer character.
            JsonWriter::appendEscaped(shown, letters.substr(i, 1));
            // The position counts from 1 and includes white space: in "L x" the x is at position
            // 3.
            error = "moves: \"" + shown + "\" at position " + std::to_string(i + 1) +
                    " is not a move (the moves are the letters L, R, U and D)";
            return std::nullopt;
        }
        }
    }
    return moves;
}

namespace {

// Every return of nothing comes with a message in `error` that starts with the file's path.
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
    // Checked before reading, so an oversized file is not loaded into memory. A file of exactly
    // the limit is accepted.
    if (size > Resources::maxTextBytes) {
        error = file.string() + ": too large (" + std::to_string(size) + " bytes; at most " +
                std::to_string(Resources::maxTextBytes) + ")";
        return std::nullopt;
    }
    // Binary mode hands the bytes on unchanged, without line-end translation.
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
            // `create_directory` returns false for a folder that already exists, so the store
            // takes just a folder it made itself. On a clash the next of the 16 attempts draws
            // another number; if all fail, `root_` stays empty and `load` reports it.
            if (std::filesystem::create_directory(candidate, ec) && !ec) root_ = candidate;
        }
    }
    ~ScratchStore() {
        std::error_code ec;
        // An empty path means no folder was made, so there is nothing to remove. The error code
        // keeps the destructor from throwing.
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }
    // A copy would remove the same folder a second time, perhaps while the other still needs it.
    ScratchStore(const ScratchStore&) = delete;
    ScratchStore& operator=(const ScratchStore&) = delete;

    const std::filesystem::path& root() const { return root_; }

    bool put(const std::string& resourcePath, const std::string& text) {
        std::error_code ec;
        // "Levels/0" becomes "Levels/0.json" under the root, and its parent folder is made first.
        const std::filesystem::path file = root_ / (resourcePath + ".json");
        std::filesystem::create_directories(file.parent_path(), ec);
        std::ofstream out(file, std::ios::binary);
        out << text;
        // Closed before the check, because buffered text may fail to be written as late as this.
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

// Checks both files before building anything, then makes the engine and the store, the scene, and
// last the board. Each failure returns null with the reason in `error`.
std::unique_ptr<Simulation> Simulation::load(const std::filesystem::path& levelFile,
                                             const std::optional<std::filesystem::path>& hintsFile,
                                             const TemplateSetup& templates, std::string& error) {
    std::optional<std::string> levelText = readTextFile(levelFile, error);
    if (!levelText) return nullptr;
    std::string why;
    // Parsed here to report a bad file early. The text is kept as well, since the board reads it
    // again through the resource store.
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
    // Set before `open` hands this log to the settings store. The sink looks up the engine at each
    // line, so lines that arrive before it exists or after it has been released are dropped.
    simulation->storeLog_.setSink([raw = simulation.get()](const std::string& line) {
        if (raw->engine_) raw->engine_->log().write(line);
    });
    if (!simulation->open(error)) return nullptr;
    // The templates go in before the scene and the board are made. An empty function is skipped.
    if (templates) templates(simulation->engine_->templates());
    // Captures the raw pointer: the simulation is on the heap, so its address holds when the
    // owning pointer is returned.
    simulation->engine_->scenes().add("simulation", [raw = simulation.get()](Scene& scene) {
        raw->rules_ = &scene.createObject("Main Camera").addComponent<SimulationRules>();
        raw->rules_->platform = &scene.createObject("Platform");
        raw->rules_->settingsStore = raw->store_.get();
    });
    // The scene builder sets `rules_`, so a null here means it did not run.
    if (!simulation->engine_->scenes().loadNow("simulation") || !simulation->rules_) {
        error = "the board's scene could not be made";
        return nullptr;
    }
    {
        // The folder lasts for this block; leaving it, also by the error return, removes the
        // folder.
        ScratchStore scratch;
        if (scratch.root().empty() || !scratch.put("Levels/0", *levelText) || !scratch.put("Hints/0", hintsText)) {
            error = levelFile.string() + ": no scratch folder could be made to load it from";
            return nullptr;
        }
        simulation->engine_->resources() = Resources(scratch.root());
        // The level number has to be 0 here, as that is the number the files were stored under.
        simulation->rules_->loadLevel(simulation->rules_->selectedLevel);
        // Replaced before the folder goes, so that the engine does not keep a store whose files
        // have been removed.
        simulation->engine_->resources() = Resources();
    }
    simulation->rules_->unlockPlayerForIntroAnimation();
    // A first record of the characters, so that one lost in the very first frame can still be
    // reported.
    simulation->lastSeen_ = simulation->players();
    return simulation;
}

// Makes the engine before the store, so that what the store logs while opening has a log to go to.
bool Simulation::open(std::string& error) {
    engine_ = std::make_unique<Engine>();
    store_ = std::make_unique<SettingsStore>(SettingsStore::memoryPath, storeLog_);
    // The first-fall demonstration has been seen, so the characters' tutorial checks stay quiet.
    PlayerController(*store_).playerFirstFall();
    // Read back through a second controller, so the value has to come from the store itself.
    if (!PlayerController(*store_).playerFalledBefore()) {
        error = "the in-memory settings store does not keep values";
        return false;
    }
    return true;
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
                // The null keeps a cell's index in the array equal to its column.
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

} // namespace quarro
