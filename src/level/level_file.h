// Turns the text of a level, hint or language file into its record, refusing malformed content.
#pragma once

#include "level/level_data.h"

#include <optional>
#include <string>
#include <string_view>

namespace quarro {

// Each returns the record, or nothing with `error` set to one line that says what is wrong and
// where ("level[2].row[0].id: expected an integer, found a string"). Fields follow the file's
// keys exactly; unknown keys are ignored, absent or null keys leave the empty value.
//
// A level is also refused when it has no rows, an empty first row, rows of unequal length, an
// unknown piece or character code, or two pieces or two characters with one id. A character whose
// start piece does not exist is kept: the board leaves it out and the level goes on without it.
// On success "width" and "height" are those of the rows, whatever the file said.
enum class LevelCodes {
    Play,    // the codes a board can be played with
    Preview, // those and "p", which the level preview shows as a plain piece
};
inline constexpr std::string_view previewPlainCode = "p";
std::optional<LevelDO> readLevelText(std::string_view text, std::string& error, LevelCodes codes = LevelCodes::Play);
std::optional<HintsDO> readHintsText(std::string_view text, std::string& error);
std::optional<LanguageDO> readLanguageText(std::string_view text, std::string& error);

} // namespace quarro
