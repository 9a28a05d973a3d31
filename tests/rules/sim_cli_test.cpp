// The quarro-sim program as its callers see it: exit codes, the reason on standard error, the JSON it prints.
#include "engine/json.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quarro::test {
namespace {

// Runs the built simulator as a child process and judges it by its exit code, standard output and
// standard error. runSim turns an argument list into a shell command and returns all three as an
// Outcome. A parameterised table covers command lines that must be refused with code 2, and the
// remaining tests check accepted runs, by parsing the JSON or by searching its text. SimProgram
// first makes sure that the program exists, so an unbuilt target is reported as such.
const std::filesystem::path program = std::filesystem::path(QUARRO_BINARY_DIR) / "quarro-sim";

// Builds a path without checking that the file exists, which the missing-level case relies on.
std::string fixture(const std::string& name) {
    return (std::filesystem::path(QUARRO_FIXTURES_DIR) / "rules" / (name + ".json")).string();
}

// Makes one shell word of an argument. Within single quotes the shell takes everything literally
// except the quote itself, so that is closed, escaped and reopened: a'b becomes 'a'\''b'. An empty
// argument becomes '' and is still passed on.
std::string quoted(const std::string& arg) {
    std::string out = "'";
    for (char c : arg)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// An exitCode of -1 means that the command did not start or did not exit normally; it matches
// neither of the codes the tests expect.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

Outcome runSim(const std::vector<std::string>& args) {
    // The process id keeps test processes running side by side from sharing a file. Within one
    // process the runs follow each other and the name is reused.
    const std::filesystem::path errFile =
        std::filesystem::temp_directory_path() / ("quarro-sim-test-" + std::to_string(::getpid()) + ".err");
    std::string command = quoted(program.string());
    for (const std::string& arg : args)
        command += " " + quoted(arg);
    // popen hands back one stream only, so standard error goes to a file. The redirection itself
    // stays unquoted, or the shell would pass it on as an argument.
    command += " 2>" + quoted(errFile.string());

    Outcome outcome;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        // Reads to the end of the output before pclose, so that a long result cannot fill the pipe
        // and leave the child stuck in a write. Binary-safe, since append takes the length.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            outcome.out.append(buffer, n);
        const int status = ::pclose(pipe);
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Read after pclose has waited for the command, when the error text is complete.
    std::ifstream err(errFile);
    std::ostringstream text;
    text << err.rdbuf();
    outcome.err = text.str();
    std::filesystem::remove(errFile);
    return outcome;
}

class SimProgram : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so a missing binary does not show up
    // as a wrong exit code.
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(program)) << "build the quarro-sim target first: " << program;
    }
};

// One refused command line. The name becomes part of the test's name, so it must be unique and
// consist of letters, digits and underscores.
struct Refusal {
    const char* name;
    std::vector<std::string> args;
    // Part of the reason the program must give.
    const char* reason;
};

// Test names from the table's own names.
struct CaseName {
    template <class P> std::string operator()(const ::testing::TestParamInfo<P>& param) const {
        return param.param.name;
    }
};

// SimProgram supplies the check for the binary and WithParamInterface supplies GetParam.
class RefusedArguments : public SimProgram, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedArguments, ExitTwoWithOneLineReason) {
    const Outcome o = runSim(GetParam().args);
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_TRUE(o.out.empty()) << o.out;
    // Must be fatal: on an empty string size() - 1 in the next check would wrap round to npos and
    // equal the failed find.
    ASSERT_FALSE(o.err.empty());
    // The first line break must also be the last character, which rules out a second line as well
    // as a missing line end.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
    EXPECT_NE(o.err.find(GetParam().reason), std::string::npos) << o.err;
}

// Each row is otherwise complete where it can be, so the expected reason points at the one thing
// wrong. In missing_value --moves comes last with nothing after it, which differs from the empty
// string another test passes as a valid value. malformed_hints pairs a good level with bad hints,
// so the message has to name the hints file.
INSTANTIATE_TEST_SUITE_P(
    Cli, RefusedArguments,
    ::testing::Values(
        Refusal{"nothing", {}, "--level"},
        Refusal{"no_moves", {"--level", fixture("s_plain")}, "--moves"},
        Refusal{"no_level", {"--moves", "R"}, "--level"},
        Refusal{"unknown_option", {"--level", fixture("s_plain"), "--moves", "R", "--speed", "2"}, "--speed"},
        Refusal{"missing_value", {"--level", fixture("s_plain"), "--moves"}, "--moves needs a value"},
        Refusal{"bad_letter", {"--level", fixture("s_plain"), "--moves", "RRX"}, "\"X\""},
        Refusal{"fps_zero", {"--level", fixture("s_plain"), "--moves", "R", "--fps", "0"}, "--fps"},
        Refusal{"fps_too_high", {"--level", fixture("s_plain"), "--moves", "R", "--fps", "1001"}, "--fps"},
        Refusal{"fps_not_whole", {"--level", fixture("s_plain"), "--moves", "R", "--fps", "30.5"}, "--fps"},
        Refusal{"negative_interval", {"--level", fixture("s_plain"), "--moves", "R", "--interval", "-1"},
                "--interval"},
        Refusal{"zero_beat", {"--level", fixture("s_plain"), "--moves", "R", "--every", "0"}, "--every"},
        Refusal{"bad_input", {"--level", fixture("s_plain"), "--moves", "R", "--input", "mouse"}, "mouse"},
        Refusal{"bad_seed", {"--level", fixture("s_plain"), "--moves", "R", "--seed", "-4"}, "--seed"},
        Refusal{"bad_max_seconds", {"--level", fixture("s_plain"), "--moves", "R", "--max-seconds", "soon"},
                "--max-seconds"},
        Refusal{"twice", {"--level", fixture("s_plain"), "--moves", "R", "--moves", "L"}, "more than once"},
        Refusal{"missing_level_file", {"--level", fixture("s_absent"), "--moves", "R"}, "s_absent.json"},
        Refusal{"malformed_level", {"--level", fixture("s_malformed"), "--moves", "R"}, "s_malformed.json"},
        Refusal{"unknown_piece_code", {"--level", fixture("s_unknown_code"), "--moves", "R"}, "s_unknown_code.json"},
        Refusal{"malformed_hints", {"--level", fixture("s_plain"), "--hints", fixture("s_bad_hints"), "--moves", "R"},
                "s_bad_hints.json"}),
    CaseName());

// Looks up a required field. A missing key records a failure and yields a null value, so the
// lookup itself does not dereference a null pointer. That value is static because the returned
// reference must outlive the call.
const json::Value& member(const json::Value& object, std::string_view key) {
    static const json::Value none;
    const json::Value* found = object.find(key);
    EXPECT_NE(found, nullptr) << "missing \"" << key << "\"";
    return found ? *found : none;
}

TEST_F(SimProgram, PrintsOneJsonObjectWithEveryField) {
    const Outcome o = runSim({"--level", fixture("s_reveal"), "--hints", fixture("s_plain_hints"), "--moves", "R",
                              "--fps", "50", "--seed", "3", "--interval", "0.25", "--max-seconds", "60"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    ASSERT_EQ(o.out.back(), '\n');
    json::Result parsed = json::parse(o.out);
    ASSERT_TRUE(parsed.ok()) << parsed.error << "\n" << o.out;
    const json::Value& root = *parsed.value;
    ASSERT_EQ(root.type(), json::Type::Object);

    EXPECT_EQ(member(root, "result").asString(), "undecided");
    const json::Value& frames = member(root, "frames");
    // The frame count must be written as a whole number, because the next check divides its
    // integer form: 100 frames at --fps 50 would have to read as 2 seconds.
    ASSERT_TRUE(frames.asNumber().integral);
    // Frames of 1/50 s: the seconds are the frames over 50.
    EXPECT_DOUBLE_EQ(member(root, "seconds").asNumber().value, static_cast<double>(frames.asNumber().integer) / 50);
    EXPECT_EQ(member(root, "movesGiven").asNumber().integer, 1);
    EXPECT_EQ(member(root, "movesAccepted").asNumber().integer, 1);

    const json::Array& players = member(root, "players").asArray();
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(member(players[0], "id").asNumber().integer, 1);
    EXPECT_EQ(member(players[0], "code").asString(), "k");
    EXPECT_EQ(member(players[0], "row").asNumber().integer, 0);
    EXPECT_EQ(member(players[0], "col").asNumber().integer, 1);
    // Only the type of these flags is checked here; their values belong to the rule tests.
    for (const char* flag : {"finished", "locked", "falling", "mirror"})
        EXPECT_EQ(member(players[0], flag).type(), json::Type::Bool) << flag;
    EXPECT_TRUE(member(players[0], "shown").asBool());

    // The grid is an array of rows, and a cell without a piece is null rather than left out, so
    // the column index stays valid.
    const json::Array& grid = member(root, "grid").asArray();
    ASSERT_EQ(grid.size(), 1u);
    const json::Array& row = grid[0].asArray();
    ASSERT_EQ(row.size(), 4u);
    EXPECT_TRUE(row[0].isNull()) << "the first piece broke when it was left";
    EXPECT_EQ(member(row[2], "id").asNumber().integer, 3);
    EXPECT_EQ(member(row[2], "code").asString(), "bc");
    EXPECT_TRUE(member(row[2], "shown").asBool()) << "revealed by the piece before it";
    EXPECT_EQ(member(row[2], "health").asNumber().integer, 1);

    EXPECT_EQ(member(root, "deleted").type(), json::Type::Array);
    EXPECT_EQ(member(root, "log").type(), json::Type::Array);
}

TEST_F(SimProgram, DecidedRunsExitZeroWhateverTheResult) {
    // The exit code says that the run was carried out, not how it ended, so a lost game also gives
    // 0 and callers have to read the result field.
    const Outcome won = runSim({"--level", fixture("s_plain"), "--moves", "R R", "--input", "keys"});
    EXPECT_EQ(won.exitCode, 0) << won.err;
    // A plain text search also fixes the compact output form, with no blank after the colon.
    EXPECT_NE(won.out.find("\"result\":\"won\""), std::string::npos) << won.out;

    const Outcome lost = runSim({"--level", fixture("s_transport_broken"), "--moves", "RR", "--input", "swipe"});
    EXPECT_EQ(lost.exitCode, 0) << lost.err;
    EXPECT_NE(lost.out.find("\"result\":\"lost\""), std::string::npos) << lost.out;
    EXPECT_NE(lost.out.find("\"deleted\":[]"), std::string::npos) << lost.out;

    const Outcome walked = runSim({"--level", fixture("s_mirror"), "--moves", "RRRRR", "--walked"});
    EXPECT_EQ(walked.exitCode, 0) << walked.err;
    EXPECT_NE(walked.out.find("\"result\":\"won\""), std::string::npos) << walked.out;
}

TEST_F(SimProgram, OnTheReplaysBeatTheSecondMoveComesAtFourSeconds) {
    const Outcome paced = runSim({"--level", fixture("s_plain"), "--moves", "R R", "--every", "2"});
    ASSERT_EQ(paced.exitCode, 0) << paced.err;
    json::Result parsed = json::parse(paced.out);
    ASSERT_TRUE(parsed.ok()) << paced.out;
    EXPECT_EQ(member(*parsed.value, "result").asString(), "won");
    // The win needs the second move, so the run must last longer than four seconds. The upper
    // limit of six leaves less than one further two-second beat for finishing.
    EXPECT_GT(member(*parsed.value, "seconds").asNumber().value, 4.0);
    EXPECT_LT(member(*parsed.value, "seconds").asNumber().value, 6.0);
}

TEST_F(SimProgram, BoardLogLinesAreReported) {
    // Character 2 starts on a piece id no cell has: the board leaves it out and says so.
    const Outcome o = runSim({"--level", fixture("s_missing_start"), "--moves", ""});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    json::Result parsed = json::parse(o.out);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const json::Array& log = member(*parsed.value, "log").asArray();
    bool told = false;
    // One matching line is enough, wherever it stands in the log and whatever else was reported.
    for (const json::Value& line : log)
        told = told || line.asString().find("character 2") != std::string::npos;
    EXPECT_TRUE(told) << o.out;
    // The run goes on with the one character that could be placed.
    EXPECT_EQ(member(*parsed.value, "players").asArray().size(), 1u);
}

} // namespace
} // namespace quarro::test
