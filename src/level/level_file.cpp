// Reading of level, hint and language records by field name, and the checks a level must pass.
#include "level/level_file.h"

#include "engine/json.h"
#include "engine/log.h"
#include "level/cube_info.h"

#include <unordered_map>

namespace quarro {

// Found by the JSON reader through argument-dependent lookup, so they live in this namespace.
void readFields(json::ObjectReader& r, LevelCubeEventDO& e) {
    // The quoted keys are the file format: a member can be renamed freely, but changing a key
    // stops existing files from filling it. Type and route stay plain text here; they are not
    // turned into enumerators while reading.
    r.field("type", e.type).field("target", e.target).field("dest", e.dest).field("route", e.route);
}
void readFields(json::ObjectReader& r, LevelCubeDO& c) {
    // The events are records themselves, so their elements are read through the overload above.
    r.field("id", c.id).field("type", c.type).field("visible", c.visible).field("events", c.events);
}
void readFields(json::ObjectReader& r, LevelRowDO& row) {
    // A row is an object holding a "row" list rather than a bare list, which is why error paths
    // read "level[2].row[0]".
    r.field("row", row.row);
}
void readFields(json::ObjectReader& r, LevelPlayerDO& p) {
    // Characters have an id of their own beside startId; checkLevel keeps that id unique among the
    // players.
    r.field("id", p.id).field("type", p.type).field("visible", p.visible).field("startId", p.startId);
}
void readFields(json::ObjectReader& r, PlatformPosition& p) {
    r.field("x", p.x).field("y", p.y).field("z", p.z);
}
void readFields(json::ObjectReader& r, LevelDO& l) {
    // Width and height are read here, but readLevelText replaces both with the counted rows and
    // cells, so the file's figures never reach its caller.
    r.field("levelNumber", l.levelNumber)
        .field("level", l.level)
        .field("width", l.width)
        .field("height", l.height)
        .field("rotationY", l.rotationY)
        .field("position", l.position)
        .field("players", l.players)
        .field("dieCount", l.dieCount)
        .field("finishCount", l.finishCount)
        .field("introVideo", l.introVideo)
        .field("rateUs", l.rateUs);
}
void readFields(json::ObjectReader& r, HintsDO& h) {
    // The solutions are taken as plain text; their letters get their meaning only in narrowHints
    // and offeredHintLetters.
    r.field("hints", h.hints);
}

void readFields(json::ObjectReader& r, RestartPanelLang& p) {
    r.field("title", p.title).field("message", p.message).field("yes", p.yes).field("no", p.no);
}
void readFields(json::ObjectReader& r, ShowHintPanelLang& p) {
    // Serves two keys of the language record, "showHintPanel" and "quitGamePanel", because both
    // members have this type. A key added here is therefore accepted in both panels.
    r.field("title", p.title)
        .field("message", p.message)
        .field("yes", p.yes)
        .field("no", p.no)
        .field("noHintText", p.noHintText)
        .field("ok", p.ok);
}
void readFields(json::ObjectReader& r, IAPPanelLang& p) {
    r.field("successTitle", p.successTitle)
        .field("successMessage", p.successMessage)
        .field("failTitle", p.failTitle)
        .field("failMessage", p.failMessage)
        .field("ok", p.ok)
        .field("messageTitle", p.messageTitle)
        .field("waiting", p.waiting)
        .field("removeAds", p.removeAds)
        .field("adsRemoved", p.adsRemoved);
}
void readFields(json::ObjectReader& r, RateUsPanelLang& p) {
    r.field("rateus", p.rateus).field("later", p.later);
}
void readFields(json::ObjectReader& r, ServicesPanelLang& p) {
    r.field("consentTitle", p.consentTitle)
        .field("consentMessage", p.consentMessage)
        .field("consentOk", p.consentOk)
        .field("restorePurchases", p.restorePurchases)
        .field("adHeading", p.adHeading)
        .field("adTutorial", p.adTutorial);
}
void readFields(json::ObjectReader& r, TutorialIntroLang& p) {
    r.field("title", p.title).field("ok", p.ok);
}
void readFields(json::ObjectReader& r, GSConnectionTestPanelLang& p) {
    r.field("title", p.title).field("message", p.message).field("retry", p.retry).field("waiting", p.waiting);
}
void readFields(json::ObjectReader& r, LobbyLang& p) {
    r.field("tapToStart", p.tapToStart).field("pressAnyKey", p.pressAnyKey);
}
void readFields(json::ObjectReader& r, SettingsPanelLang& p) {
    r.field("music", p.music).field("sound", p.sound).field("joystick", p.joystick).field("reducedMotion", p.reducedMotion)
        .field("deadEndNotice", p.deadEndNotice)
        .field("language", p.language).field("languageNote", p.languageNote);
}
void readFields(json::ObjectReader& r, TutorialPanelLang& p) {
    // Each numbered panel has its own key and member, so another panel needs a member in
    // TutorialPanelLang as well as a line here.
    r.field("crossOverAllCubeText", p.crossOverAllCubeText)
        .field("firstFallMessage", p.firstFallMessage)
        .field("playerFreeText", p.playerFreeText)
        .field("menuButtonHandText", p.menuButtonHandText)
        .field("settingsButtonHandText", p.settingsButtonHandText)
        .field("joystickButtonHandText", p.joystickButtonHandText)
        .field("closeMenuText", p.closeMenuText)
        .field("tapJoyStickText", p.tapJoyStickText)
        .field("useHintButtonText", p.useHintButtonText)
        .field("bonusHintText", p.bonusHintText)
        .field("useHintMovementText", p.useHintMovementText)
        .field("staticTitle", p.staticTitle)
        .field("panel1Description", p.panel1Description)
        .field("panel2Description", p.panel2Description)
        .field("panel3Description", p.panel3Description)
        .field("panel4Description", p.panel4Description)
        .field("panel5Description", p.panel5Description)
        .field("panel6Description", p.panel6Description)
        .field("panel7Description", p.panel7Description)
        .field("panel8Description", p.panel8Description)
        .field("panel9Description", p.panel9Description)
        .field("panel10Description", p.panel10Description)
        .field("panel11Description", p.panel11Description)
        .field("panel12Description", p.panel12Description)
        .field("panel13Description", p.panel13Description)
        .field("panel14Description", p.panel14Description)
        .field("panel15Description", p.panel15Description)
        .field("panel16Description", p.panel16Description)
        .field("panel17Description", p.panel17Description)
        .field("panel18Description", p.panel18Description)
        .field("finishDescription", p.finishDescription)
        .field("ok", p.ok);
}
void readFields(json::ObjectReader& r, GamePanelLang& p) {
    r.field("undo", p.undo)
        .field("restart", p.restart)
        .field("info", p.info)
        .field("ok", p.ok)
        .field("fellIntoGap", p.fellIntoGap)
        .field("fellOffBoard", p.fellOffBoard)
        .field("piecesLeft", p.piecesLeft)
        .field("lastCharacterLost", p.lastCharacterLost)
        .field("levelComplete", p.levelComplete)
        .field("noWayToFinish", p.noWayToFinish);
}
void readFields(json::ObjectReader& r, LanguageDO& l) {
    // Nested panels are read by the overload for their type, so a new panel type needs its own
    // readFields. The lists watchVideo, introduction and videoDescription are positional: entry 0
    // belongs to level 1, and removing an entry shifts the texts of all later levels.
    r.field("watchVideo", l.watchVideo)
        .field("introduction", l.introduction)
        .field("gameover", l.gameover)
        .field("play", l.play)
        .field("pause", l.pause)
        .field("restartPanel", l.restartPanel)
        .field("showHintPanel", l.showHintPanel)
        .field("quitGamePanel", l.quitGamePanel)
        .field("iapPanel", l.iapPanel)
        .field("rateUsPanel", l.rateUsPanel)
        .field("tutorialPanel", l.tutorialPanel)
        .field("tutorialIntro", l.tutorialIntro)
        .field("gSConnectionTestPanelLang", l.gSConnectionTestPanelLang)
        .field("videoTitle", l.videoTitle)
        .field("videoDescription", l.videoDescription)
        .field("gamePanel", l.gamePanel)
        .field("lobby", l.lobby)
        .field("settingsPanel", l.settingsPanel)
        .field("servicesPanel", l.servicesPanel);
}

namespace {

// Builds the place named in an error, counting from zero: row 2, column 0 gives "level[2].row[0]".
std::string cellPath(size_t row, size_t column) {
    return "level[" + std::to_string(row) + "].row[" + std::to_string(column) + "]";
}

std::string quoted(std::string_view text) {
    return quotedForLog(text);
}

// The first reason the board cannot be built from `level`, or nothing.
std::optional<std::string> checkLevel(const LevelDO& level, LevelCodes codes) {
    // Must come before the width is taken, since front() on an empty list is undefined.
    if (level.level.empty()) return "level: the level has no rows";
    // The first row sets the width that all others must match.
    const size_t width = level.level.front().row.size();
    if (width == 0) return "level[0].row: the first row has no cells";

    // Maps a piece id to the path of the cell that first used it, so a duplicate's message can
    // name both places.
    std::unordered_map<int32_t, std::string> pieceAt;
    for (size_t r = 0; r < level.level.size(); ++r) {
        const auto& row = level.level[r].row;
        // The board must be a full rectangle: with four cells in row 0 and three in row 1, the
        // level is refused with "level[1].row: 3 cells where the first row has 4".
        if (row.size() != width)
            return "level[" + std::to_string(r) + "].row: " + std::to_string(row.size()) +
                   " cells where the first row has " + std::to_string(width);
        for (size_t c = 0; c < row.size(); ++c) {
            const LevelCubeDO& cell = row[c];
            // Preview accepts one code more than play does. The code is checked before empty cells
            // are skipped, so a misspelled code is never mistaken for an empty cell.
            if (!isPieceCode(cell.type) && !(codes == LevelCodes::Preview && cell.type == previewPlainCode))
                return cellPath(r, c) + ".type: unknown piece code " + quoted(cell.type);
            if (cell.type == emptyCellCode) continue; // an empty cell makes no piece, so its id names nothing
            // emplace leaves an existing entry alone, so on a duplicate `it` still points at the
            // first user of the id.
            auto [it, fresh] = pieceAt.emplace(cell.id, cellPath(r, c));
            if (!fresh)
                return cellPath(r, c) + ".id: piece id " + std::to_string(cell.id) + " is already used by " +
                       it->second;
        }
    }

    // Kept apart from the piece ids, so a character and a piece may share a number; only two
    // characters may not. The stored index serves the message.
    std::unordered_map<int32_t, size_t> characterAt;
    for (size_t i = 0; i < level.players.size(); ++i) {
        const LevelPlayerDO& p = level.players[i];
        std::string where = "players[" + std::to_string(i) + "]";
        // Character codes are a separate set from piece codes: "o" is valid in a cell but not
        // here.
        if (!isCharacterCode(p.type)) return where + ".type: unknown character code " + quoted(p.type);
        auto [it, fresh] = characterAt.emplace(p.id, i);
        if (!fresh)
            return where + ".id: character id " + std::to_string(p.id) + " is already used by players[" +
                   std::to_string(it->second) + "]";
    }
    // Reached only when every row, cell and player has passed; a level with no players passes too.
    return std::nullopt;
}

} // namespace

// Parses first and then checks, so checkLevel sees a complete record. The caller gets either a
// level that passed both steps or nothing, never a partly accepted one.
std::optional<LevelDO> readLevelText(std::string_view text, std::string& error, LevelCodes codes) {
    auto level = json::parseInto<LevelDO>(text, error);
    if (!level) return std::nullopt;
    if (auto problem = checkLevel(*level, codes)) {
        // The problem is a local that is not used again, so its text is moved out instead of
        // copied.
        error = std::move(*problem);
        return std::nullopt;
    }
    // Safe only after checkLevel, which guarantees a first row and equal widths. Five rows of
    // seven cells give height 5 and width 7, whatever the file stated.
    level->height = static_cast<int32_t>(level->level.size());
    level->width = static_cast<int32_t>(level->level.front().row.size());
    return level;
}

std::optional<HintsDO> readHintsText(std::string_view text, std::string& error) {
    // No check follows the parse, so an empty hint list is a valid result; the hint functions skip
    // empty texts.
    return json::parseInto<HintsDO>(text, error);
}

std::optional<LanguageDO> readLanguageText(std::string_view text, std::string& error) {
    // Parsing is the only test here. When it yields nothing for another language, LoadLanguageData
    // turns to the English file.
    return json::parseInto<LanguageDO>(text, error);
}

} // namespace quarro
