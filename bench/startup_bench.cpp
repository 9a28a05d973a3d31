// Start-up time: from launching `quarro --headless` to the end of its first frame (and its exit).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The whole life of a one-frame headless run: process start, content registration, building the
// start scene, one frame, and exit. It bounds the time to the first completed frame from above.
void headlessFirstFrame(benchmark::State& state) {
    std::string binary = QUARRO_BINARY_DIR "/quarro";
    std::string dataDir = (std::filesystem::temp_directory_path() / "quarro-startup-bench").string();
    std::vector<std::string> args = {binary, "--headless", "--frames", "1", "--data-dir", dataDir};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start quarro");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("quarro --headless --frames 1 failed");
            return;
        }
    }
}
BENCHMARK(headlessFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace

BENCHMARK_MAIN();
