// The game's language names ("Turkish", "ChineseTraditional") for the device's locale codes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarro {

// A locale code such as "tr", "pt_BR", "zh-Hant-TW" or "nb_NO" (case-insensitive, '-' or '_')
// to its language name; "Unknown" when the language is none the game names.
std::string_view languageNameForLocale(std::string_view locale);

// The language of the first locale the game names, in preference order; "Unknown" when none.
std::string_view languageNameForLocales(const std::vector<std::string>& locales);

// What a language calls itself ("Deutsch" for "German", "Русский" for "Russian"), as the settings page
// shows it; the name itself for a language without one here.
std::string_view ownLanguageName(std::string_view name);

} // namespace quarro
