// The services' configuration file: identifiers at the ad network and the notification service, and
// the store link of the rate-us prompt.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quarro {

struct ServicesConfig {
    std::string adGameId;          // seven decimal digits
    std::string notificationAppId; // a UUID
    std::string applicationId;     // the identifier the app stores know the game by
    std::string storeLink;         // "{0}" stands for `applicationId`
};

// assets/Services/services.json in the shipped game.
std::filesystem::path servicesConfigFileIn(const std::filesystem::path& assetsRoot);

// Reads the file strictly; nothing, with `error` naming the file, the field and the reason.
std::optional<ServicesConfig> readServicesConfig(const std::filesystem::path& file, std::string& error);

} // namespace quarro
