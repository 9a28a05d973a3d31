// Loading of the shipped level, hint and language files, with one clear log line per bad file.
#include "level/level_controller.h"

#include "level/level_file.h"

namespace quarro {

namespace {
constexpr std::string_view fallbackLanguage = "English";
}

template <class Record, class Read>
std::optional<Record> LevelController::load(const std::string& path, Read read) const {
    std::string error;
    std::optional<Record> record;
    if (auto text = resources_.loadText(path, &error)) record = read(*text, error);
    if (!record) log_.write("Cannot load " + resources_.describe(path).string() + ": " + error);
    return record;
}

std::optional<LevelDO> LevelController::LoadLevelData(int32_t levelNumber, LevelCodes codes) const {
    return load<LevelDO>("Levels/" + std::to_string(levelNumber),
                         [codes](std::string_view text, std::string& error) { return readLevelText(text, error, codes); });
}

std::optional<HintsDO> LevelController::LoadHintData(int32_t levelNumber) const {
    return load<HintsDO>("Hints/" + std::to_string(levelNumber), readHintsText);
}

std::optional<LevelDO> LevelController::LoadTutorialData() const {
    return load<LevelDO>("Levels/tutorial",
                         [](std::string_view text, std::string& error) { return readLevelText(text, error); });
}

std::optional<HintsDO> LevelController::LoadTutorialHintData() const {
    return load<HintsDO>("Hints/tutorial", readHintsText);
}

std::optional<LanguageDO> LevelController::LoadLanguageData(std::string_view deviceLanguage) const {
    if (deviceLanguage != fallbackLanguage) {
        std::string path = "Languages/" + std::string(deviceLanguage);
        std::string error;
        if (auto text = resources_.loadText(path, &error)) {
            if (auto language = readLanguageText(*text, error)) return language;
        }
        // Most languages ship no file, so only a file that exists and is bad is worth a line;
        // the player still gets the English texts.
        if (error != "not found")
            log_.write("Cannot load " + resources_.describe(path).string() + ": " + error +
                       " (using English instead)");
    }
    return load<LanguageDO>("Languages/" + std::string(fallbackLanguage), readLanguageText);
}

std::optional<VideoClip> LevelController::loadVideoClip(int32_t levelNumber) const {
    // A bad line of the list of later files costs its clip; the line is named each time one is asked for.
    for (const std::string& problem : resources_.fetched().problems())
        log_.write("Cannot read " + problem);
    return resources_.loadVideo("Videos/" + std::to_string(levelNumber));
}

} // namespace quarro
