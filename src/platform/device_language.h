// The device's preferred locales as the system reports them, for choosing the language file.
#pragma once

#include <string>
#include <vector>

namespace quarro {

// Codes such as "tr", "pt_BR" or "zh_TW", most preferred first; empty when the system says
// nothing. The game turns them into a language name with languageNameForLocales.
std::vector<std::string> preferredLocaleCodes();

} // namespace quarro
