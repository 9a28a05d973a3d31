// The quarro-solve command line: its options, its JSON and its exit codes.
#include "../support/scratch.h"
#include "open_board.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace quarro::test {
namespace {

// Result of one run of the tool. The code stays -1 when popen fails or the shell does not exit
// normally, so such a run cannot match an expected 0, 1 or 2.
struct ToolRun {
    int code = -1;
    std::string out;
};

// The arguments go to the shell as they stand, so a caller quotes any path in them, as fixture()
// does. Error output is folded into standard output, so one string holds both messages and
// results.
ToolRun solve(const std::string& args) {
    const std::filesystem::path tool = std::filesystem::path(QUARRO_BINARY_DIR) / "quarro-solve";
    const std::string command = "'" + tool.string() + "' " + args + " 2>&1";
    ToolRun r;
    if (FILE* p = popen(command.c_str(), "r")) {
        std::array<char, 4096> buf{};
        size_t n;
        // Read to the end before pclose, so that the tool cannot block on a full pipe while it is
        // being waited for.
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
            r.out.append(buf.data(), n);
        const int status = pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return r;
}

std::string fixture(const std::string& name) {
    return "'" + (std::filesystem::path(QUARRO_FIXTURES_DIR) / "solver" / (name + ".json")).string() + "'";
}

TEST(SolveTool, JsonOfASolvableLevel) {
    const ToolRun r = solve("--json " + fixture("event_only"));
    EXPECT_EQ(r.code, 0) << r.out;
    // The fragment ends in a comma, so a count of 3 cannot match the start of 30.
    EXPECT_NE(r.out.find("\"result\":\"solvable\",\"shortest\":3,\"solutions\":1,\"capped\":false,\"example\":\"RRR\","
                         "\"states\":3,"),
              std::string::npos)
        << r.out;
}

// "No solution" and "gave up" share exit code 1; the text alone tells them apart.
TEST(SolveTool, UnsolvableAndLimitExitOne) {
    const ToolRun unsolvable = solve("--json " + fixture("unsolvable"));
    EXPECT_EQ(unsolvable.code, 1);
    EXPECT_NE(unsolvable.out.find("\"result\":\"unsolvable\",\"shortest\":null"), std::string::npos) << unsolvable.out;
    const ToolRun limited = solve("--max-states 2 " + fixture("loop"));
    EXPECT_EQ(limited.code, 1);
    EXPECT_NE(limited.out.find(": limit  states 2"), std::string::npos) << limited.out;
}

TEST(SolveTool, CapStopsTheCount) {
    // The loop level has nine shortest solutions (see solver_test.cpp), so a cap of 3 is reached.
    // The answer becomes "at least 3", yet the exit code is still that of a solvable level.
    const ToolRun r = solve("--cap 3 " + fixture("loop"));
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("shortest 8  solutions at least 3"), std::string::npos) << r.out;
}

// A 100 × 100 open board under a small budget: the tool says so, exits 3, and its search held no
// more than the budget.
TEST(SolveTool, ABoardTooLargeForTheBudgetExitsThree) {
    quarro::testing::ScratchFolder folder;
    const std::filesystem::path level = folder.path() / "open.json";
    writeOpenBoard(level, 100);
    const ToolRun text = solve("--max-memory 24 '" + level.string() + "'");
    EXPECT_EQ(text.code, 3) << text.out;
    EXPECT_NE(text.out.find("open.json: too large to decide  states "), std::string::npos) << text.out;
    const ToolRun json = solve("--json --max-memory 24 '" + level.string() + "'");
    EXPECT_EQ(json.code, 3) << json.out;
    EXPECT_NE(json.out.find("\"result\":\"too large to decide\",\"shortest\":null"), std::string::npos) << json.out;
    const size_t at = json.out.find("\"bytes\":");
    ASSERT_NE(at, std::string::npos) << json.out;
    const uint64_t bytes = std::stoull(json.out.substr(at + 8));
    EXPECT_GT(bytes, 0u);
    EXPECT_LE(bytes, uint64_t{24} << 20);
    // A level that is unsolvable says more than one too large to decide: exit 1 with both.
    const ToolRun both = solve("--max-memory 24 '" + level.string() + "' " + fixture("unsolvable"));
    EXPECT_EQ(both.code, 1) << both.out;
}

struct BadCase {
    const char* args;
    // A fragment to be found in the output, not the whole message.
    const char* says;
};

TEST(SolveTool, BadInputExitsTwoNamingTheReason) {
    for (const BadCase& c : {BadCase{"--bogus", "unknown option \"--bogus\""},
                             BadCase{"--max-states", "--max-states needs a value"},
                             BadCase{"--max-states 0", "--max-states: \"0\" is not a whole number of 1 or more"},
                             BadCase{"--cap x", "--cap: \"x\" is not a whole number of 1 or more"},
                             BadCase{"--max-memory 0", "--max-memory: \"0\" is not a whole number of 1 or more"},
                             BadCase{"--max-memory", "--max-memory needs a value"},
                             BadCase{"--json --json", "--json is given more than once"},
                             BadCase{"/no/such/level.json", "/no/such/level.json: no such file"}}) {
        const ToolRun r = solve(c.args);
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
    const ToolRun malformed = solve("'" + (std::filesystem::path(QUARRO_FIXTURES_DIR) / "rules" / "s_malformed.json").string() + "'");
    EXPECT_EQ(malformed.code, 2) << malformed.out;
    EXPECT_NE(malformed.out.find("s_malformed.json: "), std::string::npos) << malformed.out;
}

TEST(SolveTool, HelpShowsTheOptions) {
    const ToolRun r = solve("--help");
    EXPECT_EQ(r.code, 0);
    for (const char* option : {"--max-states N", "--max-memory MIB", "--cap N", "--json", "LEVEL_FILE"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

} // namespace
} // namespace quarro::test
