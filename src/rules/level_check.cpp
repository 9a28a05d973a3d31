// The check of the shipped content: levels and hints played through the simulator, language files compared
// with their records.
#include "rules/level_check.h"

#include "engine/json.h"
#include "engine/json_writer.h"
#include "engine/number_text.h"
#include "engine/resources.h"
#include "level/level_file.h"
#include "play/hint_test.h"
#include "rules/solver.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <utility>

namespace quarro {

// ---- The keys of a language file ----

namespace {

// Stands in for any field when counting the fields of a record; only used where nothing is evaluated.
struct AnyField {
    // Has no body because it is named only in unevaluated expressions; the conversion to any type
    // lets it stand for a field of any type.
    template <class T> operator T() const;
};

// The number of fields of an aggregate: the most initializers it takes.
template <class T, class... Fields> constexpr size_t fieldCount() {
    // Tries one more initializer at a time. For a record of four fields, one to four AnyField
    // values are accepted and a fifth is refused, so the recursion ends with four in the pack and
    // returns 4.
    if constexpr (requires { T{std::declval<Fields>()..., AnyField{}}; })
        return fieldCount<T, Fields..., AnyField>();
    else
        return sizeof...(Fields);
}

// The keys of each record, in field order. The counts below keep them from drifting away from the
// records: a field added to a record fails the build until its key is listed here, and the language
// tests read every listed key through the file reader.
constexpr std::array<std::string_view, 4> restartPanelKeys = {"title", "message", "yes", "no"};
// Also used for quitGamePanel, so a key added here is required in both panels.
constexpr std::array<std::string_view, 6> showHintPanelKeys = {"title", "message",    "yes",
                                                               "no",    "noHintText", "ok"};
constexpr std::array<std::string_view, 9> iapPanelKeys = {
    "successTitle", "successMessage", "failTitle", "failMessage", "ok",
    "messageTitle", "waiting",        "removeAds", "adsRemoved"};
constexpr std::array<std::string_view, 2> rateUsPanelKeys = {"rateus", "later"};
constexpr std::array<std::string_view, 6> servicesPanelKeys = {
    "consentTitle", "consentMessage", "consentOk", "restorePurchases", "adHeading", "adTutorial"};
constexpr std::array<std::string_view, 2> tutorialIntroKeys = {"title", "ok"};
constexpr std::array<std::string_view, 4> connectionPanelKeys = {"title", "message", "retry", "waiting"};
constexpr std::array<std::string_view, 2> lobbyKeys = {"tapToStart", "pressAnyKey"};
constexpr std::array<std::string_view, 7> settingsPanelKeys = {
    "music", "sound", "joystick", "reducedMotion", "deadEndNotice", "language", "languageNote"};
// The size is written out, so a new key needs it raised as well: more initializers than the size
// do not compile.
constexpr std::array<std::string_view, 32> tutorialPanelKeys = {
    "crossOverAllCubeText",   "firstFallMessage",       "playerFreeText",      "menuButtonHandText",
    "settingsButtonHandText", "joystickButtonHandText", "closeMenuText",       "tapJoyStickText",
    "useHintButtonText",      "bonusHintText",          "useHintMovementText", "staticTitle",
    "panel1Description",      "panel2Description",      "panel3Description",   "panel4Description",
    "panel5Description",      "panel6Description",      "panel7Description",   "panel8Description",
    "panel9Description",      "panel10Description",     "panel11Description",  "panel12Description",
    "panel13Description",     "panel14Description",     "panel15Description",  "panel16Description",
    "panel17Description",     "panel18Description",     "finishDescription",   "ok"};

constexpr std::array<std::string_view, 10> gamePanelKeys = {
    "undo",       "restart",           "info",          "ok",           "fellIntoGap", "fellOffBoard",
    "piecesLeft", "lastCharacterLost", "levelComplete", "noWayToFinish"};

// Compares counts, not names or order: the ten keys above must meet a GamePanelLang that takes ten
// initializers.
static_assert(gamePanelKeys.size() == fieldCount<GamePanelLang>());
static_assert(restartPanelKeys.size() == fieldCount<RestartPanelLang>());
static_assert(showHintPanelKeys.size() == fieldCount<ShowHintPanelLang>());
static_assert(iapPanelKeys.size() == fieldCount<IAPPanelLang>());
static_assert(rateUsPanelKeys.size() == fieldCount<RateUsPanelLang>());
static_assert(servicesPanelKeys.size() == fieldCount<ServicesPanelLang>());
static_assert(tutorialIntroKeys.size() == fieldCount<TutorialIntroLang>());
static_assert(connectionPanelKeys.size() == fieldCount<GSConnectionTestPanelLang>());
static_assert(tutorialPanelKeys.size() == fieldCount<TutorialPanelLang>());
static_assert(lobbyKeys.size() == fieldCount<LobbyLang>());
static_assert(settingsPanelKeys.size() == fieldCount<SettingsPanelLang>());

// A key of the language file itself: a text, a list of texts, or a panel record with its keys.
struct TopKey {
    std::string_view key;
    // Set for a list that must hold one entry per level; checkLanguage compares its length with
    // the level count.
    bool perLevel = false;
    // Null marks a plain text or list. For a panel it points into one of the key arrays above,
    // which live as long as the program.
    const std::string_view* fields = nullptr;
    size_t fieldCount = 0;
};

constexpr TopKey text(std::string_view key, bool perLevel = false) {
    return {key, perLevel, nullptr, 0};
}
// Keeps a pointer into the array, not a copy, so the array passed in must have static storage. The
// size N is taken from the array type, so it cannot disagree with the data.
template <size_t N>
constexpr TopKey record(std::string_view key, const std::array<std::string_view, N>& fields) {
    return {key, false, fields.data(), N};
}

// The top level of a language file. A key marked true is a list with one entry per level; a record
// entry brings in its panel's keys.
constexpr std::array<TopKey, 19> languageFileKeys = {
    text("watchVideo", true),
    text("introduction", true),
    text("gameover"),
    text("play"),
    text("pause"),
    record("restartPanel", restartPanelKeys),
    record("showHintPanel", showHintPanelKeys),
    record("quitGamePanel", showHintPanelKeys),
    record("iapPanel", iapPanelKeys),
    record("rateUsPanel", rateUsPanelKeys),
    record("tutorialPanel", tutorialPanelKeys),
    record("tutorialIntro", tutorialIntroKeys),
    record("gSConnectionTestPanelLang", connectionPanelKeys),
    text("videoTitle"),
    text("videoDescription", true),
    record("gamePanel", gamePanelKeys),
    record("lobby", lobbyKeys),
    record("settingsPanel", settingsPanelKeys),
    record("servicesPanel", servicesPanelKeys),
};
// Guards the top level the way the asserts above guard the panels: a field added to LanguageDO
// does not compile until it has an entry here.
static_assert(languageFileKeys.size() == fieldCount<LanguageDO>());

} // namespace

// Flattens the two-level table into one list, built on the first call and shared by later ones.
// The views in it point at string literals, so they stay valid.
const std::vector<LanguageKey>& languageKeys() {
    static const std::vector<LanguageKey> keys = [] {
        std::vector<LanguageKey> out;
        for (const TopKey& top : languageFileKeys) {
            // A key without a record gets an empty record name, by which checkLanguage knows to
            // look at the root. So gameover gives one entry, while restartPanel gives four, from
            // title to no, and none for itself.
            if (!top.fields) out.push_back({{}, top.key, top.perLevel});
            // For a plain text the field count is 0 and the loop adds nothing.
            for (size_t i = 0; i < top.fieldCount; ++i)
                out.push_back({top.key, top.fields[i], false});
        }
        return out;
    }();
    return keys;
}

// Twelve moves in play order. checkTutorial plays them on a fresh board and expects the last of
// them to leave the level won.
const std::vector<Direction>& tutorialScriptMoves() {
    // Swipes right, right, down, down; joystick left, left, down, down; after the hint, joystick
    // down, right, up, right.
    static const std::vector<Direction> moves = {Direction::RIGHT, Direction::RIGHT, Direction::DOWN,
                                                 Direction::DOWN,  Direction::LEFT,  Direction::LEFT,
                                                 Direction::DOWN,  Direction::DOWN,  Direction::DOWN,
                                                 Direction::RIGHT, Direction::UP,    Direction::RIGHT};
    return moves;
}

// ---- Checking ----

namespace {

constexpr std::string_view tutorialName = "tutorial";

// A level file is named by its number in decimal without leading zeros, from 1.
std::optional<int32_t> levelNumberOf(std::string_view name) {
    // Refuses the empty name, 0 and names such as 07, so that no two file names give the same
    // number.
    if (name.empty() || name.front() == '0') return std::nullopt;
    int32_t number = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), number);
    // The whole name must be used up: 12a stops at the a and is refused. A number too large for 32
    // bits sets the error code, and -3 parses but falls below 1.
    if (ec != std::errc() || end != name.data() + name.size() || number < 1) return std::nullopt;
    return number;
}

class Checker {
  public:
    // The templates are held by reference and must outlive the checker.
    Checker(const std::filesystem::path& root, const Simulation::TemplateSetup& templates)
        : resources_(root), templates_(templates) {}

    LevelCheckReport run() {
        const std::vector<std::string> levelNames = resources_.list("Levels");
        const std::vector<std::string> hintNames = resources_.list("Hints");
        const std::set<std::string> hints(hintNames.begin(), hintNames.end());

        std::set<int32_t> numbers;
        bool hasTutorial = false;
        for (const std::string& name : levelNames) {
            if (name == tutorialName) {
                hasTutorial = true;
            } else if (std::optional<int32_t> number = levelNumberOf(name)) {
                numbers.insert(*number);
            } else {
                fail(file("Levels/" + name),
                     "not a level file name (levels are named 1, 2, 3 ... or \"tutorial\")");
            }
        }
        report_.levelCount = numbers.empty() ? 0 : *numbers.rbegin();
        if (numbers.empty()) fail(resources_.root() / "Levels", "no level files");
        for (int32_t n = 1; n <= report_.levelCount; ++n)
            if (!numbers.contains(n))
                fail(file("Levels/" + std::to_string(n)), "missing: the levels must run from 1 to " +
                                                              std::to_string(report_.levelCount) +
                                                              " without a gap");

        for (int32_t n : numbers)
            checkLevel(n, hints.contains(std::to_string(n)));
        warnOutOfLine();
        for (const std::string& name : hintNames) {
            const std::optional<int32_t> number = levelNumberOf(name);
            const bool ofLevel = name == tutorialName ? hasTutorial : number && numbers.contains(*number);
            if (!ofLevel) fail(file("Hints/" + name), "a hint file without a level file");
        }
        checkTutorial(hasTutorial, hints.contains(std::string(tutorialName)));
        checkLanguages();
        return std::move(report_);
    }

  private:
    std::string file(const std::string& path) const { return resources_.describe(path).string(); }
    void fail(const std::filesystem::path& where, std::string reason) {
        report_.failures.push_back({where.string(), std::move(reason)});
    }

    // Loads a text and hands it to the given reader, turning either failure into a report entry.
    // Callers get an empty result and need not report it again.
    template <class Record, class Read> std::optional<Record> read(const std::string& path, Read readText) {
        std::string error;
        std::optional<std::string> text = resources_.loadText(path, &error);
        if (!text) {
            // An empty error text after a failed load is reported as a missing file.
            fail(file(path), error.empty() ? "missing" : error);
            return std::nullopt;
        }
        std::optional<Record> record = readText(*text, error);
        if (!record) fail(file(path), error);
        return record;
    }

    static LevelReport describeLevel(const LevelDO& level) {
        LevelReport out;
        out.width = level.width;
        out.height = level.height;
        // An ordered map, so the pieces come out sorted by code whatever their order in the level.
        std::map<std::string, int32_t> pieces;
        // Cells of type e are left out of the counts. A row of f, td, e, td gives f 1 and td 2.
        for (const LevelRowDO& row : level.level)
            for (const LevelCubeDO& cell : row.row)
                if (cell.type != "e") ++pieces[cell.type];
        out.pieces.assign(pieces.begin(), pieces.end());
        for (const LevelPlayerDO& player : level.players)
            out.characters.push_back(player.type);
        return out;
    }

    // Plays `moves` on a fresh board of the level; the outcome, or nothing when the run could not be made.
    // With `every` above 0 the moves come on that beat of game time, at rest or not.
    std::optional<SimulationOutcome> play(const std::string& levelPath, const std::string& hintsPath,
                                          std::vector<Direction> moves, bool walked, float every = 0) {
        std::string error;
        std::unique_ptr<Simulation> simulation = Simulation::load(
            resources_.describe(levelPath), resources_.describe(hintsPath), templates_, error);
        if (!simulation) {
            fail(file(levelPath), error);
            return std::nullopt;
        }
        SimulationOptions options;
        options.moves = std::move(moves);
        options.walked = walked;
        options.every = every;
        std::optional<SimulationResult> result = simulation->run(options, error);
        if (!result) {
            fail(file(levelPath), error);
            return std::nullopt;
        }
        return result->result;
    }

    // The level's result is "won" while every path so far has won, else the first other outcome.
    static void settle(LevelReport& level, bool firstPath, std::string_view outcome) {
        // The first path sets the result whatever the record held before. After won, lost, won the
        // result stays lost, because a later win does not replace another outcome.
        if (firstPath || level.result == "won") level.result = std::string(outcome);
    }
    static void countMoves(LevelReport& level, size_t moves) {
        const auto count = static_cast<int32_t>(moves);
        // Keeps the smaller count: paths of 14, 11 and 12 moves leave 11.
        if (!level.shortestMoves || count < *level.shortestMoves) level.shortestMoves = count;
    }

    // Does as much as the files allow: an unreadable level still gets a report line with its
    // number, and a missing hint file does not stop the search.
    void checkLevel(int32_t number, bool hasHints) {
        const std::string levelPath = "Levels/" + std::to_string(number);
        const std::string hintsPath = "Hints/" + std::to_string(number);
        std::optional<LevelDO> level = read<LevelDO>(
            levelPath, [](std::string_view text, std::string& error) { return readLevelText(text, error); });
        LevelReport out = level ? describeLevel(*level) : LevelReport{};
        out.number = number;
        std::optional<HintsDO> hintFile;
        if (hasHints)
            hintFile = read<HintsDO>(hintsPath, readHintsText);
        else
            fail(file(hintsPath), "missing: every level needs a hint file");
        if (hintFile) out.hintPaths = static_cast<int32_t>(hintFile->hints.size());
        if (hintFile && hintFile->hints.empty())
            fail(file(hintsPath),
                 "no hint path: nothing shows that level " + std::to_string(number) + " can be won");
        // The hints must be replayed before the search, which compares its own win with the
        // shortest move count they leave in the report.
        if (level && hintFile) {
            for (size_t i = 0; i < hintFile->hints.size(); ++i)
                replayHint(out, levelPath, hintsPath, i, hintFile->hints[i]);
        }
        if (level) search(out, levelPath);
        report_.levels.push_back(std::move(out));
    }

    // Each hint text is a whole solution: played from a fresh board, every character given the
    // press that makes it walk the hint's direction, as the hint replay test does.
    void replayHint(LevelReport& level, const std::string& levelPath, const std::string& hintsPath,
                    size_t index, const std::string& hint) {
        const std::string which = "hint " + std::to_string(index + 1) + " " + jsonQuoted(hint);
        const bool first = index == 0;
        std::string error;
        std::optional<std::vector<Direction>> moves = parseMoves(hint, error);
        if (!moves) {
            // The reason without parseMoves' own "moves: " in front.
            fail(file(hintsPath), which + ": " + error.substr(error.find(": ") + 2));
            settle(level, first, "bad hint");
            return;
        }
        if (moves->empty()) {
            fail(file(hintsPath), which + ": no moves");
            settle(level, first, "bad hint");
            return;
        }
        const size_t count = moves->size();
        const std::optional<SimulationOutcome> outcome = play(levelPath, hintsPath, *moves, true);
        if (!outcome) {
            settle(level, first, "not played");
            return;
        }
        countMoves(level, count);
        if (*outcome != SimulationOutcome::Won) {
            settle(level, first, outcomeName(*outcome));
            fail(file(hintsPath), which + " does not win level " + std::to_string(level.number) +
                                      ": the level is " + std::string(outcomeName(*outcome)) + " after " +
                                      std::to_string(count) + (count == 1 ? " move" : " moves"));
            return;
        }
        // The game's hint replay gives the same moves on a beat of its own, and clocks and gliding
        // pieces go on between them: the path must win at that pace too.
        const std::optional<SimulationOutcome> paced =
            play(levelPath, hintsPath, std::move(*moves), true, HintTest::kMoveInterval);
        if (!paced) {
            settle(level, first, "not played");
            return;
        }
        settle(level, first, outcomeName(*paced));
        if (*paced != SimulationOutcome::Won)
            fail(file(hintsPath), which + " does not win level " + std::to_string(level.number) +
                                      " at the hint replay's pace of one move every " +
                                      formatDouble(HintTest::kMoveInterval) + " s: the level is " +
                                      std::string(outcomeName(*paced)));
    }

    // The whole search from the start: the level must be solvable, not much shorter than its hints
    // say, and not won by pressing one direction over and over.
    void search(LevelReport& level, const std::string& levelPath) {
        std::string error;
        std::unique_ptr<Simulation> simulation =
            Simulation::load(resources_.describe(levelPath), std::nullopt, templates_, error);
        if (!simulation) {
            fail(file(levelPath), error);
            return;
        }
        Solver solver(*simulation);
        const BoardState start = solver.current();
        SolverOptions options;
        options.maxStates = levelCheckMaxStates;
        options.cap = 1;
        options.firstWinOnly = true;
        const SolveResult r = solver.solveFrom(start, options);
        level.search = std::string(verdictName(r.verdict));
        level.searchShortest = r.shortest;
        level.searchStates = r.states;
        const std::string name = "level " + std::to_string(level.number);
        if (r.verdict == SolveVerdict::Unsolvable)
            fail(file(levelPath), name + " cannot be won: the search met all " + std::to_string(r.states) +
                                      " boards it can reach and none is won");
        else if (r.verdict == SolveVerdict::Limit)
            fail(file(levelPath), name + ": the search gave up after " + std::to_string(r.states) + " boards" +
                                      (solver.error().empty() ? "" : " (" + solver.error() + ")") +
                                      ", so it is not known to be solvable");
        else if (r.verdict == SolveVerdict::TooLarge)
            fail(file(levelPath), name + ": the search stopped at its memory budget of " +
                                      std::to_string(options.maxBytes >> 20) + " MiB after " +
                                      std::to_string(r.states) + " boards, so it is not known to be solvable");
        if (r.shortest && level.shortestMoves && *r.shortest < *level.shortestMoves - hintMargin)
            fail(file(levelPath), name + " is won in " + std::to_string(*r.shortest) + " presses (" + r.example +
                                      "), more than " + std::to_string(hintMargin) +
                                      " fewer than its shortest hint path of " +
                                      std::to_string(*level.shortestMoves));
        for (Direction d : {Direction::UP, Direction::DOWN, Direction::LEFT, Direction::RIGHT})
            if (const std::optional<int32_t> presses = solver.winsByRepeating(start, d))
                fail(file(levelPath), name + " is won by pressing " + std::string(1, directionLetter(d)) + " " +
                                          std::to_string(*presses) + " times over");
        if (r.verdict == SolveVerdict::Solvable) measure(level, levelPath);
    }

    // The difficulty figures, on a board of their own so that the search above leaves nothing behind.
    void measure(LevelReport& level, const std::string& levelPath) {
        std::string error;
        std::unique_ptr<Simulation> simulation =
            Simulation::load(resources_.describe(levelPath), std::nullopt, templates_, error);
        if (!simulation) return; // already reported by the search
        level.difficulty = measureDifficulty(*simulation, static_cast<int32_t>(level.pieces.size()));
    }

    // A level whose score is far from its neighbours' makes a bump in the curve; worth a look, no failure.
    void warnOutOfLine() {
        std::vector<std::optional<double>> scores;
        for (const LevelReport& level : report_.levels)
            scores.push_back(level.difficulty ? level.difficulty->score() : std::nullopt);
        const std::vector<std::optional<double>> outOfLine = scoresOutOfLine(scores);
        for (size_t i = 0; i < outOfLine.size(); ++i)
            if (outOfLine[i])
                report_.warnings.push_back(
                    {file("Levels/" + std::to_string(report_.levels[i].number)),
                     "level " + std::to_string(report_.levels[i].number) + " scores " + scoreText(scores[i]) +
                         ", far from the " + scoreText(outOfLine[i]) + " of its neighbours (more than " +
                         scoreText(scoreSlack) + " + " + std::to_string(static_cast<int>(scoreSlackShare * 100)) +
                         "% of theirs apart)"});
    }

    // Like checkLevel, but the tutorial is proved by its script instead of its hints, and there is
    // no search.
    void checkTutorial(bool hasLevel, bool hasHints) {
        const std::string levelPath = "Levels/" + std::string(tutorialName);
        const std::string hintsPath = "Hints/" + std::string(tutorialName);
        // Returns without adding a level report, which makes the summary say no tutorial.
        if (!hasLevel) {
            fail(file(levelPath), "missing: the tutorial scene has no board");
            return;
        }
        std::optional<LevelDO> level = read<LevelDO>(
            levelPath, [](std::string_view text, std::string& error) { return readLevelText(text, error); });
        LevelReport out = level ? describeLevel(*level) : LevelReport{};
        out.tutorial = true;
        std::optional<HintsDO> hintFile;
        if (hasHints)
            hintFile = read<HintsDO>(hintsPath, readHintsText);
        else
            fail(file(hintsPath), "missing: the tutorial needs a hint file");
        // Shown in the tutorial's report line, but left out of the total of hint paths in the
        // summary.
        if (hintFile) out.hintPaths = static_cast<int32_t>(hintFile->hints.size());
        // The tutorial's hint is bought halfway through its script, so it is no solution from the
        // start; the script itself must win. Its presses reach every character as they are.
        if (level && hintFile) {
            const std::vector<Direction>& moves = tutorialScriptMoves();
            // Played as presses, not walking directions, hence the false. The hint file goes along
            // to the simulation although its paths are not replayed here.
            if (const std::optional<SimulationOutcome> outcome = play(levelPath, hintsPath, moves, false)) {
                countMoves(out, moves.size());
                // There is a single run, so it counts as the first path and its outcome becomes
                // the result.
                settle(out, true, outcomeName(*outcome));
                if (*outcome != SimulationOutcome::Won)
                    fail(file(levelPath), "the tutorial's script of " + std::to_string(moves.size()) +
                                              " moves does not win it: the board is " +
                                              std::string(outcomeName(*outcome)));
            }
        }
        report_.levels.push_back(std::move(out));
    }

    void checkLanguages() {
        const std::vector<std::string> names = resources_.list("Languages");
        report_.languageCount = static_cast<int32_t>(names.size());
        // A missing English file is one failure; the other languages are still checked.
        if (std::find(names.begin(), names.end(), "English") == names.end())
            fail(file("Languages/English"), "missing: it is the language used when the device's has no file");
        for (const std::string& name : names)
            checkLanguage("Languages/" + name);
    }

    void checkLanguage(const std::string& path) {
        if (!read<LanguageDO>(path, readLanguageText)) return;
        // The record reader leaves absent keys empty; the file itself shows which are absent.
        const json::Result parsed = json::parse(*resources_.loadText(path));
        const json::Value& root = *parsed.value;
        std::set<std::string_view> missingRecords;
        for (const LanguageKey& key : languageKeys()) {
            const json::Value* holder = &root;
            if (!key.record.empty()) {
                holder = root.find(key.record);
                if (!holder || holder->isNull()) {
                    if (missingRecords.insert(key.record).second)
                        fail(file(path), "no " + jsonQuoted(key.record));
                    continue;
                }
            }
            const json::Value* value = holder->find(key.key);
            const std::string name = key.record.empty()
                                         ? std::string(key.key)
                                         : std::string(key.record) + "." + std::string(key.key);
            if (!value || value->isNull()) {
                fail(file(path), "no " + jsonQuoted(name));
                continue;
            }
            const size_t entries = value->asArray().size();
            if (key.perLevel && entries != static_cast<size_t>(report_.levelCount))
                fail(file(path), jsonQuoted(name) + " has " + std::to_string(entries) +
                                     " entries; it needs one per level, " +
                                     std::to_string(report_.levelCount));
        }
    }

    Resources resources_;
    // A reference, not a copy: run() below uses the checker within one expression, while the
    // templates it was given still exist.
    const Simulation::TemplateSetup& templates_;
    LevelCheckReport report_;
};

} // namespace

// Makes a new checker for each call, because its report is moved out when it finishes.
LevelCheckReport LevelCheck::run() const {
    return Checker(root_, templates_).run();
}

// Builds one line per level with two spaces between its parts, such as level 3, 4x5, pieces f:1
// td:6, the characters, hints 2, shortest 9, won. The search result comes last when there is one.
std::string levelReportLine(const LevelReport& report) {
    std::string line = report.tutorial ? "tutorial" : "level " + std::to_string(report.number);
    line += "  " + std::to_string(report.width) + "x" + std::to_string(report.height);
    line += "  pieces";
    for (const auto& [code, count] : report.pieces)
        line += " " + code + ":" + std::to_string(count);
    line += "  characters";
    for (const std::string& code : report.characters)
        line += " " + code;
    line += "  hints " + std::to_string(report.hintPaths);
    // The same field has two labels, since the tutorial's count is the length of its script and
    // not that of a hint path.
    line += report.tutorial ? "  script " : "  shortest ";
    // A dash shows that no path was played.
    line += report.shortestMoves ? std::to_string(*report.shortestMoves) : "-";
    line += "  " + report.result;
    // Empty for the tutorial, which is not searched, and for a level that could not be read or
    // loaded.
    if (!report.search.empty()) {
        line += "  " + report.search;
        if (report.searchShortest) line += " " + std::to_string(*report.searchShortest);
        line += " (" + std::to_string(report.searchStates) + " states)";
    }
    return line;
}

std::string difficultyLine(const LevelReport& report) {
    if (!report.difficulty) return {};
    const DifficultyFigures& d = *report.difficulty;
    std::string line = "level " + std::to_string(report.number);
    line += "  par " + (d.shortest ? std::to_string(*d.shortest) : std::string("-"));
    line += "  solutions " + std::string(d.capped ? "at least " : "") + std::to_string(d.solutions);
    line += "  explored " + std::to_string(d.explored);
    line += "  dead ends ";
    if (const std::optional<double> share = d.deadEndShare()) {
        char percent[32];
        std::snprintf(percent, sizeof percent, "%.1f%%", *share * 100);
        line += std::string(percent) + " (" + std::to_string(d.deadEnds) + " of " + std::to_string(d.reachable) + ")";
    } else {
        line += "- (more than " + std::to_string(d.reachable) + " boards)";
    }
    line += "  kinds " + std::to_string(d.pieceKinds);
    line += "  score " + scoreText(d.score());
    return line;
}

namespace {

void writeFailures(JsonWriter& out, const std::vector<LevelCheckFailure>& list) {
    out.beginArray();
    for (const LevelCheckFailure& failure : list)
        out.beginObject().key("file").value(failure.file).key("reason").value(failure.reason).endObject();
    out.endArray();
}

template <class T> void optionalNumber(JsonWriter& out, const std::optional<T>& number) {
    if (number)
        out.value(*number);
    else
        out.null();
}

} // namespace

std::string levelCheckJson(const LevelCheckReport& report) {
    JsonWriter out;
    out.beginObject().key("levels").beginArray();
    for (const LevelReport& level : report.levels) {
        out.beginObject();
        out.key("level");
        if (level.tutorial)
            out.value("tutorial");
        else
            out.value(level.number);
        out.key("width").value(level.width).key("height").value(level.height);
        out.key("pieces").beginObject();
        for (const auto& [code, count] : level.pieces)
            out.key(code).value(count);
        out.endObject();
        out.key("characters").beginArray();
        for (const std::string& code : level.characters)
            out.value(code);
        out.endArray();
        out.key("hints").value(level.hintPaths);
        out.key("shortestHint");
        optionalNumber(out, level.shortestMoves);
        out.key("result").value(level.result);
        out.key("search");
        if (level.search.empty())
            out.null();
        else
            out.value(level.search);
        out.key("difficulty");
        if (!level.difficulty) {
            out.null();
        } else {
            const DifficultyFigures& d = *level.difficulty;
            out.beginObject();
            out.key("shortest");
            optionalNumber(out, d.shortest);
            out.key("solutions").value(d.solutions).key("solutionsCapped").value(d.capped);
            out.key("example").value(d.example);
            out.key("explored").value(d.explored).key("reachable").value(d.reachable);
            out.key("deadEnds").value(d.deadEnds).key("complete").value(d.complete);
            out.key("deadEndShare");
            optionalNumber(out, d.deadEndShare());
            out.key("pieceKinds").value(d.pieceKinds);
            out.key("score");
            // Rounded as printed, so that the browser's and the native file agree to the digit.
            const std::optional<double> score = d.score();
            if (score)
                out.value(std::round(*score * 10) / 10);
            else
                out.null();
            out.endObject();
        }
        out.endObject();
    }
    out.endArray();
    out.key("failures");
    writeFailures(out, report.failures);
    out.key("warnings");
    writeFailures(out, report.warnings);
    out.key("levelCount").value(report.levelCount).key("languageCount").value(report.languageCount);
    out.key("passed").value(report.passed()).key("summary").value(levelCheckSummary(report));
    out.endObject();
    return out.text();
}

std::string levelCheckSummary(const LevelCheckReport& report) {
    // Adds an s unless the number is 1: 0 levels, 1 level, 2 levels.
    auto counted = [](int64_t n, std::string_view one) {
        return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
    };
    int64_t paths = 0;
    bool tutorial = false;
    for (const LevelReport& level : report.levels) {
        // The tutorial only sets the flag; its hint paths do not count, because they are not
        // solutions from the start.
        if (level.tutorial)
            tutorial = true;
        else
            paths += level.hintPaths;
    }
    // Two levels with three hint paths between them, a tutorial and one language give: 2 levels, 3
    // hint paths, tutorial, 1 language: passed. With failures, their number takes the place of the
    // last word.
    std::string line = counted(report.levelCount, "level") + ", " + counted(paths, "hint path") + ", " +
                       (tutorial ? "tutorial" : "no tutorial") + ", " +
                       counted(report.languageCount, "language");
    line += report.passed() ? ": passed"
                            : ": " + counted(static_cast<int64_t>(report.failures.size()), "failure");
    return line;
}

} // namespace quarro
