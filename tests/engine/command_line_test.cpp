// The shared command-line reader: how arguments reach the readers, and how refusals are worded.
#include "engine/command_line.h"

#include <gtest/gtest.h>
#include <optional>

namespace quarro {
namespace {

// A small program: --level N (a whole number), --name TEXT, --json (once), --fast, and -h for help.
struct Program {
    std::optional<std::string> level, name;
    int json = 0, fast = 0, help = 0;
    std::vector<std::string> files;
    std::string error;

    explicit Program(const std::vector<std::string>& args, bool plain = false) {
        CommandLine line;
        line.option("--level",
                    [this](const std::string& v) {
                        if (v.empty() || v.find_first_not_of("-0123456789") != std::string::npos)
                            return "--level must be a number, not " + quotedValue(v);
                        level = v;
                        return std::string();
                    })
            .option("--name",
                    [this](const std::string& v) {
                        name = v;
                        return std::string();
                    })
            .flag("--json", [this] { ++json; })
            .once()
            .flag("--fast", [this] { ++fast; })
            .flag("--help,-h", [this] { ++help; });
        if (plain)
            line.plain([this](const std::string& v) {
                files.push_back(v);
                return std::string();
            });
        error = line.parse(args);
    }
};

TEST(CommandLine, ValuesComeSeparateOrAfterAnEqualsSign) {
    const Program separate({"--level", "3", "--name", "a b"});
    EXPECT_EQ(separate.error, "");
    EXPECT_EQ(separate.level, "3");
    EXPECT_EQ(separate.name, "a b");

    const Program joined({"--level=-4", "--name=x=y"});
    EXPECT_EQ(joined.error, "");
    EXPECT_EQ(joined.level, "-4") << "a negative number is a value, not an option";
    EXPECT_EQ(joined.name, "x=y") << "only the first '=' splits";

    const Program empty({"--name=", "--fast"});
    EXPECT_EQ(empty.error, "");
    EXPECT_EQ(empty.name, "") << "an empty value stays empty instead of taking the next argument";
    EXPECT_EQ(empty.fast, 1);

    const Program taken({"--name", "--fast"});
    EXPECT_EQ(taken.name, "--fast") << "the argument after an option is its value, whatever it looks like";
    EXPECT_EQ(taken.fast, 0);

    const Program twice({"--level", "1", "--fast", "--level", "2", "--fast", "-h"});
    EXPECT_EQ(twice.error, "");
    EXPECT_EQ(twice.level, "2") << "the last one counts";
    EXPECT_EQ(twice.fast, 2);
    EXPECT_EQ(twice.help, 1);
}

TEST(CommandLine, RefusalsNameTheArgument) {
    const std::string huge(100'000, 'q');
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--level", "x1"}, "--level must be a number, not 'x1'"},
        {{"--level", "1", "--level", "two", "--bogus"}, "--level must be a number, not 'two'"},
        {{"--level"}, "--level needs a value"},
        {{"--fast", "--name"}, "--name needs a value"},
        {{"--level="}, "--level must be a number, not ''"},
        {{"--fast=yes"}, "--fast takes no value"},
        {{"--fast=true"}, "--fast takes no value"},
        {{"--json", "--json"}, "--json is given more than once"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=1"}, "unknown option '--bogus=1'"},
        {{"--lev", "1"}, "unknown option '--lev'"},
        {{"-x"}, "unknown option '-x'"},
        {{"level.json"}, "unknown option 'level.json'"},
        {{"--"}, "unknown option '--'"},
        {{""}, "unknown option ''"},
        {{"--" + huge}, "unknown option '--qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq...' (100002 bytes)"},
        {{"--level", huge},
         "--level must be a number, not 'qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq...' (100000 bytes)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Program(c.args).error, c.error) << c.args.front();
}

TEST(CommandLine, PlainArgumentsGoToTheirReader) {
    const Program p({"a.json", "--fast", "b.json", "--", "-c.json"}, true);
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.files, (std::vector<std::string>{"a.json", "b.json", "-c.json"}));
    EXPECT_EQ(p.fast, 1);
    EXPECT_EQ(Program({"a.json", "--bogus"}, true).error, "unknown option '--bogus'");
}

TEST(CommandLine, TheWordingIsTheProgramsOwn) {
    CommandLine::Wording wording;
    wording.unknown = [](const std::string& quoted) { return "bad option " + quoted; };
    wording.needsValue = [](const std::string& name) { return name + " needs a folder"; };
    wording.quote = '"';
    const auto parse = [&](const std::vector<std::string>& args) {
        CommandLine line(wording);
        line.option("--assets", [](const std::string&) { return std::string(); });
        return line.parse(args);
    };
    EXPECT_EQ(parse({"--assets"}), "--assets needs a folder");
    EXPECT_EQ(parse({"--other"}), "bad option \"--other\"");
    EXPECT_EQ(parse({"--assets", "x"}), "");
}

TEST(CommandLine, AValueIsQuotedWholeUpTo40Bytes) {
    EXPECT_EQ(quotedValue(""), "''");
    EXPECT_EQ(quotedValue(std::string(40, 'a')), "'" + std::string(40, 'a') + "'");
    EXPECT_EQ(quotedValue(std::string(41, 'a'), '"'), "\"" + std::string(40, 'a') + "...\" (41 bytes)");
}

} // namespace
} // namespace quarro
