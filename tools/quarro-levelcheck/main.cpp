// quarro-levelcheck: plays every shipped level by its hints and the tutorial by its script, checks the
// language files, and says what failed.
#include "content/templates.h"
#include "engine/command_line.h"
#include "engine/resources.h"
#include "rules/level_check.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace quarro;

// Checks an assets folder and reports the result as text and an exit code. The arguments are
// parsed and the folder confirmed before LevelCheck runs; its finished report is then printed as
// level lines, failures and a summary. Refusals go to the error stream with the usage text,
// results to standard output.
constexpr int exitFailed = 1;
constexpr int exitBadArguments = 2;

constexpr const char* usage = "usage: quarro-levelcheck [--assets DIR] [--json]\n"
                              "  --assets DIR   the assets folder to check (default: the game's own)\n"
                              "  --json         print the report as one JSON object\n"
                              "  --help         show this text\n";

struct Arguments {
    std::filesystem::path assets = Resources::defaultRoot();
    bool help = false;
    bool json = false;
};

// Fills `out` from the command line; a non-empty result is the reason it was refused.
std::string parse(const std::vector<std::string>& args, Arguments& out) {
    CommandLine::Wording wording;
    wording.quote = '"';
    wording.needsValue = [](const std::string& name) { return name + " needs a folder"; };
    CommandLine line(wording);
    line.flag("--help,-h", [&] { out.help = true; })
        .flag("--json", [&] { out.json = true; })
        .option("--assets",
                [&](const std::string& folder) {
                    if (folder.empty()) return std::string("--assets needs a folder");
                    out.assets = folder;
                    return std::string();
                })
        .once();
    return line.parse(args);
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    Arguments arguments;
    if (const std::string error = parse(args, arguments); !error.empty()) {
        std::cerr << "quarro-levelcheck: " << error << '\n' << usage;
        return exitBadArguments;
    }
    if (arguments.help) {
        std::cout << usage;
        return 0;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(arguments.assets, ec)) {
        std::cerr << "quarro-levelcheck: " << arguments.assets.string() << ": not a folder\n" << usage;
        return exitBadArguments;
    }

    const LevelCheckReport report = LevelCheck(arguments.assets, registerTemplates).run();
    if (arguments.json) {
        std::cout << levelCheckJson(report) << '\n';
        return report.passed() ? 0 : exitFailed;
    }
    for (const LevelReport& level : report.levels)
        std::cout << levelReportLine(level) << '\n';
    for (const LevelReport& level : report.levels)
        if (const std::string line = difficultyLine(level); !line.empty()) std::cout << line << '\n';
    for (const LevelCheckFailure& warning : report.warnings)
        std::cout << "WARN " << warning.file << ": " << warning.reason << '\n';
    for (const LevelCheckFailure& failure : report.failures)
        std::cout << "FAIL " << failure.file << ": " << failure.reason << '\n';
    std::cout << levelCheckSummary(report) << '\n';
    return report.passed() ? 0 : exitFailed;
}
