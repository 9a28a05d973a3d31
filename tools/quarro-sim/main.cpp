// quarro-sim: plays a move sequence on a level file without a screen and prints what happened as JSON.
#include "content/templates.h"
#include "engine/number_text.h"
#include "rules/simulation.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using namespace quarro;

// Every refusal ends with this code: a bad command line, a level that does not load, or a run that
// gives no result. A finished run and the help text both end with 0.
constexpr int exitBadArguments = 2;

constexpr const char* usage =
    "usage: quarro-sim --level FILE [--hints FILE] --moves LETTERS [--input joystick|keys|swipe]\n"
    "                  [--walked] [--interval SECONDS] [--every SECONDS] [--max-seconds S] [--fps N]\n"
    "                  [--seed N]\n";

// An empty level means that none was given, so an empty file name is refused as missing. The moves
// are optional instead, so an empty sequence still counts as given and goes on to parseMoves.
struct Arguments {
    std::string level;
    std::optional<std::string> hints;
    std::optional<std::string> moves;
    SimulationOptions options;
    bool help = false;
};

// Infinity and NaN are turned away here because the callers' range checks would not stop them:
// infinity is above 0, and every comparison with NaN is false.
std::optional<double> readSeconds(std::string_view text) {
    const std::optional<double> value = parseDouble(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// The whole text has to be the number. from_chars stops at the first character it cannot use, so
// "30x" reads 30 but leaves end short of the text's end and is refused. A value too large for Int
// sets ec, and an unsigned Int takes no minus sign.
template <class Int> std::optional<Int> readWhole(std::string_view text) {
    Int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Fills `out` from the command line; a non-empty result is the reason it was refused.
std::string parse(const std::vector<std::string_view>& args, Arguments& out) {
    // Counts each option by its spelling so that a repeat is refused instead of silently replacing
    // the earlier value.
    std::map<std::string_view, int> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view option = args[i];
        // Parsing goes on after a help request, so a later mistake is still reported in place of
        // the help text.
        if (option == "--help" || option == "-h") {
            out.help = true;
            continue;
        }
        static constexpr std::string_view withValue[] = {"--level", "--hints", "--moves",       "--input",
                                                         "--interval", "--every", "--max-seconds", "--fps", "--seed"};
        bool takesValue = false;
        for (std::string_view known : withValue)
            takesValue = takesValue || option == known;
        if (!takesValue && option != "--walked") return "unknown option \"" + std::string(option) + "\"";
        if (++seen[option] > 1) return std::string(option) + " is given more than once";
        if (option == "--walked") {
            out.options.walked = true;
            continue;
        }
        if (i + 1 >= args.size()) return std::string(option) + " needs a value";
        // Moving i on keeps the value from being read as an option in the next round. Whatever
        // follows is taken as it stands: in "--level --moves", the level file is named "--moves".
        const std::string_view value = args[++i];

        if (option == "--level") {
            out.level = value;
        } else if (option == "--hints") {
            out.hints = std::string(value);
        } else if (option == "--moves") {
            out.moves = std::string(value);
        } else if (option == "--input") {
            const std::optional<MoveInput> input = moveInputFromName(value);
            if (!input) return "--input: \"" + std::string(value) + "\" is none of joystick, keys, swipe";
            out.options.input = *input;
        } else if (option == "--interval") {
            // Zero is allowed for the interval, whereas the two options below must be above 0.
            const std::optional<double> seconds = readSeconds(value);
            if (!seconds || *seconds < 0)
                return "--interval: \"" + std::string(value) + "\" is not a number of seconds of 0 or more";
            out.options.interval = static_cast<float>(*seconds);
        } else if (option == "--every") {
            const std::optional<double> seconds = readSeconds(value);
            if (!seconds || *seconds <= 0)
                return "--every: \"" + std::string(value) + "\" is not a number of seconds above 0";
            out.options.every = static_cast<float>(*seconds);
        } else if (option == "--max-seconds") {
            const std::optional<double> seconds = readSeconds(value);
            if (!seconds || *seconds <= 0)
                return "--max-seconds: \"" + std::string(value) + "\" is not a number of seconds above 0";
            out.options.maxSeconds = *seconds;
        } else if (option == "--fps") {
            const std::optional<int32_t> fps = readWhole<int32_t>(value);
            if (!fps || *fps < 1 || *fps > 1000)
                return "--fps: \"" + std::string(value) + "\" is not a whole number from 1 to 1000";
            out.options.fps = *fps;
        } else if (option == "--seed") {
            const std::optional<uint64_t> seed = readWhole<uint64_t>(value);
            if (!seed) return "--seed: \"" + std::string(value) + "\" is not a whole number of 0 or more";
            out.options.seed = *seed;
        }
    }
    // Help is answered before the required options are checked, so it works on its own.
    if (out.help) return {};
    if (out.level.empty()) return "--level FILE is required";
    if (!out.moves) return "--moves LETTERS is required";
    std::string error;
    // The reason for a refusal comes back through error, and only the two dashes are added to it
    // here.
    std::optional<std::vector<Direction>> moves = parseMoves(*out.moves, error);
    if (!moves) return "--" + error;
    out.options.moves = std::move(*moves);
    return {};
}

// Reasons go to the error stream, which leaves standard output to the JSON or the help text. The
// code is returned so that main can pass it straight on.
int refuse(const std::string& reason) {
    std::cerr << "quarro-sim: " << reason << '\n';
    return exitBadArguments;
}

} // namespace

int main(int argc, char** argv) {
    // Skips the program name. The views borrow the characters of argv, which last as long as the
    // program runs.
    std::vector<std::string_view> args(argv + 1, argv + argc);
    Arguments arguments;
    if (std::string error = parse(args, arguments); !error.empty()) return refuse(error);
    if (arguments.help) {
        std::cout << usage;
        return 0;
    }

    std::string error;
    std::optional<std::filesystem::path> hints;
    if (arguments.hints) hints = *arguments.hints;
    std::unique_ptr<Simulation> simulation = Simulation::load(arguments.level, hints, registerTemplates, error);
    if (!simulation) return refuse(error);
    std::optional<SimulationResult> result = simulation->run(arguments.options, error);
    if (!result) return refuse(error);
    std::cout << simulationJson(*result) << '\n';
    return 0;
}
