// quarro-server's command line and settings file.
#pragma once

#include "protocol/product_source.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarro::server {

struct AchievementAward {
    std::string title;
    int32_t hintcoin = 0; // coins the server grants when the achievement is first earned
};

struct ServerConfig {
    // Command line.
    std::string address = "127.0.0.1";
    int port = 8380; // 0: any free port
    std::string database = "dbname=quarro";
    std::string configFile;
    std::string portFile;
    // --send-message: queue a script message for one account and exit.
    std::optional<std::string> messageUserId;
    std::string messageTitle;
    std::string messageSummary;

    // Settings file.
    int32_t startingCoins = 3;
    std::string packagesFile; // empty: the shipped assets/Backend/packages.json
    std::string receiptKeyFile; // the store's signing key; empty: the shipped assets/Store/receipt.key
    int64_t sessionSeconds = 24 * 3600;
    double requestsPerSecond = 50;
    double requestBurst = 100;
    int64_t maxBodyBytes = 64 * 1024;
    int threads = 16;
    std::string tlsCertificate;
    std::string tlsKey;
    bool timingHeader = false; // answers carry a Server-Timing header with the phases of the request
    // On SIGTERM the health check answers 503 this long before the server stops taking connections, so
    // that a load balancer sends new requests elsewhere first.
    int64_t drainSeconds = 0;
    std::map<std::string, AchievementAward> achievements;
};

struct ServerOptions {
    ServerConfig config;
    bool help = false;
    std::string error; // empty when good
};

ServerOptions parseServerOptions(const std::vector<std::string>& args);
// Reads the settings file named by `config.configFile` into `config`; the error names the field.
std::string readSettingsFile(ServerConfig& config);
// True for 127.0.0.0/8, ::1 and "localhost".
bool isLoopback(const std::string& address);
const char* serverUsage();

} // namespace quarro::server
