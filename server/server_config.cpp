// Parsing quarro-server's options and settings file, each error naming the option or field.
#include "server_config.h"

#include "engine/command_line.h"
#include "engine/json.h"
#include "engine/number_text.h"

#include <arpa/inet.h>
#include <fstream>
#include <iterator>

namespace quarro::server {

namespace {

std::string found(const json::Value& v) {
    return std::string(json::describe(v));
}

// Gives nothing for another JSON type, for a fraction such as 3.5 and for a number outside
// int64_t, so the caller needs one test before it compares ranges.
std::optional<int64_t> wholeNumber(const json::Value& v) {
    if (v.type() != json::Type::Number || !v.asNumber().integral || !v.asNumber().fitsInt64) return std::nullopt;
    return v.asNumber().integer;
}

// Reads an integer field within [low, high]; "" or the error.
std::string readInteger(const json::Value& v, const std::string& name, int64_t low, int64_t high, int64_t& out) {
    auto n = wholeNumber(v);
    if (!n) return name + ": expected a whole number, found " + found(v);
    // Both ends are allowed. For maxBodyBytes, 1024 passes, while 1023 gives "maxBodyBytes: must
    // be from 1024 to 16777216, not 1023".
    if (*n < low || *n > high)
        return name + ": must be from " + std::to_string(low) + " to " + std::to_string(high) + ", not " +
               std::to_string(*n);
    // Written only after both checks, so a refused value leaves the caller's variable as it was.
    out = *n;
    return "";
}

// Follows readInteger's convention: "" on success, and `out` changes only when the type fits. An
// empty string is accepted as a value.
std::string readText(const json::Value& v, const std::string& name, std::string& out) {
    if (v.type() != json::Type::String) return name + ": expected a string, found " + found(v);
    out = v.asString();
    return "";
}

// Takes JSON booleans only; 0, 1 or the string "true" is an error rather than converted.
std::string readFlag(const json::Value& v, const std::string& name, bool& out) {
    if (v.type() != json::Type::Bool) return name + ": expected true or false, found " + found(v);
    out = v.asBool();
    return "";
}

// Adds one award per member of the object, keyed by the member's name. An entry is stored only
// once all its fields have passed, but entries before a bad one are already in `config` when the
// error returns.
std::string readAchievements(const json::Value& v, ServerConfig& config) {
    if (v.type() != json::Type::Object) return "achievements: expected an object, found " + found(v);
    for (const auto& m : v.asObject()) {
        const std::string where = "achievements." + m.key;
        if (m.key.empty()) return "achievements: an achievement name must not be empty";
        if (m.value.type() != json::Type::Object) return where + ": expected an object, found " + found(m.value);
        AchievementAward award;
        // The key serves as the title unless a "title" field replaces it below.
        award.title = m.key;
        for (const auto& f : m.value.asObject()) {
            std::string error;
            int64_t n = 0;
            if (f.key == "title")
                error = readText(f.value, where + ".title", award.title);
            else if (f.key == "hintcoin") {
                error = readInteger(f.value, where + ".hintcoin", 0, 1000000, n);
                award.hintcoin = int32_t(n);
            } else
                error = where + "." + f.key + ": not a setting (title, hintcoin)";
            if (!error.empty()) return error;
        }
        // Assignment rather than insertion: an entry already stored under this key is replaced.
        config.achievements[m.key] = std::move(award);
    }
    return "";
}

} // namespace

const char* serverUsage() {
    return "usage: quarro-server [options]\n"
           "  --address ADDR        address to listen on (default 127.0.0.1); plain HTTP only on a\n"
           "                        loopback address, any other needs tlsCertificate and tlsKey\n"
           "  --port N              port to listen on, 0 for any free one (default 8380)\n"
           "  --database CONNINFO   the PostgreSQL database, as libpq connection text or URI\n"
           "                        (default \"dbname=quarro\")\n"
           "  --config FILE         settings file (JSON), see docs/server.md\n"
           "  --port-file FILE      once listening, write the port to FILE\n"
           "  --send-message USER_ID --title TEXT --summary TEXT\n"
           "                        queue a script message for that player and exit\n"
           "  --help                show this text\n";
}

// Works on the text alone and resolves no names: a host name other than exactly "localhost" gives
// false, even if it would resolve to this machine.
bool isLoopback(const std::string& address) {
    if (address == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

ServerOptions parseServerOptions(const std::vector<std::string>& args) {
    ServerOptions r;
    ServerConfig& c = r.config;
    CommandLine line;
    line.flag("--help", [&] { r.help = true; })
        .option("--address",
                [&](const std::string& v) {
                    in_addr v4{};
                    in6_addr v6{};
                    if (v != "localhost" && inet_pton(AF_INET, v.c_str(), &v4) != 1 &&
                        inet_pton(AF_INET6, v.c_str(), &v6) != 1)
                        return "--address must be an IPv4 or IPv6 address or 'localhost', not " +
                               quotedValue(v);
                    c.address = v;
                    return std::string();
                })
        .option("--port",
                [&](const std::string& v) {
                    const std::optional<int> port = parseWhole<int>(v);
                    if (!port || *port < 0 || *port > 65535)
                        return "--port must be a whole number from 0 to 65535, not " + quotedValue(v);
                    c.port = *port;
                    return std::string();
                })
        .option("--database",
                [&](const std::string& v) {
                    if (v.empty()) return std::string("--database needs a connection text");
                    c.database = v;
                    return std::string();
                })
        .option("--config", c.configFile)
        .option("--port-file", c.portFile)
        .option("--send-message",
                [&](const std::string& v) {
                    if (v.empty()) return std::string("--send-message needs the player's user id");
                    c.messageUserId = v;
                    return std::string();
                })
        .option("--title", c.messageTitle)
        .option("--summary", c.messageSummary);
    r.error = line.parse(args);
    if (r.error.empty() && !c.messageUserId && (!c.messageTitle.empty() || !c.messageSummary.empty()))
        r.error = "--title and --summary belong to --send-message";
    return r;
}

std::string readSettingsFile(ServerConfig& c) {
    if (c.configFile.empty()) return "";
    std::ifstream in(c.configFile, std::ios::binary);
    if (!in) return c.configFile + ": cannot be read";
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    json::Result parsed = json::parse(text);
    if (!parsed.ok()) return c.configFile + ": " + parsed.error;
    if (parsed.value->type() != json::Type::Object)
        return c.configFile + ": expected an object of settings, found " + found(*parsed.value);
    for (const auto& m : parsed.value->asObject()) {
        std::string error;
        int64_t n = 0;
        const json::Value& v = m.value;
        if (m.key == "startingCoins") {
            error = readInteger(v, m.key, 0, 1000000, n);
            c.startingCoins = int32_t(n);
        } else if (m.key == "sessionSeconds") {
            error = readInteger(v, m.key, 60, 365LL * 24 * 3600, c.sessionSeconds);
        } else if (m.key == "requestsPerSecond" || m.key == "requestBurst") {
            error = readInteger(v, m.key, 1, 1000000, n);
            (m.key == "requestBurst" ? c.requestBurst : c.requestsPerSecond) = double(n);
        } else if (m.key == "maxBodyBytes") {
            error = readInteger(v, m.key, 1024, 16 * 1024 * 1024, c.maxBodyBytes);
        } else if (m.key == "threads") {
            error = readInteger(v, m.key, 1, 256, n);
            c.threads = int(n);
        } else if (m.key == "packagesFile") {
            error = readText(v, m.key, c.packagesFile);
        } else if (m.key == "receiptKeyFile") {
            error = readText(v, m.key, c.receiptKeyFile);
        } else if (m.key == "tlsCertificate") {
            error = readText(v, m.key, c.tlsCertificate);
        } else if (m.key == "tlsKey") {
            error = readText(v, m.key, c.tlsKey);
        } else if (m.key == "timingHeader") {
            error = readFlag(v, m.key, c.timingHeader);
        } else if (m.key == "drainSeconds") {
            error = readInteger(v, m.key, 0, 60, c.drainSeconds);
        } else if (m.key == "achievements") {
            error = readAchievements(v, c);
        } else {
            error = m.key + ": not a setting";
        }
        if (!error.empty()) return c.configFile + ": " + error;
    }
    if (c.tlsCertificate.empty() != c.tlsKey.empty())
        return c.configFile + ": tlsCertificate and tlsKey go together";
    return "";
}

} // namespace quarro::server
