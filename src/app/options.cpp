// Reading and checking the command line.
#include "app/options.h"
#include "engine/command_line.h"
#include "engine/number_text.h"

#ifdef QUARRO_NETWORK_BACKEND
#include "netclient/http_backend_client.h"
#endif

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>

namespace quarro {

const char* usageText() {
    return "usage: quarro [options]\n"
           "  --headless             run without a window or sound, as fast as the machine allows\n"
           "  --data-dir DIR         where settings and progress are stored\n"
           "  --fixed-dt SECONDS     fixed frame time, 0.0001 to 1 (default with --headless: 1/60)\n"
           "  --seed N               seed of the game's random numbers\n"
           "  --input-script FILE    play the commands of FILE as input\n"
           "  --screenshot FILE      write a PNG of the last frame and exit (offscreen without a display)\n"
           "  --frames N             run N frames, then exit (default with --screenshot: 1)\n"
           "  --quit-after SECONDS   exit after this much game time\n"
           "  --size WxH             window or offscreen size in pixels (default 1280x720)\n"
           "  --max-fps N            at most N frames a second in a window (default: the display's rate,\n"
           "                         60 when unknown; 0: uncapped)\n"
           "  --no-frame-cache       redraw every layer of every frame instead of reusing what is unchanged\n"
           "  --lang NAME            interface language for this run, over the settings page's choice and the\n"
           "                         device's (English, French, German, Russian, Spanish, Turkish)\n"
           "  --backend MODE         the coin account's backend: local (in the data folder, the default),\n"
           "                         offline (reported unreachable) or a quarro-server address\n"
           "                         (http://127.0.0.1:8380, https://host:port)\n"
           "  --preview N|FILE       show the layout of level N, or of the level file FILE, instead of the game\n"
           "  --level N              open the game scene and play level N at once\n"
           "  --hint-replay K        with --level: play that level's hint path K (from 0), one move every 2 s\n"
           "  --ads on|off           show house ads between levels (default on)\n"
           "  --store-sheet MODE     the store's confirmation sheet: ask (the default), or confirm or cancel\n"
           "                         by itself\n"
           "  --store-account FILE   the local store account's ledger (default: the per-user store folder,\n"
           "                         outside the data folder)\n"
           "  --receipt-key FILE     the key the store signs receipts with and the backend checks them with\n"
           "  --links MODE           open (the default): links open in the browser; record: only logged\n"
           "  --help                 show this text\n";
}

namespace {

template <class T> bool parseNumber(const std::string& s, T& out) {
    const std::optional<T> n = parseWhole<T>(s);
    if (n) out = *n;
    return n.has_value();
}

// Refuses infinities and NaN as well as bad text. The range test for --quit-after relies on this:
// NaN < 0 is false, so NaN would pass there and the game time would never reach it. `out` is
// untouched on failure.
bool parseDecimal(const std::string& s, double& out) {
    const std::optional<double> value = parseDouble(s);
    if (!value || !std::isfinite(*value)) return false;
    out = *value;
    return true;
}

// Shorter frames would make --quit-after a wait of hours; 10,000 frames a second is plenty for any test.
constexpr float minFixedDt = 0.0001f;

using Setter = std::function<std::string(Options&, const std::string&)>;

// One option: whether it needs a value, and the function that checks and stores it. `set` returns
// "" or the error text; for an option without a value it is called with an empty string.
struct Spec {
    bool takesValue;
    Setter set;
};

const std::map<std::string, Spec>& specs() {
    static const std::map<std::string, Spec> table = {
        {"--help", {false, [](Options& o, const std::string&) { o.help = true; return std::string(); }}},
        {"--headless", {false, [](Options& o, const std::string&) { o.headless = true; return std::string(); }}},
        {"--data-dir", {true, [](Options& o, const std::string& v) {
             if (v.empty()) return std::string("--data-dir needs a folder");
             o.dataDir = v;
             return std::string();
         }}},
        {"--fixed-dt", {true, [](Options& o, const std::string& v) {
             // Checked as the float every frame uses: a double such as 1e-300 is above 0 but becomes 0 (or
             // a frame so short that no game time ever passes) once it is a float.
             double d;
             const float dt = parseDecimal(v, d) ? static_cast<float>(d) : 0.0f;
             if (!(dt >= minFixedDt && dt <= 1.0f))
                 return "--fixed-dt must be a number of seconds from 0.0001 to 1, not " + quotedValue(v);
             o.fixedDt = dt;
             return std::string();
         }}},
        {"--seed", {true, [](Options& o, const std::string& v) {
             uint64_t n;
             if (!parseNumber(v, n)) return "--seed must be a whole number from 0 up, not " + quotedValue(v);
             o.seed = n;
             return std::string();
         }}},
        {"--input-script", {true, [](Options& o, const std::string& v) {
             if (v.empty()) return std::string("--input-script needs a file");
             o.inputScript = v;
             return std::string();
         }}},
        {"--screenshot", {true, [](Options& o, const std::string& v) {
             if (v.empty()) return std::string("--screenshot needs a file");
             o.screenshot = v;
             return std::string();
         }}},
        {"--frames", {true, [](Options& o, const std::string& v) {
             long n;
             if (!parseNumber(v, n) || n < 1) return "--frames must be a whole number from 1 up, not " + quotedValue(v);
             o.frames = n;
             return std::string();
         }}},
        {"--quit-after", {true, [](Options& o, const std::string& v) {
             double d;
             if (!parseDecimal(v, d) || d < 0) return "--quit-after must be a number of seconds from 0 up, not " + quotedValue(v);
             o.quitAfter = d;
             return std::string();
         }}},
        {"--size", {true, [](Options& o, const std::string& v) {
             auto x = v.find('x');
             int w = 0, h = 0;
             if (x == std::string::npos || !parseNumber(v.substr(0, x), w) || !parseNumber(v.substr(x + 1), h) ||
                 w < 64 || h < 64 || w > 8192 || h > 8192)
                 return "--size must be WIDTHxHEIGHT with each from 64 to 8192, not " + quotedValue(v);
             o.width = w;
             o.height = h;
             return std::string();
         }}},
        {"--max-fps", {true, [](Options& o, const std::string& v) {
             int n;
             if (!parseNumber(v, n) || n < 0 || n > 1000)
                 return "--max-fps must be a whole number of frames a second from 0 (uncapped) to 1000, not " + quotedValue(v);
             o.maxFps = n;
             return std::string();
         }}},
        {"--no-frame-cache", {false, [](Options& o, const std::string&) { o.frameCache = false; return std::string(); }}},
        {"--lang", {true, [](Options& o, const std::string& v) {
             if (v.empty()) return std::string("--lang needs a language name");
             o.lang = v;
             return std::string();
         }}},
        {"--level", {true, [](Options& o, const std::string& v) {
             int32_t n;
             if (!parseNumber(v, n) || n < 1) return "--level must be a level number from 1 up, not " + quotedValue(v);
             o.startLevel = n;
             return std::string();
         }}},
        {"--hint-replay", {true, [](Options& o, const std::string& v) {
             int32_t n;
             if (!parseNumber(v, n) || n < 0)
                 return "--hint-replay must be a hint path index from 0 up, not " + quotedValue(v);
             o.hintReplay = n;
             return std::string();
         }}},
        {"--backend", {true, [](Options& o, const std::string& v) {
             if (auto mode = parseBackendMode(v)) {
                 o.backend = *mode;
                 o.backendUrl.clear();
                 return std::string();
             }
#ifdef QUARRO_NETWORK_BACKEND
             if (auto error = checkBackendUrl(v); !error.empty()) return error;
             o.backendUrl = v;
             return std::string();
#else
             return "--backend must be local or offline in this build (it has no network client), not " + quotedValue(v);
#endif
         }}},
        {"--ads", {true, [](Options& o, const std::string& v) {
             if (v != "on" && v != "off") return "--ads must be 'on' or 'off', not " + quotedValue(v);
             o.ads = v == "on";
             return std::string();
         }}},
        {"--store-sheet", {true, [](Options& o, const std::string& v) {
             if (v == "ask")
                 o.storeSheet = SheetAnswer::Ask;
             else if (v == "confirm")
                 o.storeSheet = SheetAnswer::Confirm;
             else if (v == "cancel")
                 o.storeSheet = SheetAnswer::Cancel;
             else
                 return "--store-sheet must be 'ask', 'confirm' or 'cancel', not " + quotedValue(v);
             return std::string();
         }}},
        {"--store-account", {true, [](Options& o, const std::string& v) {
             if (v.empty()) return std::string("--store-account needs a file");
             o.storeAccount = v;
             return std::string();
         }}},
        {"--receipt-key", {true, [](Options& o, const std::string& v) {
             std::error_code ec;
             if (v.empty() || !std::filesystem::is_regular_file(v, ec))
                 return "--receipt-key must be an existing file, not " + quotedValue(v);
             o.receiptKey = v;
             return std::string();
         }}},
        {"--links", {true, [](Options& o, const std::string& v) {
             if (v != "open" && v != "record") return "--links must be 'open' or 'record', not " + quotedValue(v);
             o.recordLinks = v == "record";
             return std::string();
         }}},
        {"--preview", {true, [](Options& o, const std::string& v) {
             // A whole number is a level of the shipped content; anything else must be a file.
             int32_t n;
             if (parseNumber(v, n)) {
                 if (n < 1) return "--preview level number must be from 1 up, not " + quotedValue(v);
                 o.previewLevel = n;
                 o.previewFile.clear();
                 return std::string();
             }
             std::error_code ec;
             if (v.empty() || !std::filesystem::is_regular_file(v, ec))
                 return "--preview must be a level number from 1 up or an existing level file, not " + quotedValue(v);
             o.previewFile = v;
             o.previewLevel.reset();
             return std::string();
         }}},
    };
    return table;
}

} // namespace

ParseResult parseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    CommandLine line;
    for (const auto& [name, spec] : specs()) {
        const Setter& set = spec.set;
        if (spec.takesValue)
            line.option(name, [&r, &set](const std::string& value) { return set(r.options, value); });
        else
            line.flag(name, [&r, &set] { set(r.options, ""); });
    }
    r.error = line.parse(args);
    if (!r.error.empty()) return r;
    if (r.options.hintReplay && !r.options.startLevel) {
        r.error = "--hint-replay needs --level: the hint path belongs to the level it plays";
        return r;
    }
    if (!r.options.screenshot.empty() && !r.options.frames) r.options.frames = 1;
    return r;
}

} // namespace quarro
