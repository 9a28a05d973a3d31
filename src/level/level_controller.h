// The loader of level, hint and language records and intro clips from the resource store.
#pragma once

#include "engine/log.h"
#include "engine/resources.h"
#include "level/level_data.h"
#include "level/level_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarro {

// Stateless: each call reads its file afresh and returns a new record. A file that is missing
// or malformed is a packaging fault: it yields nothing and writes one log line naming the file
// and the reason.
class LevelController {
  public:
    LevelController(const Resources& resources, Log& log) : resources_(resources), log_(log) {}

    // "Levels/<n>"; the level preview passes LevelCodes::Preview.
    std::optional<LevelDO> LoadLevelData(int32_t levelNumber, LevelCodes codes = LevelCodes::Play) const;
    // "Hints/<n>"
    std::optional<HintsDO> LoadHintData(int32_t levelNumber) const;
    // "Levels/tutorial"
    std::optional<LevelDO> LoadTutorialData() const;
    // "Hints/tutorial"
    std::optional<HintsDO> LoadTutorialHintData() const;
    // "Languages/<deviceLanguage>", or "Languages/English" when the device's language has no
    // usable file. `deviceLanguage` is a name such as "Turkish" (see languageNameForLocale).
    std::optional<LanguageDO> LoadLanguageData(std::string_view deviceLanguage) const;
    // "Videos/<n>"; a level without a clip is not an error.
    std::optional<VideoClip> loadVideoClip(int32_t levelNumber) const;

  private:
    template <class Record, class Read> std::optional<Record> load(const std::string& path, Read read) const;

    const Resources& resources_;
    Log& log_;
};

} // namespace quarro
