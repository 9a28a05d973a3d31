// Reading and checking the services' configuration file.
#include "services/services_config.h"
#include "engine/whole_file.h"
#include "engine/resources.h"

#include "engine/json.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace quarro {

// Loads the services' settings in two stages: the JSON reader fills the fields, then the values
// are checked in a fixed order. The first check that fails supplies the reason, which is returned
// with the file name in front, and no configuration is handed out.
void readFields(json::ObjectReader& r, ServicesConfig& c);
void readFields(json::ObjectReader& r, ServicesConfig& c) {
    r.field("adGameId", c.adGameId)
        .field("notificationAppId", c.notificationAppId)
        .field("applicationId", c.applicationId)
        .field("storeLink", c.storeLink);
}

namespace {

bool sevenDigits(const std::string& s) {
    // The length test also turns away the empty string, for which all_of is true. isdigit needs
    // the unsigned char, as a negative argument is undefined.
    return s.size() == 7 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool uuid(const std::string& s) {
    if (s.size() != 36) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        // These positions split the 36 characters into groups of 8, 4, 4, 4 and 12; elsewhere a
        // hex digit of either case will do.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[i] != '-' : std::isxdigit(static_cast<unsigned char>(s[i])) == 0) return false;
    }
    return true;
}

} // namespace

std::filesystem::path servicesConfigFileIn(const std::filesystem::path& assetsRoot) {
    return assetsRoot / "Services" / "services.json";
}

std::optional<ServicesConfig> readServicesConfig(const std::filesystem::path& file, std::string& error) {
    std::string reason;
    const std::optional<std::string> text = readWholeFile(file, Resources::maxTextBytes, reason);
    if (!text) {
        error = file.string() + ": " + reason;
        return std::nullopt;
    }
    std::optional<ServicesConfig> config = json::parseInto<ServicesConfig>(*text, reason);
    if (config) {
        if (!sevenDigits(config->adGameId))
            reason = "adGameId: expected seven decimal digits, not \"" + config->adGameId + "\"";
        else if (!uuid(config->notificationAppId))
            reason = "notificationAppId: expected a UUID, not \"" + config->notificationAppId + "\"";
        else if (config->applicationId.empty())
            reason = "applicationId: must not be empty";
        else if (config->storeLink.find("{0}") == std::string::npos)
            reason = "storeLink: must hold {0} for the application identifier";
        if (reason.empty()) return config;
    }
    error = file.string() + ": " + reason;
    return std::nullopt;
}

} // namespace quarro
