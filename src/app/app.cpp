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

#include "app/data_folder.h"
#include "app/data_folder_lock.h"
#include "app/frame_pacer.h"
#include "content/content.h"
#include "engine/engine.h"
#include "engine/input_script.h"
#include "engine/resources.h"
#include "store/settings_store.h"
#include "level/language_name.h"
#include "platform/device_language.h"
#include "platform/device_services.h"
#include "platform/platform.h"
#include "platform/sdl_platform.h"
#ifdef QUARRO_NETWORK_BACKEND
#include "netclient/http_backend_client.h"
#endif
#ifdef __EMSCRIPTEN__
#include "app/web_app.h"
#endif

namespace quarro {

namespace {

bool haveDisplay() {
#ifdef __EMSCRIPTEN__
    return true; // the page's canvas
#else
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
#endif
}

std::string resolveDataDir(const Options& o, std::string& error) {
    std::string dir = o.dataDir;
#ifdef __EMSCRIPTEN__
    // The browser keeps this folder in its own storage between visits.
    if (dir.empty()) dir = browserDataDir;
#endif
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    // The desktop's own place, $XDG_DATA_HOME/quarro; an earlier version's folder is moved there.
    if (dir.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (const auto current = userDataFolder(xdg, home); !current.empty()) {
            std::string note;
            dir = takeOverEarlierDataFolder(earlierDataFolder(xdg, home), current, note).string();
            if (!note.empty()) std::fprintf(stderr, "quarro: %s\n", note.c_str());
        }
    }
#endif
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

// The local store's account is the player's, not the game installation's: it lives beside the data
// folder (where SDL would put a "LocalStore" preference folder), so that a fresh data folder can restore
// what the account owns. Only named here: the store makes the folder when it first needs its ledger.
std::string defaultStoreAccount() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".local" / "share";
    else
        return {};
    return (base / "Quarro" / "LocalStore" / LocalStore::kLedgerFileName).string();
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
#ifdef __EMSCRIPTEN__
    return runInBrowser(std::make_unique<App>(parsed.options));
#else
    return App(parsed.options).run();
#endif
}

App::App(Options options) : options_(std::move(options)) {}

App::~App() {
    // The scenes go first: they may still write settings, and the platform's GL context must
    // outlive what the scenes drew with.
    engine_.reset();
    settings_.reset();
    platform_.reset();
}

int App::run() {
    if (std::optional<int> code = start()) return *code;
    while (frame()) {
    }
    return exitCode_;
}

std::optional<int> App::start() {
    const Options& o = options_;
    startedAt_ = std::chrono::steady_clock::now();
    // A bad script is refused before anything runs.
    if (!o.inputScript.empty()) {
        std::string error;
        auto parsed = loadInputScript(o.inputScript, error);
        if (!parsed) {
            std::fprintf(stderr, "quarro: %s\n", error.c_str());
            return 2;
        }
        script_ = std::make_unique<ScriptPlayer>(std::move(*parsed));
    }
    // Without its assets the game has nothing to show; it says where it looked.
    {
        std::error_code ec;
        const std::filesystem::path assets = Resources::defaultRoot();
        if (!std::filesystem::is_directory(assets / "Levels", ec)) {
            std::fprintf(stderr, "quarro: no game assets in %s (it has no Levels folder); set %s to the assets folder\n",
                         assets.string().c_str(), Resources::assetsVariable);
            return 1;
        }
    }
    std::string error;
    std::string dataDir = resolveDataDir(o, error);
    if (dataDir.empty()) {
        std::fprintf(stderr, "quarro: %s\n", error.c_str());
        return 2;
    }

    // Two games writing one folder would race each other's progress and coins: the second one leaves
    // before it opens anything.
    switch (folderLock_.take(dataDir, error)) {
    case DataFolderLock::Result::Taken:
        break;
    case DataFolderLock::Result::HeldByAnother:
    case DataFolderLock::Result::Failed:
        // Without the lock nothing would keep a second game out of the folder: none starts.
        std::fprintf(stderr, "quarro: %s\n", error.c_str());
        return 1;
    }

    // A screenshot needs pixels: without a display it draws offscreen, even with --headless.
    wantPixels_ = !o.screenshot.empty();
    if (!(o.headless && !wantPixels_) && !haveDisplay() && !wantPixels_) {
        std::fprintf(stderr, "quarro: no display found (DISPLAY and WAYLAND_DISPLAY are unset); "
                             "without one, use --headless, or --screenshot FILE --frames N to draw offscreen\n");
        return 1;
    }

    engine_ = std::make_unique<Engine>();
    Engine& engine = *engine_;
    const auto toStderr = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    engine.log().setSink(toStderr);
    storeLog_.setSink(toStderr);
    engine.random().seed(o.seed ? *o.seed : std::random_device{}());
    // The store, the content and the start scene are made while the window and its GL driver (slow
    // to load) are, on a thread of their own: none of them touches the window or GL, and the scene is
    // laid out for the size asked for (the first events bring the drawable's own).
    const std::string deviceLanguage(languageNameForLocales(preferredLocaleCodes()));
    bool built = false;
    auto prepare = [&] {
        settings_ = std::make_unique<SettingsStore>(SettingsStore::fileIn(dataDir).string(), storeLog_);
        content_.dataDir = dataDir;
        content_.settings = settings_.get();
        content_.language = o.lang;
        content_.deviceLanguage = deviceLanguage;
        content_.previewLevel = o.previewLevel;
        content_.previewFile = o.previewFile;
        content_.backend = o.backend;
#ifdef QUARRO_NETWORK_BACKEND
        if (!o.backendUrl.empty())
            content_.makeBackend = [url = o.backendUrl, dataDir](Engine& e) -> std::unique_ptr<BackendClient> {
                HttpBackendConfig config;
                config.url = url;
                if (!dataDir.empty()) config.local.databasePath = (std::filesystem::path(dataDir) / kRemoteOutboxFileName).string();
                config.local.packagesFile = LocalBackend::packagesFileIn(e.resources().root());
                return std::make_unique<HttpBackendClient>(std::move(config), e.log());
            };
#endif
        content_.startLevel = o.startLevel;
        content_.hintReplay = o.hintReplay;
        content_.services.ads = o.ads;
        content_.services.storeSheet = o.storeSheet;
        content_.services.storeLedger = o.storeAccount.empty() ? defaultStoreAccount() : o.storeAccount;
        content_.services.receiptKeyFile = o.receiptKey;
        if (o.recordLinks)
            content_.services.links = std::make_shared<RecordingLinkOpener>(&engine.log());
        else
            content_.services.links = std::make_shared<SdlLinkOpener>(engine.log());
        content_.services.notifications = createDesktopNotifications(engine.log());
        registerContent(engine, content_);
        engine.screen().width = o.width;
        engine.screen().height = o.height;
        built = engine.scenes().loadNow(startSceneName(content_));
    };
#ifdef __EMSCRIPTEN__
    prepare();
#else
    std::thread preparing(prepare);
#endif
    auto makePlatform = [&]() -> std::optional<int> {
        if (o.headless && !wantPixels_) {
            platform_ = std::make_unique<NullPlatform>(o.width, o.height);
        } else {
            WindowConfig config;
            config.width = o.width;
            config.height = o.height;
            config.offscreen = !haveDisplay() || (o.headless && wantPixels_);
            config.sound = !o.headless && !config.offscreen;
            // A fixed frame time in a window replays as fast as it can, as headless runs do.
            config.vsync = !o.fixedDt && !o.headless && o.maxFps.value_or(1) != 0;
            config.frameCache = o.frameCache;
            platform_ = createSdlPlatform(config, error);
            if (!platform_) {
                std::fprintf(stderr, "quarro: %s\n", error.c_str());
                return 1;
            }
        }
        return std::nullopt;
    };
    std::optional<int> failed = makePlatform();
#ifndef __EMSCRIPTEN__
    preparing.join();
#endif
    if (failed) return failed;
    platform_->pollEvents(engine);
    if (!built) {
        std::fprintf(stderr, "quarro: the start scene could not be built\n");
        return 1;
    }

    fixedStep_ = o.fixedDt || o.headless;
    fixedDt_ = o.fixedDt ? *o.fixedDt : 1.0f / 60.0f;
    // A window shows no more frames than the display can (or --max-fps asks); runs nobody watches,
    // headless and offscreen, go as fast as they can unless --max-fps says otherwise. In a browser
    // the page's animation frames pace the game.
#ifdef __EMSCRIPTEN__
    const bool paced = false;
#else
    const bool paced = o.maxFps || (platform_->windowed() && !fixedStep_);
#endif
    pacer_ = FramePacer(paced ? frameInterval(o.maxFps.value_or(0), o.maxFps.has_value(), platform_->refreshRate()) : 0);
    // The display's refresh paces the loop when vsync was granted and the cap is no lower than it.
    displayPaces_ = platform_->vsync() && platform_->refreshRate() > 0 &&
                    pacer_.interval() <= 1.0 / platform_->refreshRate() + 1e-6;
    last_ = platform_->seconds();
    return std::nullopt;
}

bool App::frame() {
    const Options& o = options_;
    Engine& engine = *engine_;
    if (!platform_->pollEvents(engine)) return false;
    if (platform_->suspended()) {
        platform_->idle();
        last_ = platform_->seconds();
        return true;
    }
    float dt = fixedDt_;
    if (!fixedStep_) {
        const double now = platform_->seconds();
        dt = static_cast<float>(std::clamp(now - last_, 0.0, 0.1));
        last_ = now;
    }
    if (script_) script_->beforeFrame(engine);
    engine.step(dt);
    // Writes that met a database held by another program go in as soon as it is free.
    settings_->retryWaiting();
    const bool shown = platform_->present(engine);
    ++frames_;
    if (frames_ == 1 && platform_->windowed())
        engine.log().write("first frame shown " +
                           std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - startedAt_)
                                              .count()) +
                           " ms after start");
    if (shown && displayPaces_) pacer_.resync(platform_->seconds());
    else if (double wait = pacer_.waitAfterFrame(platform_->seconds()); wait > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));

    std::string error;
    if (script_) {
        for (const auto& file : script_->takeScreenshots()) {
            if (!platform_->screenshot(engine, file, error)) engine.log().write("screenshot failed: " + error);
        }
        if (script_->quitRequested()) return false;
    }
    if (o.frames && frames_ >= *o.frames) {
        if (wantPixels_ && !platform_->screenshot(engine, o.screenshot, error)) {
            std::fprintf(stderr, "quarro: %s\n", error.c_str());
            exitCode_ = 1;
        }
        return false;
    }
    if (o.quitAfter && engine.time().unscaledTime + 1e-9 >= *o.quitAfter) return false;
    return true;
}

} // namespace quarro
