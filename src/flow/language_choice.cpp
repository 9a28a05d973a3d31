// The interface language from the run's option, the stored choice and the device.
#include "flow/language_choice.h"

#include "engine/log.h"
#include "engine/resources.h"
#include "store/player_controller.h"
#include "store/settings_store.h"

#include <algorithm>

namespace quarro {

namespace {
// The language is settled by falling through the sources in order, and the first one that can be
// used returns at once. The run's language is returned as given, before the list of language files
// is read, while the stored and device names must be in that list. The device's language is worked
// out before the store is asked, because it is both the last answer and part of the log lines.
constexpr const char* fallbackLanguage = "English";
}

std::vector<std::string> shippedLanguages(const Resources& resources) {
    return resources.list("Languages");
}

std::string chooseLanguage(const LanguageSources& sources, const Resources& resources, Log& log) {
    if (!sources.run.empty()) return sources.run;
    const std::vector<std::string> shipped = shippedLanguages(resources);
    const auto has = [&shipped](const std::string& name) {
        return std::find(shipped.begin(), shipped.end(), name) != shipped.end();
    };
    // The fallback is not looked up in the list, so there is a name to return even when the list
    // is empty.
    const std::string device = has(sources.device) ? sources.device : fallbackLanguage;
    const std::string instead = has(sources.device)
                                    ? "using " + device + ", the device's language"
                                    : "using " + device + " (the device's language has no file)";
    // Without a store there is no choice to report on, so nothing is logged.
    if (!sources.settings) return device;
    const Lookup<std::string> stored = PlayerController(*sources.settings).getLanguage();
    // A status that is neither Found nor Unusable falls through to the device's language without a
    // log line.
    if (stored.status == LookupStatus::Found) {
        if (has(stored.value)) return stored.value;
        log.write("settings: " + std::string(PlayerController::LANGUAGE_KEY) + " is " +
                  quotedForLog(stored.value) + ", a language the game has no file for in Languages; " +
                  instead);
    } else if (stored.status == LookupStatus::Unusable) {
        // The store has said why; this says what is used instead.
        log.write("settings: " + std::string(PlayerController::LANGUAGE_KEY) + " cannot be read; " + instead);
    }
    return device;
}

} // namespace quarro
