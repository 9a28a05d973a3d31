// Every program quotes a bad option value by its first 40 bytes and its length, however long it is.
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
    int code = -1;
    std::string output; // standard output and error together
};

// Runs `program` (under the build folder) with `args`, straight, without a shell.
Outcome runProgram(const std::string& program, const std::vector<std::string>& args) {
    const std::string path = (std::filesystem::path(QUARRO_BINARY_DIR) / program).string();
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    Outcome outcome;
    if (pipe(out) != 0) return outcome;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        outcome.output.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        outcome.code = WEXITSTATUS(status);
    return outcome;
}

TEST(LongOptionValues, AreQuotedByTheirStartInEveryProgram) {
    // Just under the kernel's limit for one argument.
    const std::string huge(100'000, 'z');
    const std::string start(40, 'z');
    const struct {
        const char* program;
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {"quarro", {"--max-fps", huge}, "--max-fps must be a whole number"},
        {"quarro", {"--ads", huge}, "--ads must be 'on' or 'off', not '" + start + "...' (100000 bytes)"},
        {"quarro",
         {"--links=" + huge},
         "--links must be 'open' or 'record', not '" + start + "...' (100000 bytes)"},
        {"quarro", {"--backend", huge}, "--backend must be 'local' or 'offline'"},
        {"quarro", {"--" + huge}, "unknown option '--" + start.substr(2) + "...' (100002 bytes)"},
        {"quarro-sim", {"--fps", huge}, "--fps: \"" + start + "...\" (100000 bytes) is not a whole number"},
        {"quarro-sim", {"--input", huge}, "--input: \"" + start + "...\" (100000 bytes) is none of"},
        {"quarro-solve", {"--cap", huge}, "--cap: \"" + start + "...\" (100000 bytes) is not a whole number"},
        {"quarro-levelcheck", {"--" + huge}, "unknown option \"--"},
        {"quarro-clipmaker", {"--" + huge}, "unknown option '--"},
        {"quarro-killloop", {"--" + huge}, "bad option '--"},
        {"server/quarro-server",
         {"--port", huge},
         "--port must be a whole number from 0 to 65535, not '" + start},
        {"server/quarro-server", {"--address", huge}, "--address must be an IPv4 or IPv6 address"},
        {"server/quarro-server-load",
         {"--devices", huge},
         "bad option '--devices " + start.substr(10) + "...'"},
    };
    for (const auto& c : cases) {
        const Outcome o = runProgram(c.program, c.args);
        const std::string shown = o.output.substr(0, 300);
        EXPECT_EQ(o.code, 2) << c.program << " " << c.args.front().substr(0, 20) << ": " << shown;
        EXPECT_LT(o.output.size(), 4000u)
            << c.program << " " << c.args.front().substr(0, 20) << ": " << shown;
        EXPECT_NE(o.output.find(c.says), std::string::npos) << c.program << ": " << shown;
        const bool cut =
            o.output.find("...' (") != std::string::npos || o.output.find("...\" (") != std::string::npos;
        EXPECT_TRUE(cut) << c.program << ": " << shown;
    }
}

} // namespace
