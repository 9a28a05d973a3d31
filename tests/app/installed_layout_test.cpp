// The game installed with `cmake --install` into a prefix of its own plays from there, with the source tree
// out of its reach, and a game started without --data-dir takes over an earlier version's data folder.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "../support/program_run.h"
#include "../support/scratch.h"

namespace {

namespace fs = std::filesystem;
using quarro::testing::ScratchFolder;

using quarro::testing::ProgramRun;

// Runs a shell command line from the root folder, far from the source tree and the build folder.
ProgramRun run(const std::string& command) {
    return quarro::testing::runCommand("cd / && " + command);
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// One install for the whole suite: copying the programs takes the most time.
class InstalledGame : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Made here, before any test runs; two builds may run the suite at once.
        root_ = new fs::path(fs::temp_directory_path() /
                             ("quarro-installed-" + std::to_string(::getpid()) + "-" +
                              std::to_string(std::random_device{}())));
        fs::create_directories(*root_);
        const ProgramRun installed = run(std::string("'" QUARRO_CMAKE_COMMAND "' --install '" QUARRO_BINARY_DIR
                                                     "' --prefix ") +
                                         quoted(prefix()));
        installOutput_ = new std::string(installed.output);
        installCode_ = installed.code;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(*root_, ec);
        delete root_;
        delete installOutput_;
    }
    void SetUp() override { ASSERT_EQ(installCode_, 0) << *installOutput_; }

    static fs::path prefix() { return *root_ / "prefix"; }
    static fs::path dataDir() { return *root_ / "data"; }
    // The installed program, with the assets variable unset.
    static std::string installed(const std::string& program, const std::string& args) {
        return "env -u QUARRO_ASSETS " + quoted(prefix() / "bin" / program) + " " + args;
    }

    static fs::path* root_;
    static std::string* installOutput_;
    static int installCode_;
};

fs::path* InstalledGame::root_ = nullptr;
std::string* InstalledGame::installOutput_ = nullptr;
int InstalledGame::installCode_ = -1;

TEST_F(InstalledGame, EverythingLandsInItsPlace) {
    for (const char* file : {"bin/quarro", "bin/quarro-sim", "bin/quarro-solve", "bin/quarro-levelcheck",
                             "bin/quarro-clipmaker", "bin/quarro-killloop", "bin/quarro-server",
                             "share/quarro/Levels/1.json", "share/quarro/Fonts/DejaVuSans.ttf",
                             "share/applications/net.halvedge.quarrovessa.desktop",
                             "share/metainfo/net.halvedge.quarrovessa.metainfo.xml",
                             "share/icons/hicolor/scalable/apps/quarro.svg", "share/doc/quarro/copyright",
                             "share/man/man6/quarro.6.gz"})
        EXPECT_TRUE(fs::is_regular_file(prefix() / file)) << file;
    // The 256 px icon is drawn when the build found a program to draw it with.
    if (fs::exists(fs::path(QUARRO_BINARY_DIR) / "packaging" / "256x256" / "quarro.png")) {
        EXPECT_TRUE(fs::is_regular_file(prefix() / "share/icons/hicolor/256x256/apps/quarro.png"));
    }
}

// The installed game plays a level headless from the prefix's assets; without them it names where it
// looked (never the source tree), and the variable points it anywhere else.
TEST_F(InstalledGame, PlaysFromThePrefixAndNeverFromTheSourceTree) {
    const std::string play = "--headless --quit-after 3 --level 1 --data-dir " + quoted(dataDir());
    ProgramRun r = run(installed("quarro", play));
    EXPECT_EQ(r.code, 0) << r.output;

    const fs::path shared = prefix() / "share" / "quarro";
    const fs::path moved = prefix() / "share" / "quarro-moved";
    fs::rename(shared, moved);
    r = run(installed("quarro", play));
    EXPECT_NE(r.code, 0) << r.output;
    EXPECT_NE(r.output.find(shared.string()), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(QUARRO_ASSETS_DIR), std::string::npos) << r.output;

    r = run("QUARRO_ASSETS=" + quoted(moved) + " " + quoted(prefix() / "bin" / "quarro") + " " + play);
    EXPECT_EQ(r.code, 0) << r.output;
    fs::rename(moved, shared);
}

// The server reads its package set and receipt key from the same place: with them found, the next
// thing it needs is the database.
TEST_F(InstalledGame, TheServerFindsItsFilesInThePrefix) {
    const std::string args = "--database 'host=/nonexistent-socket-folder dbname=none connect_timeout=1'";
    ProgramRun r = run(installed("quarro-server", args));
    EXPECT_NE(r.output.find("cannot open the database"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("packages.json"), std::string::npos) << r.output;
}

// A player of an earlier version keeps their progress: the first start without --data-dir moves SDL's
// old preference folder to $HOME/.local/share/quarro, and the game plays on it.
TEST(DataFolderTakeOver, AGameStartedWithoutADataFolderMovesTheEarlierOne) {
    ScratchFolder scratch;
    const fs::path home = scratch.path() / "home";
    const fs::path earlier = home / ".local" / "share" / "Quarro" / "Quarro";
    const fs::path current = home / ".local" / "share" / "quarro";
    fs::create_directories(earlier);
    const std::string game = "'" QUARRO_BINARY_DIR "/quarro' --headless --quit-after 3 --level 1";
    ProgramRun r = run(game + " --data-dir " + quoted(earlier));
    ASSERT_EQ(r.code, 0) << r.output;
    ASSERT_TRUE(fs::exists(earlier / "quarro-settings.sqlite3"));
    // A mark of this player's own, to be found again after the move.
    quarro::testing::RawDatabase((earlier / "quarro-settings.sqlite3").string())
        .exec("INSERT INTO settings(key, kind, value) VALUES ('earlier.mark', 'int', 7)");

    r = run("env -u XDG_DATA_HOME HOME=" + quoted(home) + " " + game);
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("moved the data folder " + earlier.string() + " to " + current.string()),
              std::string::npos)
        << r.output;
    EXPECT_FALSE(fs::exists(earlier));
    ASSERT_TRUE(fs::exists(current / "quarro-settings.sqlite3"));
    EXPECT_EQ(quarro::testing::RawDatabase((current / "quarro-settings.sqlite3").string())
                  .text("SELECT value FROM settings WHERE key = 'earlier.mark'"),
              "7");
}

} // namespace
