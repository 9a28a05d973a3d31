// The game application and its frame loop.
#include "app/app.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include "app/data_folder_lock.h"
#include "app/frame_pacer.h"
#include "content/content.h"
#include "netclient/http_backend_client.h"
#include "engine/engine.h"
#include "engine/input_script.h"
#include "store/settings_store.h"
#include "level/language_name.h"
#include "platform/device_language.h"
#include "platform/platform.h"
#include "platform/sdl_platform.h"

namespace quarro {

namespace {

bool haveDisplay() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

std::string resolveDataDir(const Options& o, std::string& error) {
    std::string dir = o.dataDir;
    if (dir.empty()) {
        char* pref = SDL_GetPrefPath("Quarro", "Quarro");
        if (!pref) {
            error = std::string("cannot find a folder for settings: ") + SDL_GetError() + " (use --data-dir DIR)";
            return {};
        }
        dir = pref;
        SDL_free(pref);
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        error = "--data-dir: cannot use '" + dir + "' as a folder" + (ec ? ": " + ec.message() : "");
        return {};
    }
    return dir;
}

} // namespace

int runApp(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult parsed = parseOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "quarro: %s\n%s", parsed.error.c_str(), usageText());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    return App(parsed.options).run();
}

int App::run() {
    const Options& o = options_;
    const auto startedAt = std::chrono::steady_clock::now();
    // A bad script is refused before anything runs.
    std::optional<ScriptPlayer> script;
    if (!o.inputScript.empty()) {
        std::string error;
        auto parsed = loadInputScript(o.inputScript, error);
        if (!parsed) {
            std::fprintf(stderr, "quarro: %s\n", error.c_str());
            return 2;
        }
        script.emplace(std::move(*parsed));
    }
    std::string error;
    std::string dataDir = resolveDataDir(o, error);
    if (dataDir.empty()) {
        std::fprintf(stderr, "quarro: %s\n", error.c_str());
        return 2;
    }
    // Two games writing one folder would race each other's progress and coins: the second one leaves
    // before it opens anything.
    DataFolderLock folderLock;
    switch (folderLock.take(dataDir, error)) {
    case DataFolderLock::Result::Taken:
        break;
    case DataFolderLock::Result::HeldByAnother:
        std::fprintf(stderr, "quarro: %s\n", error.c_str());
        return 1;
    case DataFolderLock::Result::Failed:
        // A folder where no lock can be taken (a file system without locks) still plays; the stores
        // guard themselves.
        std::fprintf(stderr, "quarro: %s; playing without the lock\n", error.c_str());
        break;
    }

    // A screenshot needs pixels: without a display it draws offscreen, even with --headless.
    const bool wantPixels = !o.screenshot.empty();
    std::unique_ptr<Platform> platform;
    if (o.headless && !wantPixels) {
        platform = std::make_unique<NullPlatform>(o.width, o.height);
    } else {
        if (!haveDisplay() && !wantPixels) {
            std::fprintf(stderr, "quarro: no display found (DISPLAY and WAYLAND_DISPLAY are unset); "
                                 "without one, use --headless, or --screenshot FILE --frames N to draw offscreen\n");
            return 1;
        }
        WindowConfig config;
        config.width = o.width;
        config.height = o.height;
        config.offscreen = !haveDisplay() || (o.headless && wantPixels);
        config.sound = !o.headless && !config.offscreen;
        // A fixed frame time in a window replays as fast as it can, as headless runs do.
        config.vsync = !o.fixedDt && !o.headless && o.maxFps.value_or(1) != 0;
        config.frameCache = o.frameCache;
        platform = createSdlPlatform(config, error);
        if (!platform) {
            std::fprintf(stderr, "quarro: %s\n", error.c_str());
            return 1;
        }
    }

    // The store outlives the engine, so scenes may still write settings as they are torn down.
    std::optional<SettingsStore> settings;
    Engine engine;
    engine.log().setSink([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    engine.random().seed(o.seed ? *o.seed : std::random_device{}());
    settings.emplace(SettingsStore::fileIn(dataDir).string(), engine.log());
    ContentConfig content;
    content.dataDir = dataDir;
    content.settings = &*settings;
    content.language = o.lang.empty() ? std::string(languageNameForLocales(preferredLocaleCodes())) : o.lang;
    content.previewLevel = o.previewLevel;
    content.previewFile = o.previewFile;
    content.backend = o.backend;
    if (!o.backendUrl.empty())
        content.makeBackend = [url = o.backendUrl, dataDir](Engine& e) -> std::unique_ptr<BackendClient> {
            HttpBackendConfig config;
            config.url = url;
            if (!dataDir.empty()) config.local.databasePath = (std::filesystem::path(dataDir) / kRemoteOutboxFileName).string();
            config.local.packagesFile = LocalBackend::packagesFileIn(e.resources().root());
            return std::make_unique<HttpBackendClient>(std::move(config), e.log());
        };
    content.startLevel = o.startLevel;
    content.hintReplay = o.hintReplay;
    registerContent(engine, content);
    platform->pollEvents(engine); // the screen size is known before the first scene is built
    if (!engine.scenes().loadNow(startSceneName(content))) {
        std::fprintf(stderr, "quarro: the start scene could not be built\n");
        return 1;
    }

    const bool fixedStep = o.fixedDt || o.headless;
    const float fixedDt = o.fixedDt ? *o.fixedDt : 1.0f / 60.0f;
    // A window shows no more frames than the display can (or --max-fps asks); runs nobody watches,
    // headless and offscreen, go as fast as they can unless --max-fps says otherwise.
    const bool paced = o.maxFps || (platform->windowed() && !fixedStep);
    FramePacer pacer(paced ? frameInterval(o.maxFps.value_or(0), o.maxFps.has_value(), platform->refreshRate()) : 0);
    // The display's refresh paces the loop when vsync was granted and the cap is no lower than it.
    const bool displayPaces = platform->vsync() && platform->refreshRate() > 0 &&
                              pacer.interval() <= 1.0 / platform->refreshRate() + 1e-6;
    double last = platform->seconds();
    long frames = 0;
    int exitCode = 0;
    while (platform->pollEvents(engine)) {
        if (platform->suspended()) {
            platform->idle();
            last = platform->seconds();
            continue;
        }
        float dt = fixedDt;
        if (!fixedStep) {
            double now = platform->seconds();
            dt = static_cast<float>(std::clamp(now - last, 0.0, 0.1));
            last = now;
        }
        if (script) script->beforeFrame(engine);
        engine.step(dt);
        // Writes that met a database held by another program go in as soon as it is free.
        settings->retryWaiting();
        const bool shown = platform->present(engine);
        ++frames;
        if (frames == 1 && platform->windowed())
            engine.log().write("first frame shown " +
                               std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now() - startedAt)
                                                  .count()) +
                               " ms after start");
        if (shown && displayPaces) pacer.resync(platform->seconds());
        else if (double wait = pacer.waitAfterFrame(platform->seconds()); wait > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));

        if (script) {
            for (const auto& file : script->takeScreenshots()) {
                if (!platform->screenshot(engine, file, error)) engine.log().write("screenshot failed: " + error);
            }
            if (script->quitRequested()) break;
        }
        if (o.frames && frames >= *o.frames) {
            if (wantPixels && !platform->screenshot(engine, o.screenshot, error)) {
                std::fprintf(stderr, "quarro: %s\n", error.c_str());
                exitCode = 1;
            }
            break;
        }
        if (o.quitAfter && engine.time().unscaledTime + 1e-9 >= *o.quitAfter) break;
    }
    return exitCode;
}

} // namespace quarro
