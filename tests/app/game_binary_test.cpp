// The quarro program as a player or a script runs it: exit codes, messages, scripts and screenshots.
#include <gtest/gtest.h>

#include "../support/program_run.h"

#include <unistd.h>
#include <png.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

extern char** environ;

namespace {

namespace fs = std::filesystem;

using quarro::testing::ProgramRun;
using quarro::testing::runCommand;

ProgramRun run(const std::string& env, const std::string& args) {
    return runCommand(env + " " QUARRO_BINARY_DIR "/quarro " + args);
}

// README.md, then the pages of docs/ by name: the documents whose examples the tests run.
std::vector<fs::path> documents() {
    const fs::path root = fs::path(QUARRO_FIXTURES_DIR).parent_path().parent_path();
    std::vector<fs::path> pages;
    for (const fs::directory_entry& entry : fs::directory_iterator(root / "docs"))
        if (entry.is_regular_file() && entry.path().extension() == ".md") pages.push_back(entry.path());
    std::sort(pages.begin(), pages.end());
    pages.insert(pages.begin(), root / "README.md");
    return pages;
}

struct GameBinary : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        // Other builds on the machine may run the same test at once.
        dir = fs::temp_directory_path() /
              ("quarro-bin-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dataDir() const { return "--data-dir " + (dir / "data").string(); }
};

// Counts distinct colours in a PNG; a blank frame has one.
int distinctColours(const fs::path& file, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return -1;
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return -1;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    std::vector<uint32_t> seen;
    for (size_t i = 0; i + 3 < pixels.size() && seen.size() < 64; i += 4 * 97) {
        uint32_t c = uint32_t(pixels[i]) << 16 | uint32_t(pixels[i + 1]) << 8 | pixels[i + 2];
        if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    }
    return static_cast<int>(seen.size());
}

TEST_F(GameBinary, HeadlessRunEndsCleanly) {
    ProgramRun r = run("", "--headless --quit-after 1 " + dataDir());
    EXPECT_EQ(r.code, 0) << r.output;
}

TEST_F(GameBinary, SettingsReadInARunAreStoredWithTheirDefaults) {
    ProgramRun r = run("", "--headless --quit-after 0.2 " + dataDir());
    ASSERT_EQ(r.code, 0) << r.output;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir / "data" / "quarro-settings.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = 'music.status.key'", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW) << "the start scene reads the music switch";
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

namespace {
int storedInt(const fs::path& store, const char* key) {
    return quarro::testing::storedSetting(store, key).value_or(-1);
}
} // namespace

// Through the lobby, level 1 won with the arrow keys, level 2 reached, then music and sound switched off
// in the menu.
constexpr const char* firstLevelScript =
    "wait 1.5\ntap 960 540\nwait 3\n"
    "click Canvas/LevelSelection/LevelScroll/Levels/Level1\nwait 3\nkey Return\nwait 2\n"
    "key Right\nwait 0.9\nkey Right\nwait 0.9\nkey Down\nwait 0.9\nkey Down\nwait 0.9\n"
    "key Left\nwait 0.9\nkey Left\nwait 4\n"
    "click Canvas/GamePanel/MenuButton\nwait 1\nclick Canvas/Menu/MainMenu/ButtonSettings\nwait 0.8\n"
    "click Canvas/Menu/Settings/ButtonMusic\nwait 0.3\nclick Canvas/Menu/Settings/ButtonSound\n"
    "wait 0.5\nquit\n";

// A player's first minutes, from a fresh data folder: the first level played through and the switches
// turned off; they stay off.
TEST_F(GameBinary, FirstLevelPlayedThroughFromAFreshStore) {
    fs::path script = dir / "play.txt";
    std::ofstream(script) << firstLevelScript;
    ProgramRun r = run("", "--headless --quit-after 120 --input-script " + script.string() + " " + dataDir());
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.find("no shown button"), std::string::npos) << r.output;
    const fs::path store = dir / "data" / "quarro-settings.sqlite3";
    EXPECT_EQ(storedInt(store, "player.last.level"), 1);
    EXPECT_EQ(storedInt(store, "music.status.key"), 0);
    EXPECT_EQ(storedInt(store, "sound.status.key"), 0);
    // A second start of the game reads the switches as they were left.
    ProgramRun again = run("", "--headless --quit-after 2 " + dataDir());
    ASSERT_EQ(again.code, 0) << again.output;
    EXPECT_EQ(storedInt(store, "music.status.key"), 0);
    EXPECT_EQ(storedInt(store, "sound.status.key"), 0);
}

// Another program holds the settings file exclusively from before the game starts until after it has
// closed: the run is played all the same, and what it changed is stored at the next start.
TEST_F(GameBinary, ARunOnASettingsFileHeldThroughoutIsStoredAtTheNextStart) {
    ASSERT_EQ(run("", "--headless --quit-after 0.2 " + dataDir()).code, 0);
    const fs::path store = dir / "data" / "quarro-settings.sqlite3";
    ASSERT_EQ(storedInt(store, "music.status.key"), 1);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    fs::path script = dir / "play.txt";
    std::ofstream(script) << firstLevelScript;
    ProgramRun held = run("", "--headless --quit-after 120 --input-script " + script.string() + " " + dataDir());
    sqlite3_close(holder);
    ASSERT_EQ(held.code, 0) << held.output;
    EXPECT_NE(held.output.find("is held by another program"), std::string::npos) << held.output;
    EXPECT_NE(held.output.find("are stored at the next start"), std::string::npos) << held.output;
    EXPECT_EQ(held.output.find("no shown button"), std::string::npos) << held.output;
    EXPECT_EQ(storedInt(store, "music.status.key"), 1) << "nothing went in while held";

    ProgramRun next = run("", "--headless --quit-after 0.5 " + dataDir());
    ASSERT_EQ(next.code, 0) << next.output;
    EXPECT_EQ(storedInt(store, "player.last.level"), 1);
    EXPECT_EQ(storedInt(store, "music.status.key"), 0);
    EXPECT_EQ(storedInt(store, "sound.status.key"), 0);
    EXPECT_FALSE(fs::exists(dir / "data" / "quarro-settings.sqlite3.waiting"));
}

// The tutorial played from a fresh data folder with the script the documents show: every click finds
// its button, and the game ends on the level selection with level 1 played.
TEST_F(GameBinary, TheReadmeTutorialScriptPlaysTheTutorialToItsEnd) {
    const fs::path script = fs::path(QUARRO_FIXTURES_DIR) / "app" / "tutorial.txt";
    std::ifstream scriptFile(script);
    const std::string scriptText((std::istreambuf_iterator<char>(scriptFile)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(scriptText.empty());
    bool shown = false;
    for (const fs::path& document : documents()) {
        std::ifstream in(document);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        shown = shown || text.find(scriptText) != std::string::npos;
    }
    EXPECT_TRUE(shown) << "the README or a page of docs/ shows this script as it is";

    ProgramRun r = run("", "--headless --quit-after 120 --input-script " + script.string() + " " + dataDir());
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.find("no shown button"), std::string::npos) << r.output;
    EXPECT_EQ(storedInt(dir / "data" / "quarro-settings.sqlite3", "player.last.level"), 1);
}

TEST_F(GameBinary, BadOptionsExitTwoWithUsage) {
    for (const char* args : {"--bogus", "--fixed-dt -1", "--size big", "--max-fps fast"}) {
        ProgramRun r = run("", args);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_NE(r.output.find("quarro: "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("usage: quarro"), std::string::npos) << r.output;
    }
}

TEST_F(GameBinary, MalformedScriptIsRefusedWithItsLine) {
    fs::path script = dir / "bad.txt";
    std::ofstream(script) << "wait 0.1\ntap 10\n";
    ProgramRun r = run("", "--headless --quit-after 1 --input-script " + script.string() + " " + dataDir());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.output.find(script.string() + ":2: tap needs X Y"), std::string::npos) << r.output;
}

TEST_F(GameBinary, ScriptLogsAndQuitsInGameTime) {
    fs::path script = dir / "s.txt";
    std::ofstream(script) << "wait 100\nlog waited a long time\nquit\n";
    ProgramRun r = run("", "--headless --quit-after 500 --input-script " + script.string() + " " + dataDir());
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("waited a long time"), std::string::npos) << r.output;
}

TEST_F(GameBinary, WithoutADisplayItSaysWhatWorks) {
    ProgramRun r = run("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", dataDir());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("no display found"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("--headless"), std::string::npos);
}

// A coin package bought from the menu's shop through the store's sheet, confirmed by itself: the
// backend's balance rises by the package's amount once, and the store account keeps the transaction.
TEST_F(GameBinary, ACoinPackageBoughtInTheShopReachesTheBackendOnce) {
    fs::path script = dir / "buy.txt";
    std::ofstream(script) << "wait 4\nkey Return\nwait 2\nclick Canvas/GamePanel/MenuButton\nwait 0.5\n"
                             "click Canvas/Menu/MainMenu/ButtonShop\nwait 0.5\n"
                             "click Canvas/Menu/Shop/Card/Products/Coins5\nwait 2\nquit\n";
    const fs::path ledger = dir / "account" / "ledger.sqlite3";
    ProgramRun r = run("", "--headless --quit-after 60 --level 1 --store-sheet confirm --ads off --store-account " +
                               ledger.string() + " --input-script " + script.string() + " " + dataDir());
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("ProcessPurchase: PASS. Product: 'net.halvedge.quarrovessa.iap.coins5'"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("ads: switched off"), std::string::npos) << r.output;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "data" / "quarro-backend.sqlite3").string().c_str(), &db), SQLITE_OK);
    const auto single = [db](const char* sql) {
        sqlite3_stmt* st = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return value;
    };
    EXPECT_EQ(single("SELECT hintcoin FROM account"), "8");
    EXPECT_EQ(single("SELECT count(*) FROM purchase"), "1");
    EXPECT_EQ(single("SELECT count(*) FROM app_event WHERE name = 'levelAchieved'"), "1");
    sqlite3_close(db);
    EXPECT_TRUE(fs::exists(ledger));
}

TEST_F(GameBinary, OffscreenScreenshotIsNotBlank) {
    fs::path shot = dir / "out.png";
    ProgramRun r = run("env -u DISPLAY SDL_VIDEODRIVER=offscreen", "--screenshot " + shot.string() + " --frames 30 --size 640x360 " + dataDir());
    ASSERT_EQ(r.code, 0) << r.output;
    int w = 0, h = 0;
    EXPECT_GT(distinctColours(shot, w, h), 4);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
}

// The pixels of a PNG, RGBA, top row first; empty when it cannot be read.
std::vector<png_byte> pixelsOf(const fs::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    return pixels;
}

// The level selection, a level being played and the menu over it, each shot once with the frame cache
// and once drawing every layer of every frame: the same game time gives the same pixels.
TEST_F(GameBinary, TheFrameCacheDrawsWhatFullFramesDraw) {
    fs::path script = dir / "tour.txt";
    std::ofstream(script) << "wait 1.5\ntap 960 540\nwait 4\nscreenshot SHOT-select.png\n"
                             "click Canvas/LevelSelection/LevelScroll/Levels/Level1\nwait 3\nkey Return\nwait 2\n"
                             "key Right\nwait 0.3\nscreenshot SHOT-level.png\nwait 2\n"
                             "click Canvas/GamePanel/MenuButton\nwait 1.5\nscreenshot SHOT-menu.png\nquit\n";
    for (const char* mode : {"cached", "whole"}) {
        std::ifstream in(script);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t at; (at = text.find("SHOT-")) != std::string::npos;)
            text.replace(at, 5, (dir / (std::string(mode) + "-")).string());
        const fs::path own = dir / (std::string(mode) + ".txt");
        std::ofstream(own) << text;
        const std::string data = "--data-dir " + (dir / mode).string();
        ProgramRun r = run("env -u DISPLAY SDL_VIDEODRIVER=offscreen",
                           "--fixed-dt 0.0166667 --seed 5 --size 640x360 --quit-after 60 --input-script " + own.string() +
                               " " + data + (std::string(mode) == "whole" ? " --no-frame-cache" : ""));
        ASSERT_EQ(r.code, 0) << r.output;
    }
    for (const char* shot : {"select", "level", "menu"}) {
        const auto cached = pixelsOf(dir / ("cached-" + std::string(shot) + ".png"));
        const auto whole = pixelsOf(dir / ("whole-" + std::string(shot) + ".png"));
        ASSERT_FALSE(cached.empty()) << shot;
        EXPECT_TRUE(cached == whole) << "the " << shot << " screenshot differs with the frame cache";
    }
}

// A storm night on the level selection (stars out, rain, locked buttons with their sparks), shot twice a
// second apart: with the calm presentation nothing moves, so the two differ by no more than the sky's slow
// tint can move a colour in a second; with it off, the drops, stars and sparks move.
TEST_F(GameBinary, TheCalmLevelSelectionStandsStillApartFromTheTint) {
    for (const bool calm : {true, false}) {
        const fs::path data = dir / (calm ? "calm" : "lively");
        ProgramRun first = run("", "--headless --quit-after 0.1 --data-dir " + data.string());
        ASSERT_EQ(first.code, 0) << first.output;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((data / "quarro-settings.sqlite3").c_str(), &db), SQLITE_OK);
        const std::string settings =
            "INSERT OR REPLACE INTO settings VALUES ('player.last.level', 'int', 10), "
            "('daynight.time.day', 'real', 0.5), ('daynight.shown.count', 'int', 2), "
            "('player.reduced.motion', 'int', " + std::string(calm ? "1" : "0") + ")";
        ASSERT_EQ(sqlite3_exec(db, settings.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        const fs::path script = data / "still.txt";
        std::ofstream(script) << "wait 1.5\ntap 960 540\nwait 5\nscreenshot " << (data / "a.png").string()
                              << "\nwait 1\nscreenshot " << (data / "b.png").string() << "\nquit\n";
        ProgramRun r = run("env -u DISPLAY SDL_VIDEODRIVER=offscreen",
                           "--fixed-dt 0.0166667 --seed 5 --size 640x360 --quit-after 60 --input-script " +
                               script.string() + " --data-dir " + data.string());
        ASSERT_EQ(r.code, 0) << r.output;
        const auto a = pixelsOf(data / "a.png"), b = pixelsOf(data / "b.png");
        ASSERT_FALSE(a.empty());
        ASSERT_EQ(a.size(), b.size());
        int largest = 0;
        for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
        if (calm) EXPECT_LE(largest, 2) << "something decorative moved in the calm presentation";
        else EXPECT_GT(largest, 40) << "the storm night should move without the calm presentation";
    }
}

// The largest resident size an offscreen run of the program reached, in kilobytes; -1 when it failed.
long peakKilobytes(const std::vector<std::string>& args) {
    std::vector<std::string> all{QUARRO_BINARY_DIR "/quarro"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The checked build's leak walk and its hold on freed memory are not what is measured here.
    std::vector<std::string> env{"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                 "ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=1"};
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("DISPLAY=", 0) != 0 && std::string_view(*e).rfind("SDL_", 0) != 0 &&
            std::string_view(*e).rfind("ASAN_OPTIONS=", 0) != 0)
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (started != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

// Offscreen, nothing shows the frames; still the driver must let each one go once it is drawn, so a
// long run stays at the size of a short one. The largest level is played by its hint, each frame drawn
// whole.
TEST_F(GameBinary, AnOffscreenRunDoesNotGrowWithItsFrames) {
    const std::vector<std::string> common{"--no-frame-cache", "--level",      "19", "--hint-replay", "0", "--data-dir",
                                          (dir / "data").string(), "--screenshot", (dir / "s.png").string()};
    auto withFrames = [&](const char* n) {
        auto args = common;
        args.insert(args.end(), {"--frames", n});
        return args;
    };
    const long shortRun = peakKilobytes(withFrames("100"));
    const long longRun = peakKilobytes(withFrames("600"));
    ASSERT_GT(shortRun, 0);
    ASSERT_GT(longRun, 0);
    // Kept queued, the 500 frames between hold about 150 MB more.
    EXPECT_LT(longRun - shortRun, 80 * 1024) << "100 frames: " << shortRun << " KB, 600 frames: " << longRun << " KB";
}

TEST_F(GameBinary, ScreenshotUnderXvfb) {
    if (std::system("command -v xvfb-run > /dev/null") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    fs::path shot = dir / "x.png";
    ProgramRun r = run("env -u SDL_VIDEODRIVER xvfb-run -a -s '-screen 0 1280x720x24'",
                "--screenshot " + shot.string() + " --frames 30 " + dataDir());
    ASSERT_EQ(r.code, 0) << r.output;
    int w = 0, h = 0;
    EXPECT_GT(distinctColours(shot, w, h), 4);
}

// One game per data folder: while another process holds the folder's lock (as a running game does), a
// second game says so in one line and leaves without touching the stores. The kernel drops the lock
// with its holder, so the next start plays.
TEST_F(GameBinary, ASecondGameOnTheSameDataFolderLeavesTheStoresAlone) {
    const fs::path data = dir / "data";
    fs::create_directories(data);
    const int held = ::open((data / "quarro.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    ProgramRun second = run("", "--headless --quit-after 0.1 " + dataDir());
    EXPECT_EQ(second.code, 1) << second.output;
    EXPECT_EQ(second.output, "quarro: another Quarro is running on the data folder " + data.string() +
                                 "; close it first\n");
    EXPECT_FALSE(fs::exists(data / "quarro-settings.sqlite3"));
    EXPECT_FALSE(fs::exists(data / "quarro-backend.sqlite3"));
    ::close(held);
    ProgramRun next = run("", "--headless --quit-after 0.1 " + dataDir());
    EXPECT_EQ(next.code, 0) << next.output;
    EXPECT_TRUE(fs::exists(data / "quarro-settings.sqlite3"));
}

// A lock file that cannot be taken keeps the game out as a held one does, with a line naming the file;
// a symbolic link in its place is never followed, so nothing is made outside the folder.
TEST_F(GameBinary, ALockThatCannotBeTakenKeepsTheGameOutAndNoLinkIsFollowed) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& lock, const fs::path& outside)> make;
        const char* why;
    } cases[] = {
        {"a folder", [](const fs::path& lock, const fs::path&) { fs::create_directories(lock / "inside"); },
         "Is a directory"},
        {"a dangling link", [](const fs::path& lock, const fs::path& outside) { fs::create_symlink(outside, lock); },
         "it is a symbolic link"},
        {"a link to a file outside",
         [](const fs::path& lock, const fs::path& outside) {
             std::ofstream(outside) << "kept";
             fs::create_symlink(outside, lock);
         },
         "it is a symbolic link"},
        {"a pipe", [](const fs::path& lock, const fs::path&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); },
         "it is not a plain file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path data = dir / "data", lock = data / "quarro.lock", outside = dir / "outside.lock";
        fs::remove_all(data);
        fs::remove_all(outside);
        fs::create_directories(data);
        c.make(lock, outside);
        const bool outsideExisted = fs::exists(outside);
        ProgramRun r = run("", "--headless --quit-after 0.1 " + dataDir());
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_EQ(r.output.rfind("quarro: cannot take the lock file " + lock.string() + ": ", 0), 0u) << r.output;
        EXPECT_NE(r.output.find(c.why), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(data / "quarro-settings.sqlite3"));
        EXPECT_EQ(fs::exists(outside), outsideExisted) << "nothing made outside the folder";
        if (outsideExisted) {
            std::ifstream in(outside);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
        }
    }
}

} // namespace

// ---- The examples of the README and docs/, read from the files so that they cannot go stale ----

namespace {

struct Fence {
    std::string info;                 // what follows the opening backticks ("sh", or nothing)
    std::vector<std::string> lines;   // the block's lines
    std::string after;                // the paragraph text that follows the block
};

// The code blocks of README.md and of every page of docs/, in that order; a block's paragraph after it
// ends with its file.
std::vector<Fence> readmeFences() {
    std::vector<Fence> fences;
    for (const fs::path& document : documents()) {
        std::ifstream in(document);
        std::string line;
        bool open = false;
        bool after = false;
        while (std::getline(in, line)) {
            if (line.rfind("```", 0) == 0) {
                after = open;
                if (!open) fences.push_back({line.substr(3), {}, {}});
                open = !open;
                continue;
            }
            if (open)
                fences.back().lines.push_back(line);
            else if (after && fences.back().after.size() < 400)
                fences.back().after += line + "\n";
        }
    }
    return fences;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A documented command line as the tests run it: the programs of this build, the fixtures by their full
// path; its files land in the test's folder.
std::string runnable(std::string command) {
    replaceAll(command, "build/release/quarro", QUARRO_BINARY_DIR "/quarro");
    replaceAll(command, "tests/fixtures/", QUARRO_FIXTURES_DIR "/");
    return command;
}

} // namespace

// Every input script of the README and of docs/ is played with the options its text names and wins its level;
// no step of it presses a button that is not there, and winning counts no loss.
TEST_F(GameBinary, ReadmeScriptsWinTheirLevels) {
    int played = 0;
    for (const Fence& fence : readmeFences()) {
        const size_t runWith = fence.after.find("run with `quarro ");
        if (!fence.info.empty() || runWith == std::string::npos || runWith > 200) continue;
        const size_t begin = runWith + std::string("run with `quarro ").size();
        std::string args = fence.after.substr(begin, fence.after.find('`', begin) - begin);
        // The tutorial's script plays a scene of its own; its test checks it word for word.
        if (args.find("--level ") == std::string::npos) continue;
        fs::path script = dir / ("readme-" + std::to_string(played) + ".txt");
        {
            std::ofstream out(script);
            for (const std::string& line : fence.lines) out << line << "\n";
        }
        replaceAll(args, "FILE", script.string());
        const std::string data = (dir / ("data-" + std::to_string(played))).string();
        ProgramRun r = run("", "--headless --quit-after 40 " + args + " --data-dir " + data);
        ASSERT_EQ(r.code, 0) << args << "\n" << r.output;
        EXPECT_EQ(r.output.find("no shown button"), std::string::npos) << r.output;
        const size_t levelAt = args.find("--level ");
        const int level = std::stoi(args.substr(levelAt + 8));
        const fs::path store = fs::path(data) / "quarro-settings.sqlite3";
        EXPECT_EQ(storedInt(store, "player.last.level"), level) << "script " << played << " wins level " << level;
        EXPECT_LE(storedInt(store, (std::to_string(level) + "DIE").c_str()), 0) << "no loss counted";
        ++played;
    }
    EXPECT_GE(played, 2) << "the script examples of the README and docs/ were not found";
}

// The command lines of the README and of docs/ that run headless or offscreen run as written; the
// simulator's example prints exactly the output shown under it.
TEST_F(GameBinary, ReadmeCommandLinesRunAsWritten) {
    int commands = 0;
    for (const Fence& fence : readmeFences()) {
        if (fence.info != "sh") continue;
        for (size_t i = 0; i < fence.lines.size(); ++i) {
            std::string line = fence.lines[i];
            const bool withOutput = line.rfind("$ ", 0) == 0;
            if (withOutput) line = line.substr(2);
            if (line.find("build/release/quarro") == std::string::npos) continue;
            // The X server line is the screenshot test's above; two "xvfb-run -a" at once can pick the
            // same display.
            if (line.find("xvfb-run") != std::string::npos) continue;
            const size_t comment = line.find("  #");
            if (comment != std::string::npos) line = line.substr(0, comment);
            const std::string cmd = "cd " + dir.string() + " && " + runnable(line) + " " +
                                    (line.find("quarro-sim") == std::string::npos ? dataDir() : "");
            const ProgramRun r = runCommand(cmd);
            EXPECT_EQ(r.code, 0) << line << "\n" << r.output;
            if (withOutput && i + 1 < fence.lines.size()) {
                EXPECT_EQ(r.output, fence.lines[i + 1] + "\n") << line;
            }
            ++commands;
        }
    }
    EXPECT_GE(commands, 4) << "the command lines of the README and docs/ were not found";
}
