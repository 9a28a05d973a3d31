// What a player's machine pays for the game in a window: idle CPU, start-up, frame times and offscreen memory.
// Without a display the program starts itself again under xvfb-run (a 1280x720 virtual screen).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "content/content.h"
#include "engine/engine.h"
#include "platform/offscreen_context.h"
#include "platform/sdl_platform.h"
#include "store/settings_store.h"

extern char** environ;

namespace {

using namespace quarro;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kGame = QUARRO_BINARY_DIR "/quarro";

fs::path scratch(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("quarro-window-bench-" + std::to_string(getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A running copy of the game, its standard error readable through a pipe when asked for.
struct Child {
    pid_t pid = -1;
    int errFd = -1;
    std::string program = kGame;

    bool start(const std::vector<std::string>& args, bool readErrors, const std::vector<std::string>& extraEnv = {}) {
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        int fds[2] = {-1, -1};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (readErrors && pipe(fds) == 0) {
            posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
            posix_spawn_file_actions_addclose(&actions, fds[0]);
        } else {
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        }
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (fds[1] >= 0) close(fds[1]);
        errFd = fds[0];
        return rc == 0;
    }
    // Reads standard error until a line holds `text`; false when the program ends first.
    bool waitForLine(const std::string& text) {
        std::string seen;
        char buf[512];
        for (ssize_t n; (n = read(errFd, buf, sizeof buf)) > 0;) {
            seen.append(buf, static_cast<size_t>(n));
            if (seen.find(text) != std::string::npos) return true;
        }
        return false;
    }
    // CPU seconds (user and system) the program has used so far.
    double cpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string s((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = s.rfind(')');
        if (close == std::string::npos) return -1;
        std::vector<std::string> fields;
        size_t at = close + 2;
        while (at < s.size()) {
            const auto next = s.find(' ', at);
            fields.push_back(s.substr(at, next - at));
            if (next == std::string::npos) break;
            at = next + 1;
        }
        if (fields.size() < 13) return -1;
        // utime and stime are the 14th and 15th fields of the whole line.
        return static_cast<double>(std::stol(fields[11]) + std::stol(fields[12])) /
               static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    // Ends the program (if still running) and returns its peak resident size in kilobytes.
    long finish(bool stop) {
        if (stop) kill(pid, SIGTERM);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (errFd >= 0) close(errFd);
        return usage.ru_maxrss;
    }
};

bool haveWindow(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return true;
    state.SkipWithError("no display (and no xvfb-run to make one)");
    return false;
}

// CPU a program uses over 10 s after it has settled for 5 s.
void measureIdle(benchmark::State& state, Child& program) {
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double before = program.cpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double after = program.cpuSeconds();
    program.finish(true);
    state.counters["cpu_s_per_10s"] = after - before;
    state.counters["cores"] = (after - before) / 10;
}

// CPU the game uses while a player looks at a still screen.
void idleCpu(benchmark::State& state, const std::string& scriptText) {
    if (!haveWindow(state)) return;
    for (auto _ : state) {
        const fs::path dir = scratch("idle");
        std::ofstream(dir / "script.txt") << scriptText;
        Child game;
        if (!game.start({"--data-dir", (dir / "data").string(), "--input-script", (dir / "script.txt").string()}, false)) {
            state.SkipWithError("cannot start quarro");
            return;
        }
        measureIdle(state, game);
    }
}

// The same for Debian's hex-a-hop, a 2D puzzle game, on its title screen in the same virtual screen:
// the figure the game's idle CPU is held against (at most three times this).
void idleCpuPeer(benchmark::State& state) {
    if (!haveWindow(state)) return;
    const std::string peer = "/usr/games/hex-a-hop";
    if (access(peer.c_str(), X_OK) != 0) {
        state.SkipWithError(("no " + peer + " to compare with (apt-get install hex-a-hop)").c_str());
        return;
    }
    for (auto _ : state) {
        const fs::path dir = scratch("peer");
        Child other;
        other.program = peer;
        if (!other.start({}, false, {"SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()})) {
            state.SkipWithError(("cannot start " + peer).c_str());
            return;
        }
        measureIdle(state, other);
    }
}

void idleCpuLevelSelection(benchmark::State& state) { idleCpu(state, "wait 1.5\ntap 960 540\nwait 600\n"); }
void idleCpuLobby(benchmark::State& state) { idleCpu(state, "wait 600\n"); }
BENCHMARK(idleCpuLevelSelection)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(idleCpuLobby)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(idleCpuPeer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// From starting the program to its first frame shown in a window (the game logs that moment).
void execToFirstFrame(benchmark::State& state) {
    if (!haveWindow(state)) return;
    const fs::path dir = scratch("start");
    std::vector<double> times;
    for (auto _ : state) {
        const auto started = Clock::now();
        Child game;
        if (!game.start({"--data-dir", (dir / "data").string(), "--frames", "1"}, true)) {
            state.SkipWithError("cannot start quarro");
            return;
        }
        const bool shown = game.waitForLine("first frame shown");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        game.finish(false);
        if (!shown) {
            state.SkipWithError("the game ended before it showed a frame");
            return;
        }
        state.SetIterationTime(ms / 1000);
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["min_ms"] = times.front();
    state.counters["max_ms"] = times.back();
}
BENCHMARK(execToFirstFrame)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The phases of a start in this process: the window with its GL context and scene shaders, the
// content and the start scene, the first frame (interface set-up and first draw), the second frame.
void startupPhases(benchmark::State& state) {
    if (!haveWindow(state)) return;
    for (auto _ : state) {
        Log storeLog;
        SettingsStore store(SettingsStore::memoryPath, storeLog);
        auto t = Clock::now();
        WindowConfig config;
        config.sound = false;
        std::string error;
        auto platform = createSdlPlatform(config, error);
        if (!platform) {
            state.SkipWithError(("no window: " + error).c_str());
            return;
        }
        state.counters["window_gl_shaders_ms"] = msSince(t);
        t = Clock::now();
        Engine engine;
        ContentConfig content;
        content.settings = &store;
        content.language = "English";
        content.dataDir = scratch("phases").string();
        registerContent(engine, content);
        platform->pollEvents(engine);
        engine.scenes().loadNow(startSceneName(content));
        state.counters["content_scene_ms"] = msSince(t);
        t = Clock::now();
        engine.step(1.0f / 60);
        platform->present(engine);
        finishGl();
        state.counters["first_frame_ms"] = msSince(t);
        t = Clock::now();
        engine.step(1.0f / 60);
        platform->present(engine);
        finishGl();
        state.counters["second_frame_ms"] = msSince(t);
    }
}
BENCHMARK(startupPhases)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frame times in a 1280x720 window while level 60, the largest, is played by its hint: the frame's
// step, drawing and swap, waited out on the GPU; no cap, no vsync.
void levelFrameTimes(benchmark::State& state) {
    if (!haveWindow(state)) return;
    Log storeLog;
    SettingsStore store(SettingsStore::memoryPath, storeLog);
    WindowConfig config;
    config.sound = false;
    config.vsync = false;
    std::string error;
    auto platform = createSdlPlatform(config, error);
    if (!platform) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    Engine engine;
    ContentConfig content;
    content.settings = &store;
    content.language = "English";
    content.dataDir = scratch("level").string();
    content.startLevel = 60;
    content.hintReplay = 0;
    registerContent(engine, content);
    platform->pollEvents(engine);
    engine.scenes().loadNow(startSceneName(content));
    constexpr float dt = 1.0f / 60;
    for (int i = 0; i < 240; ++i) { // the fade into the level and its start
        platform->pollEvents(engine);
        engine.step(dt);
        platform->present(engine);
    }
    finishGl();
    std::vector<double> times;
    for (auto _ : state) {
        const auto t = Clock::now();
        platform->pollEvents(engine);
        engine.step(dt);
        platform->present(engine);
        finishGl();
        const double ms = msSince(t);
        state.SetIterationTime(ms / 1000);
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    auto at = [&](double share) { return times[std::min(times.size() - 1, static_cast<size_t>(share * static_cast<double>(times.size())))]; };
    state.counters["p50_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
    state.counters["max_ms"] = times.back();
}
BENCHMARK(levelFrameTimes)->Iterations(1200)->UseManualTime()->Unit(benchmark::kMillisecond);

// Peak resident memory of an offscreen run (as --screenshot draws) after many frames, each drawn whole.
void offscreenPeakMemory(benchmark::State& state) {
    const std::string frames = std::to_string(state.range(0));
    for (auto _ : state) {
        const fs::path dir = scratch("offscreen");
        Child game;
        if (!game.start({"--data-dir", (dir / "data").string(), "--level", "60", "--hint-replay", "0",
                         "--no-frame-cache", "--screenshot", (dir / "s.png").string(), "--frames", frames},
                        false, {"SDL_VIDEODRIVER=offscreen"})) {
            state.SkipWithError("cannot start quarro");
            return;
        }
        state.counters["peak_rss_mb"] = static_cast<double>(game.finish(false)) / 1024;
    }
}
BENCHMARK(offscreenPeakMemory)->Arg(300)->Arg(3000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    if ((!display || !*display) && !std::getenv("QUARRO_BENCH_UNDER_XVFB") &&
        std::system("command -v xvfb-run > /dev/null") == 0) {
        // Once under a virtual screen of its own; the marker stops a second round.
        setenv("QUARRO_BENCH_UNDER_XVFB", "1", 1);
        std::vector<std::string> args{"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", argv[0]};
        args.insert(args.end(), argv + 1, argv + argc);
        std::vector<char*> cargs;
        for (auto& a : args) cargs.push_back(a.data());
        cargs.push_back(nullptr);
        execvp("xvfb-run", cargs.data());
        std::perror("xvfb-run");
    }
    return quarro::runOnOwnThread([&] {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    });
}
