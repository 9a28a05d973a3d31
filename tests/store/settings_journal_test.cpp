// Tests of a settings file held by another program for long: at closing (the waiting changes go to the
// journal beside the file and are stored at the next start) and at the start (the run keeps its changes
// and stores them once the file is free), and of journals that are not whole.
#include "engine/log.h"
#include "store/player_controller.h"
#include "store/settings_journal.h"
#include "store/settings_store.h"
#include "../support/scratch.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace quarro {
namespace {

using testing::RawDatabase;
using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;

namespace fs = std::filesystem;

// A store file with some progress and switches in it, as an earlier run left it.
std::string storeWithProgress(const ScratchFolder& folder) {
    const std::string path = folder.file(SettingsStore::fileName);
    Log log;
    SettingsStore store(path, log);
    store.setInt("player.last.level", 7);
    store.setInt("music.status.key", 0);
    store.setText("gone", "soon");
    return path;
}

// Another program holds the file exclusively from before the game starts; it lets go when this goes.
std::unique_ptr<RawDatabase> holdExclusively(const std::string& path) {
    auto holder = std::make_unique<RawDatabase>(path);
    holder->exec("PRAGMA locking_mode = EXCLUSIVE");
    holder->exec("BEGIN EXCLUSIVE");
    holder->exec("COMMIT"); // the lock stays until the connection closes
    return holder;
}

// The changes a run makes in every test here: one of each kind, a key written twice, and a lower level won.
void playARun(SettingsStore& store) {
    EXPECT_TRUE(store.setInt("sound.status.key", 1));
    EXPECT_TRUE(store.setInt("sound.status.key", 0));
    EXPECT_TRUE(store.setText("player.name", "vessa\nzode"));
    EXPECT_TRUE(store.setDecimal("daynight.time", 0.25f));
    EXPECT_TRUE(store.remove("gone"));
    store.raiseInt("player.last.level", 3);
}

// What the file holds after the run's changes went in: the level won lower than the stored one did not
// take progress back.
void expectTheRunStored(const std::string& path) {
    RawDatabase raw(path);
    EXPECT_EQ(raw.rows("SELECT key, value FROM settings ORDER BY key"),
              "daynight.time|0.25\nmusic.status.key|0\nplayer.last.level|7\nplayer.name|vessa\nzode\n"
              "sound.status.key|0");
}

// The game closes while another program holds the write lock for longer than closing waits.
TEST(SettingsJournal, ChangesThatWaitWhenTheGameClosesAreStoredAtTheNextStart) {
    ScratchFolder folder;
    const std::string path = storeWithProgress(folder);
    Log log;
    RawDatabase holder(path);
    holder.exec("BEGIN EXCLUSIVE");
    {
        SettingsStore store(path, log);
        playARun(store);
        EXPECT_EQ(store.findText("player.name").value, "vessa\nzode");
    }
    EXPECT_FALSE(log.contains("could not store")) << log.lines().back();
    EXPECT_TRUE(log.contains("are stored at the next start")) << log.lines().back();
    EXPECT_EQ(holder.text("SELECT count(*) FROM settings WHERE key = 'player.name'"), "0");
    // Meanwhile the other program stores a higher level; the waiting raise must not lower it.
    holder.exec("UPDATE settings SET value = 9 WHERE key = 'player.last.level'");
    holder.exec("COMMIT");

    {
        SettingsStore store(path, log);
        EXPECT_EQ(store.findInt("player.last.level").value, 9);
        EXPECT_EQ(store.findInt("sound.status.key").value, 0);
        EXPECT_EQ(store.waitingWrites(), 0u);
    }
    EXPECT_EQ(holder.rows("SELECT key, value FROM settings ORDER BY key"),
              "daynight.time|0.25\nmusic.status.key|0\nplayer.last.level|9\nplayer.name|vessa\nzode\n"
              "sound.status.key|0");
    EXPECT_FALSE(fs::exists(settingsJournalPathFor(path))) << "the journal is removed once stored";
}

// The next start finds the file still held: the journal's changes wait in front (reads see them), and the
// journal stays on disk until they are stored, so a kill meanwhile loses nothing.
TEST(SettingsJournal, AJournalWhoseFileIsStillBusyStaysUntilItsChangesAreStored) {
    ScratchFolder folder;
    const std::string path = storeWithProgress(folder);
    const std::string journal = settingsJournalPathFor(path);
    Log log;
    RawDatabase holder(path);
    holder.exec("BEGIN EXCLUSIVE");
    {
        SettingsStore store(path, log);
        playARun(store);
    }
    ASSERT_TRUE(fs::exists(journal));
    {
        SettingsStore store(path, log);
        EXPECT_EQ(store.findText("player.name").value, "vessa\nzode");
        EXPECT_FALSE(store.has("gone"));
        EXPECT_TRUE(store.setInt("sound.status.key", 1)); // newer than the journal's 0
        store.retryWaiting();
        EXPECT_TRUE(fs::exists(journal));
        EXPECT_EQ(store.findInt("sound.status.key").value, 1);
    }
    // Closed again while held: the one journal holds the old changes and the new one, in order.
    std::vector<SettingsWrite> kept;
    std::string error;
    ASSERT_EQ(loadSettingsJournal(journal, kept, error), JournalLoad::Loaded) << error;
    ASSERT_EQ(kept.size(), 7u);
    EXPECT_EQ(kept.back(), (SettingsWrite{"sound.status.key", int32_t(1)}));
    holder.exec("COMMIT");
    {
        SettingsStore store(path, log);
        EXPECT_EQ(store.waitingWrites(), 0u);
    }
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_EQ(holder.text("SELECT value FROM settings WHERE key = 'sound.status.key'"), "1");
}

// Another program holds the file exclusively as the game starts and lets go while the game runs.
TEST(SettingsJournal, ARunThatStartsOnAHeldFileStoresItsChangesOnceTheFileIsFree) {
    ScratchFolder folder;
    const std::string path = storeWithProgress(folder);
    auto holder = holdExclusively(path);
    Log log;
    SettingsStore store(path, log);
    EXPECT_TRUE(log.contains("is held by another program")) << (log.lines().empty() ? "" : log.lines()[0]);
    // Reading a switch not written in this run gives its default without writing it, so the stored
    // value is not replaced by the default when the file opens.
    PlayerController player(store);
    EXPECT_TRUE(player.getMusicStatus());
    playARun(store);
    EXPECT_EQ(store.findInt("sound.status.key").value, 0);
    EXPECT_EQ(store.findText("player.name").value, "vessa\nzode");
    EXPECT_FALSE(store.has("gone"));
    for (int frame = 0; frame < 3; ++frame)
        store.retryWaiting();
    EXPECT_EQ(store.waitingWrites(), 6u);

    holder.reset();
    store.retryWaiting();
    EXPECT_EQ(store.waitingWrites(), 0u);
    EXPECT_TRUE(store.persistent());
    EXPECT_EQ(store.location(), path);
    EXPECT_EQ(store.findInt("player.last.level").value, 7);
    EXPECT_FALSE(player.getMusicStatus());
    expectTheRunStored(path);
    EXPECT_TRUE(store.setInt("after", 1)); // and later writes go straight in
    EXPECT_EQ(RawDatabase(path).text("SELECT value FROM settings WHERE key = 'after'"), "1");
}

// Held from before the start until after the game closed: the journal keeps the run's changes.
TEST(SettingsJournal, ARunOnAFileHeldFromStartToCloseKeepsItsChangesForTheNextStart) {
    ScratchFolder folder;
    const std::string path = storeWithProgress(folder);
    auto holder = holdExclusively(path);
    Log log;
    {
        SettingsStore store(path, log);
        playARun(store);
    }
    EXPECT_TRUE(fs::exists(settingsJournalPathFor(path)));
    holder.reset();
    {
        SettingsStore store(path, log);
        EXPECT_EQ(store.findInt("player.last.level").value, 7);
    }
    expectTheRunStored(path);
    EXPECT_FALSE(fs::exists(settingsJournalPathFor(path)));
}

// A journal with one of every kind of change and keys and texts that look like the format itself.
std::deque<SettingsWrite> everyKindOfChange() {
    return {
        {"player.last.level", SettingsRaise{4, 30}},
        {"", int32_t(std::numeric_limits<int32_t>::min())},
        {"end 1 00000000\n", std::string("int 3:abc 5\n")},
        {"a:b", -0.0f},
        {"sky", std::numeric_limits<float>::infinity()},
        {"time", 0.1f},
        {"gone", std::monostate{}},
        {std::string("\xff\x00 binary", 9), std::string("\x00\x01", 2)},
    };
}

TEST(SettingsJournal, TheTextKeepsEveryChangeExactly) {
    const auto writes = everyKindOfChange();
    std::vector<SettingsWrite> back;
    std::string error;
    ASSERT_TRUE(readSettingsJournalText(settingsJournalText(writes), back, error)) << error;
    ASSERT_EQ(back.size(), writes.size());
    for (size_t i = 0; i < writes.size(); ++i)
        EXPECT_EQ(back[i], writes[i]) << i;
    EXPECT_TRUE(std::signbit(std::get<float>(back[3].change)));
    ASSERT_TRUE(readSettingsJournalText(settingsJournalText({}), back, error)) << error;
    EXPECT_TRUE(back.empty());
    // The format stays what a journal left by an earlier version of the game holds.
    EXPECT_EQ(settingsJournalText({{"player.last.level", SettingsRaise{4, 30}},
                                   {"sound.status.key", int32_t(0)},
                                   {"daynight.time", 0.25f},
                                   {"player.name", std::string("vessa\nzode")},
                                   {"gone", std::monostate{}}}),
              "quarro settings journal 1\nraise 17:player.last.level 4 30\nint 16:sound.status.key 0\n"
              "real 13:daynight.time 3e800000\ntext 11:player.name 10:vessa\nzode\nremove 4:gone\n"
              "end 5 91c0ef80\n");
}

// A body of changes closed with a correct end line, for texts that are well sealed but wrong inside.
std::string sealed(const std::string& body, size_t count) {
    const std::string text = "quarro settings journal 1\n" + body;
    char sum[9];
    std::snprintf(sum, sizeof sum, "%08x", settingsJournalChecksum(text));
    return text + "end " + std::to_string(count) + " " + sum + "\n";
}

TEST(SettingsJournal, ATextThatIsNotAWholeJournalIsRefusedWithTheReason) {
    const std::string good = settingsJournalText(everyKindOfChange());
    std::string flipped = good;
    flipped[40] ^= 0x01;
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"empty", "", "is empty"},
        {"other header", "quarro settings journal 2\n" + good.substr(26), "does not start with"},
        {"cut in a change", good.substr(0, 60), "cut short"},
        {"cut before the end line", good.substr(0, good.rfind("end ")), "cut short"},
        {"cut in the end line", good.substr(0, good.size() - 3), "end line"},
        {"a byte changed", flipped, ""},
        {"more after the end", good + "int 1:a 1\n", "goes on after"},
        {"wrong count", sealed("int 1:a 1\n", 2), "says it holds 2"},
        {"wrong checksum", good.substr(0, good.size() - 9) + "00000000\n", "checksum"},
        {"unknown kind", sealed("set 1:a 1\n", 1), "no known kind"},
        {"key longer than the file", sealed("int 999:a 1\n", 1), "cut short"},
        {"key without its length", sealed("int a 1\n", 1), "key"},
        {"negative length", sealed("text 1:a -1:x\n", 1), "value"},
        {"integer beyond 32 bits", sealed("int 1:a 2147483648\n", 1), "32-bit integer"},
        {"integer with a plus", sealed("int 1:a +1\n", 1), "32-bit integer"},
        {"not a number", sealed("real 1:a 7fc00000\n", 1), "not a number"},
        {"short hex", sealed("real 1:a 3f80000\n", 1), "8 hex digits"},
        {"raise below its ceiling", sealed("raise 1:a 5 4\n", 1), "ceiling"},
        {"raise without a ceiling", sealed("raise 1:a 5\n", 1), "two 32-bit integers"},
        {"value where none belongs", sealed("remove 1:a 1\n", 1), "does not end"},
        {"text shorter than said", sealed("text 1:a 5:ab\n", 1), "value"},
        {"no newline after the end", good.substr(0, good.size() - 1), "end line"},
    };
    for (const Case& c : cases) {
        std::vector<SettingsWrite> writes;
        std::string error;
        EXPECT_FALSE(readSettingsJournalText(c.text, writes, error)) << c.name;
        EXPECT_TRUE(writes.empty()) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    // Whatever point a write is torn at, what is left is refused, never read in part.
    for (size_t length = 0; length < good.size(); ++length) {
        std::vector<SettingsWrite> writes;
        std::string error;
        EXPECT_FALSE(readSettingsJournalText(good.substr(0, length), writes, error)) << length;
    }
}

// A journal that is damaged on disk is refused with a line naming it, kept aside, and costs nothing else:
// the store opens with what it holds and later journals work.
TEST(SettingsJournal, ADamagedJournalIsMovedAsideAndTheStoreIsKept) {
    ScratchFolder folder;
    const std::string path = storeWithProgress(folder);
    const std::string journal = settingsJournalPathFor(path);
    const std::string good = settingsJournalText({{"music.status.key", int32_t(1)}});
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"torn", good.substr(0, good.size() / 2)},
        {"zeros", std::string(4096, '\0')},
        {"a database", readFile(path)},
    };
    int n = 0;
    for (const Case& c : cases) {
        writeFile(journal, c.bytes);
        Log log;
        {
            SettingsStore store(path, log);
            EXPECT_EQ(store.findInt("player.last.level").value, 7) << c.name;
            EXPECT_EQ(store.findInt("music.status.key").value, 0) << c.name << ": nothing of it is stored";
            EXPECT_TRUE(store.persistent());
        }
        ASSERT_EQ(log.lines().size(), 1u) << c.name;
        const std::string aside = journal + ".corrupt-" + std::to_string(++n);
        EXPECT_NE(log.lines()[0].find("settings: " + journal + " "), std::string::npos) << log.lines()[0];
        EXPECT_NE(log.lines()[0].find("it was moved to " + aside), std::string::npos) << log.lines()[0];
        EXPECT_FALSE(fs::exists(journal)) << c.name;
        EXPECT_EQ(readFile(aside), c.bytes) << c.name;
    }
    // A folder in the journal's place is refused the same way.
    fs::create_directory(journal);
    Log log;
    {
        SettingsStore store(path, log);
        EXPECT_EQ(store.findInt("player.last.level").value, 7);
    }
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines()[0].find(journal + " is not a plain file"), std::string::npos) << log.lines()[0];
}

} // namespace
} // namespace quarro
