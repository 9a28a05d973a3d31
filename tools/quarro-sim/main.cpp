// quarro-sim: plays a move sequence on a level file without a screen and prints what happened as JSON.
#include "content/templates.h"
#include "engine/command_line.h"
#include "engine/number_text.h"
#include "rules/simulation.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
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

// Fills `out` from the command line; a non-empty result is the reason it was refused.
std::string parse(const std::vector<std::string>& args, Arguments& out) {
    CommandLine::Wording wording;
    wording.quote = '"';
    CommandLine line(wording);
    const auto seconds = [](const char* name, float& into, bool zero) {
        return [name, &into, zero](const std::string& value) {
            const std::optional<double> s = readSeconds(value);
            if (!s || *s < 0 || (!zero && *s == 0))
                return std::string(name) + ": " + quotedValue(value, '"') + " is not a number of seconds " +
                       (zero ? "of 0 or more" : "above 0");
            into = static_cast<float>(*s);
            return std::string();
        };
    };
    line.flag("--help,-h", [&] { out.help = true; })
        .option("--level", out.level)
        .once()
        .option("--hints",
                [&](const std::string& value) {
                    out.hints = value;
                    return std::string();
                })
        .once()
        .option("--moves",
                [&](const std::string& value) {
                    out.moves = value;
                    return std::string();
                })
        .once()
        .option("--input",
                [&](const std::string& value) {
                    const std::optional<MoveInput> input = moveInputFromName(value);
                    if (!input)
                        return "--input: " + quotedValue(value, '"') + " is none of joystick, keys, swipe";
                    out.options.input = *input;
                    return std::string();
                })
        .once()
        .flag("--walked", [&] { out.options.walked = true; })
        .once()
        .option("--interval", seconds("--interval", out.options.interval, true))
        .once()
        .option("--every", seconds("--every", out.options.every, false))
        .once()
        .option("--max-seconds",
                [&](const std::string& value) {
                    const std::optional<double> s = readSeconds(value);
                    if (!s || *s <= 0)
                        return "--max-seconds: " + quotedValue(value, '"') +
                               " is not a number of seconds above 0";
                    out.options.maxSeconds = *s;
                    return std::string();
                })
        .once()
        .option("--fps",
                [&](const std::string& value) {
                    const std::optional<int32_t> fps = parseWhole<int32_t>(value);
                    if (!fps || *fps < 1 || *fps > 1000)
                        return "--fps: " + quotedValue(value, '"') + " is not a whole number from 1 to 1000";
                    out.options.fps = *fps;
                    return std::string();
                })
        .once()
        .option("--seed",
                [&](const std::string& value) {
                    const std::optional<uint64_t> seed = parseWhole<uint64_t>(value);
                    if (!seed)
                        return "--seed: " + quotedValue(value, '"') + " is not a whole number of 0 or more";
                    out.options.seed = *seed;
                    return std::string();
                })
        .once();
    if (std::string error = line.parse(args); !error.empty()) return error;
    if (out.help) return {};
    if (out.level.empty()) return "--level FILE is required";
    if (!out.moves) return "--moves LETTERS is required";
    std::string error;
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
    const std::vector<std::string> args(argv + 1, argv + argc);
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
