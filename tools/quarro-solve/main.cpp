// quarro-solve: searches every board a level can reach by presses and says whether it can be won, in how
// few presses and in how many ways.
#include "content/templates.h"
#include "engine/command_line.h"
#include "engine/json_writer.h"
#include "engine/number_text.h"
#include "engine/resources.h"
#include "rules/solver.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace quarro;

constexpr int exitNotAllSolvable = 1;
constexpr int exitBadArguments = 2;
constexpr int exitTooLarge = 3;

constexpr const char* usage =
    "usage: quarro-solve [--max-states N] [--max-memory MIB] [--cap N] [--json] [LEVEL_FILE ...]\n"
    "  LEVEL_FILE        a level file to search (default: every level of the game's Levels folder)\n"
    "  --max-states N    give up on a level after meeting N distinct boards (default 200000)\n"
    "  --max-memory MIB  give up on a level, \"too large to decide\", before its search holds more than\n"
    "                    MIB mebibytes (default 256); exit 3 when that is the worst result\n"
    "  --cap N           count shortest solutions up to N (default 1000)\n"
    "  --json            print one JSON object instead of text\n"
    "  --help            show this text\n";

// An empty list of levels makes main fall back on the shipped ones.
struct Arguments {
    std::vector<std::filesystem::path> levels;
    SolverOptions options;
    bool json = false;
    bool help = false;
};

std::string parse(const std::vector<std::string>& args, Arguments& out) {
    CommandLine::Wording wording;
    wording.quote = '"';
    CommandLine line(wording);
    const auto positive = [](const char* name, auto& into) {
        return [name, &into](const std::string& value) {
            const std::optional<int64_t> n = parseWhole<int64_t>(value);
            if (!n || *n < 1)
                return std::string(name) + ": " + quotedValue(value, '"') +
                       " is not a whole number of 1 or more";
            into = static_cast<std::remove_reference_t<decltype(into)>>(*n);
            return std::string();
        };
    };
    line.flag("--help,-h", [&] { out.help = true; })
        .flag("--json", [&] { out.json = true; })
        .once()
        .option("--max-states", positive("--max-states", out.options.maxStates))
        .once()
        .option("--cap", positive("--cap", out.options.cap))
        .once()
        .option("--max-memory", [&](const std::string& value) {
            int64_t mebibytes = 0;
            const std::string error = positive("--max-memory", mebibytes)(value);
            if (error.empty())
                out.options.maxBytes = static_cast<uint64_t>(std::min<int64_t>(mebibytes, int64_t{1} << 40)) << 20;
            return error;
        })
        .once()
        .plain([&](const std::string& file) {
            out.levels.emplace_back(file);
            return std::string();
        });
    return line.parse(args);
}

// The shipped levels by number, the tutorial last.
std::vector<std::filesystem::path> shippedLevels() {
    const Resources resources;
    std::vector<std::string> names = resources.list("Levels");
    // A name counts as a number only if all of it is one; any other name, or a number too large,
    // gets INT32_MAX and so sorts to the end.
    auto number = [](const std::string& name) {
        int32_t n = 0;
        const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
        return ec == std::errc() && end == name.data() + name.size() ? n : INT32_MAX;
    };
    // Sorting by value puts "2" before "10", which plain text order would reverse. Names with
    // equal numbers, such as "7" and "07", or several without a number, are ordered by their text
    // so that the result is the same on each run.
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return number(a) != number(b) ? number(a) < number(b) : a < b;
    });
    std::vector<std::filesystem::path> files;
    for (const std::string& name : names)
        files.push_back(resources.describe("Levels/" + name));
    return files;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    Arguments arguments;
    if (const std::string error = parse(args, arguments); !error.empty()) {
        std::cerr << "quarro-solve: " << error << '\n' << usage;
        return exitBadArguments;
    }
    if (arguments.help) {
        std::cout << usage;
        return 0;
    }
    const std::vector<std::filesystem::path> files = arguments.levels.empty() ? shippedLevels() : arguments.levels;
    if (files.empty()) {
        std::cerr << "quarro-solve: " << Resources().describe("Levels").string() << ": no level files\n";
        return exitBadArguments;
    }

    // Every file is read before any search starts, so that a bad one stops the run at once.
    std::vector<std::unique_ptr<Simulation>> simulations;
    for (const std::filesystem::path& file : files) {
        std::string error;
        std::unique_ptr<Simulation> simulation = Simulation::load(file, std::nullopt, registerTemplates, error);
        if (!simulation) {
            std::cerr << "quarro-solve: " << error << '\n';
            return exitBadArguments;
        }
        simulations.push_back(std::move(simulation));
    }

    const auto began = std::chrono::steady_clock::now();
    bool allSolvable = true;
    bool anyTooLarge = false;
    int64_t totalStates = 0;
    JsonWriter json;
    json.beginObject().key("levels").beginArray();
    for (size_t i = 0; i < files.size(); ++i) {
        Solver solver(*simulations[i]);
        const SolveResult r = solver.solve(arguments.options);
        simulations[i].reset();
        if (r.verdict == SolveVerdict::TooLarge)
            anyTooLarge = true;
        else
            allSolvable = allSolvable && r.verdict == SolveVerdict::Solvable;
        totalStates += r.states;
        if (arguments.json) {
            json.beginObject();
            json.key("file").value(files[i].string());
            json.key("result").value(verdictName(r.verdict));
            if (r.shortest) {
                json.key("shortest").value(*r.shortest);
                json.key("solutions").value(r.solutions);
                json.key("capped").value(r.capped);
                json.key("example").value(r.example);
            } else {
                json.key("shortest").null();
                json.key("solutions").value(uint64_t{0});
                json.key("capped").value(false);
                json.key("example").null();
            }
            json.key("states").value(r.states);
            json.key("bytes").value(r.bytes);
            json.key("seconds").value(r.seconds);
            json.endObject();
            continue;
        }
        std::string line = files[i].string() + ": " + std::string(verdictName(r.verdict));
        if (r.shortest)
            line += "  shortest " + std::to_string(*r.shortest) + "  solutions " + (r.capped ? "at least " : "") +
                    std::to_string(r.solutions) + "  e.g. " + r.example;
        char figures[96];
        std::snprintf(figures, sizeof figures, "  states %lld  %.3f s", static_cast<long long>(r.states), r.seconds);
        line += figures;
        if (r.verdict == SolveVerdict::Limit && !solver.error().empty()) line += "  (" + solver.error() + ")";
        std::cout << line << std::endl;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    json.endArray();
    json.key("states").value(totalStates);
    json.key("seconds").value(seconds);
    json.endObject();
    if (arguments.json) {
        std::cout << json.text() << '\n';
    } else {
        char summary[128];
        std::snprintf(summary, sizeof summary, "%zu levels, %lld states, %.3f s", files.size(),
                      static_cast<long long>(totalStates), seconds);
        std::cout << summary << '\n';
    }
    if (!allSolvable) return exitNotAllSolvable;
    return anyTooLarge ? exitTooLarge : 0;
}
