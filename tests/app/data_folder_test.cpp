// The per-user data folder by the desktop's convention, and the safe move of an earlier version's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/data_folder.h"
#include "app/data_folder_lock.h"
#include "../support/scratch.h"

namespace {

namespace fs = std::filesystem;
using namespace quarro;
using quarro::testing::readFile;
using quarro::testing::ScratchFolder;
using quarro::testing::writeFile;

TEST(DataFolder, FollowsTheDataHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* current;
        const char* earlier;
    };
    const std::vector<Case> cases = {
        {"/x/data", "/home/p", "/x/data/quarro", "/x/data/Quarro/Quarro"},
        {nullptr, "/home/p", "/home/p/.local/share/quarro", "/home/p/.local/share/Quarro/Quarro"},
        {"", "/home/p", "/home/p/.local/share/quarro", "/home/p/.local/share/Quarro/Quarro"},
        {"/x/data", nullptr, "/x/data/quarro", "/x/data/Quarro/Quarro"},
        {nullptr, nullptr, "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)");
        EXPECT_EQ(userDataFolder(c.xdg, c.home), fs::path(c.current)) << label;
        EXPECT_EQ(earlierDataFolder(c.xdg, c.home), fs::path(c.earlier)) << label;
    }
}

struct DataFolderMove : ::testing::Test {
    ScratchFolder scratch;
    fs::path earlier = scratch.path() / "share" / "Quarro" / "Quarro";
    fs::path current = scratch.path() / "share" / "quarro";
    std::string note;

    void makeEarlier() {
        fs::create_directories(earlier / "Saves");
        writeFile((earlier / "quarro-settings.sqlite3").string(), "progress");
        writeFile((earlier / "Saves" / "slot").string(), "slot");
    }
};

TEST_F(DataFolderMove, TheEarlierFolderMovesWithEverythingInIt) {
    makeEarlier();
    EXPECT_EQ(takeOverEarlierDataFolder(earlier, current, note), current);
    EXPECT_EQ(readFile((current / "quarro-settings.sqlite3").string()), "progress");
    EXPECT_EQ(readFile((current / "Saves" / "slot").string()), "slot");
    EXPECT_FALSE(fs::exists(earlier));
    EXPECT_NE(note.find("moved the data folder " + earlier.string() + " to " + current.string()), std::string::npos)
        << note;
    // Once moved, later starts use it without a word.
    EXPECT_EQ(takeOverEarlierDataFolder(earlier, current, note), current);
    EXPECT_EQ(note, "");
}

TEST_F(DataFolderMove, AFolderAlreadyAtTheNewPlaceIsKeptAndTheEarlierLeftAlone) {
    makeEarlier();
    fs::create_directories(current);
    writeFile((current / "quarro-settings.sqlite3").string(), "newer");
    EXPECT_EQ(takeOverEarlierDataFolder(earlier, current, note), current);
    EXPECT_EQ(readFile((current / "quarro-settings.sqlite3").string()), "newer");
    EXPECT_EQ(readFile((earlier / "quarro-settings.sqlite3").string()), "progress");
    EXPECT_EQ(note, "");
}

TEST_F(DataFolderMove, WithoutAnEarlierFolderTheNewPlaceIsUsed) {
    EXPECT_EQ(takeOverEarlierDataFolder(earlier, current, note), current);
    EXPECT_EQ(note, "");
    EXPECT_FALSE(fs::exists(earlier));
}

TEST_F(DataFolderMove, AFolderAnOlderGameIsRunningOnStaysWhereItIs) {
    makeEarlier();
    DataFolderLock running;
    std::string error;
    ASSERT_EQ(running.take(earlier.string(), error), DataFolderLock::Result::Taken) << error;
    EXPECT_EQ(takeOverEarlierDataFolder(earlier, current, note), earlier);
    EXPECT_FALSE(fs::exists(current));
    EXPECT_EQ(readFile((earlier / "quarro-settings.sqlite3").string()), "progress");
    EXPECT_NE(note.find("another Quarro is running"), std::string::npos) << note;
}

TEST_F(DataFolderMove, AFolderThatCannotMoveIsUsedWhereItIs) {
    makeEarlier();
    // The new place's parent is a file: the rename cannot happen.
    fs::create_directories(scratch.path() / "blocked");
    writeFile((scratch.path() / "blocked" / "share").string(), "a file");
    const fs::path unreachable = scratch.path() / "blocked" / "share" / "quarro";
    EXPECT_EQ(takeOverEarlierDataFolder(earlier, unreachable, note), earlier);
    EXPECT_EQ(readFile((earlier / "quarro-settings.sqlite3").string()), "progress");
    EXPECT_NE(note.find("cannot move the data folder"), std::string::npos) << note;
}

} // namespace
