// Which language the interface speaks: the run's own, the player's choice from the settings page, or the
// device's, and the list the settings page offers.
#pragma once

#include <string>
#include <vector>

namespace quarro {

class Log;
class Resources;
class SettingsStore;

// Where a scene's language comes from, most binding first.
struct LanguageSources {
    std::string run;                   // given for this run (--lang); empty when none was
    std::string device;                // the device's language name ("German", or "Unknown")
    SettingsStore* settings = nullptr; // holds the settings page's choice, "player.language"
};

// The languages the game has a file for ("English", "French" ...), in the order the settings page
// goes through them.
std::vector<std::string> shippedLanguages(const Resources& resources);

// The language a scene is built in: the run's, else the stored choice when the game has that language,
// else the device's when the game has it, else English. A stored choice that cannot be used is one log
// line naming the key, the value and what is used instead.
std::string chooseLanguage(const LanguageSources& sources, const Resources& resources, Log& log);

} // namespace quarro
