// Tests of the settings store: kinds, odd keys, persistence, and recovery from files it cannot use.
#include "engine/log.h"
#include "store/player_controller.h"
#include "store/settings_store.h"
#include "../support/scratch.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quarro {
namespace {

using testing::RawDatabase;
using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;

TEST(SettingsStore, KeepsEachKindAndLetsAWriteChangeTheKind) {
    Log log;
    SettingsStore store(SettingsStore::memoryPath, log);
    // The smallest 32-bit integer, written as a sum because 2147483648 does not fit an int before
    // the minus sign is applied.
    ASSERT_TRUE(store.setInt("a", -2147483647 - 1));
    ASSERT_TRUE(store.setDecimal("b", 0.1f));
    // The length is given because the text holds a zero byte: three letters, the zero and five
    // letters make 9. Without it the string would end at "two".
    ASSERT_TRUE(store.setText("c", std::string("two\0words", 9)));

    EXPECT_EQ(store.findInt("a").value, -2147483647 - 1);
    EXPECT_EQ(store.findDecimal("b").value, 0.1f);
    EXPECT_EQ(store.findText("c").value, std::string("two\0words", 9));
    EXPECT_EQ(store.findInt("missing").status, LookupStatus::Absent);

    // An integer is a fine decimal; a decimal or a text is not an integer.
    EXPECT_EQ(store.findDecimal("a").status, LookupStatus::Found);
    EXPECT_EQ(store.findInt("b").status, LookupStatus::Unusable);
    EXPECT_EQ(store.findInt("c").status, LookupStatus::Unusable);

    // A key has one value of one kind. Writing an integer over the text replaces it, so reading
    // the key as text no longer works.
    ASSERT_TRUE(store.setInt("c", 5));
    EXPECT_EQ(store.findInt("c").value, 5);
    EXPECT_EQ(store.findText("c").status, LookupStatus::Unusable);

    ASSERT_TRUE(store.remove("a"));
    EXPECT_FALSE(store.has("a"));
    // NaN is refused with false, and the refused write leaves no row behind.
    EXPECT_FALSE(store.setDecimal("nan", std::nanf("")));
    EXPECT_FALSE(store.has("nan"));
}

TEST(SettingsStore, KeysWithQuotesOrSqlAreJustKeys) {
    // Each key would go wrong if it were pasted into SQL or used as a pattern. The order counts:
    // "%" and "_" are removed while later keys are still stored, so a pattern match would take
    // those along, and "12DIE" goes before "12DIE%".
    const std::vector<std::string> keys = {
        "",
        "it's",
        "\"quoted\"",
        "x'); DROP TABLE settings; --",
        "a' OR '1'='1",
        "%",
        "_",
        "12DIE",
        "12DIE%",
        "ключ",
        "semi;colon",
        "back\\slash",
    };
    Log log;
    SettingsStore store(SettingsStore::memoryPath, log);
    // The value is the key's index, so two keys that were mixed up would show as a wrong number.
    for (size_t i = 0; i < keys.size(); ++i)
        ASSERT_TRUE(store.setInt(keys[i], int32_t(i))) << keys[i];
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(store.findInt(keys[i]).value, int32_t(i)) << keys[i];
        ASSERT_TRUE(store.remove(keys[i])) << keys[i];
        EXPECT_FALSE(store.has(keys[i])) << keys[i];
        // Removing one key must not take any other with it (as a LIKE pattern or an injected OR would).
        for (size_t j = i + 1; j < keys.size(); ++j)
            EXPECT_TRUE(store.has(keys[j])) << keys[i] << " / " << keys[j];
    }
    EXPECT_TRUE(log.lines().empty());
}

TEST(SettingsStore, ValuesOutliveTheStoreAndTheFileIsAWalDatabaseOfOurSchema) {
    ScratchFolder folder;
    const std::string path = SettingsStore::fileIn(folder.path()).string();
    Log log;
    {
        // The block closes this store before the file is opened again, so the values read below
        // come from the file.
        SettingsStore store(path, log);
        EXPECT_TRUE(store.persistent());
        EXPECT_EQ(store.location(), path);
        store.setInt("player.last.level", 12);
        store.setDecimal("daynight.time.day", 0.75f);
        store.setText("note", "kept");
    }
    SettingsStore reopened(path, log);
    EXPECT_EQ(reopened.findInt("player.last.level").value, 12);
    EXPECT_EQ(reopened.findDecimal("daynight.time.day").value, 0.75f);
    EXPECT_EQ(reopened.findText("note").value, "kept");
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();

    // A second, plain connection looks at the file itself. WAL mode is recorded in the database
    // file, so this connection reports it without having set it.
    RawDatabase raw(path);
    EXPECT_EQ(raw.text("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(raw.text("PRAGMA user_version"), std::to_string(SettingsStore::schemaVersion));
    // Joining kind and value shows that the row is marked as an integer as well as holding 12.
    EXPECT_EQ(raw.text("SELECT kind || ':' || value FROM settings WHERE key = 'player.last.level'"),
              "int:12");
}

TEST(SettingsStore, TheTableRefusesRowsWhoseValueIsNotOfTheirKind) {
    ScratchFolder folder;
    const std::string path = folder.file(SettingsStore::fileName);
    Log log;
    { SettingsStore store(path, log); }
    RawDatabase raw(path);
    // The store above was opened only to create the table. Each row breaks one rule: a value that
    // does not suit its kind, a kind the table does not know, a missing value, or 2147483648,
    // which is one more than the largest 32-bit integer.
    for (const char* row :
         {"('a', 'int', 'text')", "('b', 'int', 1.5)", "('c', 'int', 2147483648)", "('d', 'real', 'x')",
          "('e', 'text', 3)", "('f', 'bool', 1)", "('g', 'int', NULL)"})
        EXPECT_NE(raw.tryExec(std::string("INSERT INTO settings(key, kind, value) VALUES ") + row), SQLITE_OK)
            << row;
    EXPECT_EQ(raw.text("SELECT count(*) FROM settings"), "0");
}

// A value of the wrong kind, put there by hand, is not used and not destroyed by a read.
TEST(SettingsStore, AnUnusableValueReadsAsTheDefaultIsKeptAndIsReportedOnce) {
    ScratchFolder folder;
    const std::string path = folder.file(SettingsStore::fileName);
    Log log;
    { SettingsStore store(path, log); }
    {
        RawDatabase raw(path);
        // Both rows satisfy the table, since each value suits its own kind. They are wrong only
        // for the player's settings, which expect integers under these keys.
        raw.exec("INSERT INTO settings VALUES ('music.status.key', 'text', 'off'), ('player.last.level', "
                 "'real', 3.5)");
    }
    SettingsStore store(path, log);
    PlayerController player(store);
    // Read twice on purpose: the log below must hold two lines, one for each key, not one for each
    // read.
    EXPECT_TRUE(player.getMusicStatus());
    EXPECT_TRUE(player.getMusicStatus());
    EXPECT_EQ(player.getLastLevel(), 0);
    // The stored values are still there, so giving a default did not write it over them.
    EXPECT_EQ(store.findText("music.status.key").value, "off");
    EXPECT_EQ(store.findDecimal("player.last.level").value, 3.5f);
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.contains("\"music.status.key\"")) << log.lines()[0];
    EXPECT_TRUE(log.contains("'text', not an integer")) << log.lines()[0];

    // The game's own write replaces it.
    player.setMusicStatus(false);
    EXPECT_FALSE(player.getMusicStatus());
    EXPECT_EQ(store.findInt("music.status.key").value, 0);
}

// Another program holds the write lock: the game's writes wait, read back as written, and go in once,
// in order, when the file is free; nothing is dropped, and closing still stores what waits.
TEST(SettingsStore, WritesWaitForABusyFileAndGoInOnceInOrder) {
    ScratchFolder folder;
    const std::string path = folder.file(SettingsStore::fileName);
    Log log;
    SettingsStore store(path, log);
    // Stored before the lock is taken, so the later removal has a row to remove and the file holds
    // exactly one row while it is held.
    ASSERT_TRUE(store.setInt("gone", 1));
    RawDatabase holder(path);
    // This takes the write lock at once. In WAL mode others can still read the file, but they
    // cannot write to it.
    holder.exec("BEGIN IMMEDIATE");

    EXPECT_TRUE(store.setInt("player.last.level", 4));
    EXPECT_TRUE(store.setInt("player.last.level", 5));
    EXPECT_TRUE(store.setText("name", "zode"));
    EXPECT_TRUE(store.remove("gone"));
    // The waiting 5 is larger than 3, so the answer is 5. The raise still joins the queue as the
    // fifth write, after two levels, a name and a removal.
    EXPECT_EQ(store.raiseInt("player.last.level", 3), 5);
    EXPECT_EQ(store.waitingWrites(), 5u);
    EXPECT_EQ(store.findInt("player.last.level").value, 5);
    EXPECT_EQ(store.findText("name").value, "zode");
    EXPECT_FALSE(store.has("gone"));
    store.retryWaiting();
    EXPECT_EQ(store.waitingWrites(), 5u);
    // The holder counts inside its own transaction. The one row is "gone", whose removal is still
    // waiting.
    EXPECT_EQ(holder.text("SELECT count(*) FROM settings"), "1") << "nothing went in while held";

    holder.exec("COMMIT");
    store.retryWaiting();
    EXPECT_EQ(store.waitingWrites(), 0u);
    EXPECT_EQ(holder.rows("SELECT key, value FROM settings ORDER BY key"), "name|zode\nplayer.last.level|5");
    // Two lines for the whole wait, although five writes waited and one retry failed in between.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.contains("is busy")) << log.lines()[0];

    // What still waits when the store closes is stored as the file comes free.
    holder.exec("BEGIN IMMEDIATE");
    {
        SettingsStore closing(path, log);
        EXPECT_TRUE(closing.setInt("music.status.key", 0));
        // The lock must be released inside the block: the closing store's destructor runs at the
        // brace below and can then store what waits.
        holder.exec("COMMIT");
    }
    EXPECT_EQ(holder.text("SELECT value FROM settings WHERE key = 'music.status.key'"), "0");
}

// Two game processes on one file: a raise keeps the larger value, whatever either connection read before.
TEST(SettingsStore, ARaiseKeepsTheLargerValueAcrossConnections) {
    ScratchFolder folder;
    const std::string path = folder.file(SettingsStore::fileName);
    Log log;
    SettingsStore a(path, log), b(path, log);
    // The third step is the telling one: a stored 2 and then b stored 5, so when a raises to 3 it
    // must answer 5. An answer based on the 2 that a wrote itself would lower the level. The
    // fourth step raises to the value already stored and changes nothing.
    struct Step {
        SettingsStore* store;
        int32_t raise, answer;
    } steps[] = {{&a, 2, 2}, {&b, 5, 5}, {&a, 3, 5}, {&b, 5, 5}, {&a, 6, 6}};
    for (const Step& s : steps) {
        EXPECT_EQ(s.store->raiseInt("player.last.level", s.raise), s.answer) << s.raise;
        // Both connections must see the new value after every step, not just the one that wrote
        // it.
        EXPECT_EQ(a.findInt("player.last.level").value, s.answer);
        EXPECT_EQ(b.findInt("player.last.level").value, s.answer);
    }
    // A value that is no usable integer is replaced by the raise.
    a.setText("daynight.shown.count", "many");
    // The text was written through a and is replaced through b; as it has no integer to compare
    // with, the raised value is taken as it is.
    EXPECT_EQ(b.raiseInt("daynight.shown.count", 1), 1);
    EXPECT_TRUE(log.lines().empty()) << log.lines()[0];
}

// Rows that break the table's CHECK (made by hand, with the checks switched off) are bad values, not a
// damaged file: each reads as its key's default with a log line, and the rest of the store stays.
TEST(SettingsStore, AValueOutsideItsRangeCostsOnlyThatKey) {
    ScratchFolder folder;
    const std::string path = folder.file(SettingsStore::fileName);
    Log log;
    {
        SettingsStore store(path, log);
        // A good row, written before the bad ones, to show that they do not cost the rest of the
        // store.
        PlayerController(store).setLastLevel(7);
    }
    {
        RawDatabase raw(path);
        raw.exec("PRAGMA ignore_check_constraints = ON; INSERT INTO settings VALUES "
                 "('music.status.key', 'int', 4294967296), ('sound.status.key', 'int', 0.5), "
                 "('player.joystick.visible', 'int', 'yes')");
    }
    SettingsStore store(path, log);
    PlayerController player(store);
    EXPECT_EQ(player.getLastLevel(), 7);
    EXPECT_TRUE(player.getMusicStatus());
    EXPECT_TRUE(player.getSoundStatus());
    EXPECT_FALSE(player.getJoystickVisible());
    // The file was not moved aside: bad values in single rows do not count as a damaged file.
    EXPECT_FALSE(std::filesystem::exists(path + ".corrupt-1"));
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_TRUE(log.contains("\"music.status.key\" in " + path + " holds an integer beyond 32 bits"))
        << log.lines()[0];
    // The game's write replaces the bad value, and the CHECK holds again for it.
    player.setMusicStatus(false);
    EXPECT_EQ(store.findInt("music.status.key").value, 0);
}

struct BadFile {
    const char* name;
    // Writes the bad file at the given path. It returns nothing, which lets a maker use ASSERT
    // checks; such a check ends only the maker, and the test goes on.
    std::function<void(const std::string& path)> make;
    const char* reason; // fragment of the log line
};

// Plain text where SQLite expects its header.
void writeGarbage(const std::string& path) {
    writeFile(path, "not a database, just some words\n" + std::string(600, 'x'));
}

// A sound database, but without a settings table. Its user_version is left at 0.
void writeForeignDatabase(const std::string& path) {
    RawDatabase raw(path);
    raw.exec("CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES ('zode', 3)");
}

// The table has key, kind and value, so the expected reason is the version number and not the
// shape.
void writeFutureVersion(const std::string& path) {
    RawDatabase raw(path);
    raw.exec("CREATE TABLE settings(key TEXT PRIMARY KEY, kind TEXT, value, changed INTEGER);"
             "PRAGMA user_version = 7");
}

// The version is 1, not a later one, so the columns are what is wrong: there is no key and no
// kind.
void writeWrongColumns(const std::string& path) {
    RawDatabase raw(path);
    raw.exec("CREATE TABLE settings(name TEXT, value); PRAGMA user_version = 1");
}

// A store of ours whose second page was overwritten: the header is fine, the b-tree is not.
void writeDamagedPages(const std::string& path) {
    {
        Log log;
        SettingsStore store(path, log);
        // The texts alone take 400 times 40, or 16000 bytes, which is more than three pages of
        // 4096 and so makes the table spread over several pages.
        for (int i = 0; i < 400; ++i)
            store.setText("key" + std::to_string(i), std::string(40, char('a' + i % 26)));
    }
    {
        RawDatabase raw(path);
        // Leaving WAL mode folds the log into the main file, so the bytes changed below are the
        // whole database and no log can bring the page back. The store has to be closed first, as
        // the mode cannot change while another connection is open.
        raw.exec("PRAGMA journal_mode = DELETE");
    }
    std::string bytes = readFile(path);
    ASSERT_GT(bytes.size(), 3 * 4096u);
    // Overwrites bytes 4104 to 8191. Page one stays whole, and so do the first 8 bytes of page
    // two, which belong to its b-tree header; the file therefore still looks like a store of ours
    // until its content is checked.
    for (size_t i = 4096 + 8; i < 2 * 4096; ++i)
        bytes[i] = char(0xA5);
    writeFile(path, bytes);
}

class UnusableFile : public ::testing::TestWithParam<BadFile> {};

// Runs once for each bad file. The bytes are read before the store sees the file, because the copy
// moved aside must equal them byte for byte.
TEST_P(UnusableFile, IsMovedAsideWholeAndTheGameStartsFromDefaults) {
    ScratchFolder folder;
    const std::string path = SettingsStore::fileIn(folder.path()).string();
    GetParam().make(path);
    const std::string before = readFile(path);
    ASSERT_FALSE(before.empty());

    Log log;
    {
        SettingsStore store(path, log);
        EXPECT_TRUE(store.persistent());
        EXPECT_EQ(store.location(), path);
        PlayerController player(store);
        EXPECT_EQ(player.getLastLevel(), 0);
        EXPECT_TRUE(player.getMusicStatus());
        // Written into the fresh store so that opening it again can show that it keeps values on
        // disk.
        player.setLastLevel(4);
    }
    EXPECT_EQ(readFile(path + ".corrupt-1"), before);
    // One line must carry both the reason and the place the file was moved to.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains(GetParam().reason)) << log.lines()[0];
    EXPECT_TRUE(log.contains("moved it to " + path + ".corrupt-1")) << log.lines()[0];

    // The fresh store is a proper one: it keeps what was written into it.
    SettingsStore reopened(path, log);
    EXPECT_EQ(PlayerController(reopened).getLastLevel(), 4);
    // The same log is used for the second opening, so a count still at 1 means that the fresh file
    // opened without complaint.
    EXPECT_EQ(log.lines().size(), 1u);
}

// The names become part of the test names, so they hold letters and digits only. Each reason is
// particular to its own file, which shows that the file was refused for the expected cause.
INSTANTIATE_TEST_SUITE_P(
    SettingsStore, UnusableFile,
    ::testing::Values(BadFile{"Garbage", writeGarbage, "is not an SQLite database"},
                      BadFile{"ForeignDatabase", writeForeignDatabase, "tables of some other program"},
                      BadFile{"FutureVersion", writeFutureVersion, "schema version 7"},
                      BadFile{"WrongColumns", writeWrongColumns, "no settings table of the expected shape"},
                      BadFile{"DamagedPages", writeDamagedPages, "integrity check"}),
    [](const ::testing::TestParamInfo<BadFile>& param) { return std::string(param.param.name); });

TEST(SettingsStore, ASecondBadFileDoesNotReplaceTheFirstAndTheLogTravelsWithItsFile) {
    ScratchFolder folder;
    const std::string path = folder.file(SettingsStore::fileName);
    // Takes the first name in advance, so the file moved now has to become number 2.
    writeGarbage(path + ".corrupt-1");
    writeGarbage(path);
    // The log must move under the same number as its database. Left behind, it would lie beside
    // the fresh file under the name SQLite uses for that file's own log.
    writeFile(path + "-wal", "stale log of the broken file");
    Log log;
    SettingsStore store(path, log);
    EXPECT_TRUE(store.persistent());
    EXPECT_EQ(readFile(path + ".corrupt-2-wal"), "stale log of the broken file");
    EXPECT_FALSE(readFile(path + ".corrupt-2").empty());
    EXPECT_FALSE(readFile(path + ".corrupt-1").empty());
    EXPECT_TRUE(log.contains(".corrupt-2")) << log.lines()[0];
    EXPECT_TRUE(store.setInt("k", 1));
}

// SQLite would throw such a log away on opening the empty file.
TEST(SettingsStore, AnEmptyFileWithAWriteAheadLogIsMovedAsideWithIt) {
    ScratchFolder folder;
    const std::string path = folder.file(SettingsStore::fileName);
    // An empty file alone is a valid new database to SQLite; it is the log beside it that shows
    // there was content once.
    writeFile(path, "");
    writeFile(path + "-wal", "frames of a lost file");
    Log log;
    SettingsStore store(path, log);
    EXPECT_EQ(readFile(path + ".corrupt-1-wal"), "frames of a lost file");
    EXPECT_TRUE(log.contains("is empty but has a write-ahead log")) << log.lines().at(0);
    EXPECT_TRUE(store.persistent());
}

TEST(SettingsStore, APlaceWhereNoFileCanBeMadeFallsBackToMemory) {
    ScratchFolder folder;
    // Two ways to fail: a file in a folder that does not exist, and a path that is itself a
    // folder.
    for (const std::string& path :
         {folder.file("missing-folder/" + std::string(SettingsStore::fileName)), folder.path().string()}) {
        // A new log for each path, so that the count of one line holds for each.
        Log log;
        SettingsStore store(path, log);
        EXPECT_FALSE(store.persistent()) << path;
        EXPECT_EQ(store.location(), SettingsStore::memoryPath);
        ASSERT_EQ(log.lines().size(), 1u) << path;
        EXPECT_TRUE(log.contains("cannot use " + path)) << log.lines()[0];
        EXPECT_TRUE(log.contains("kept in memory")) << log.lines()[0];
        // Memory takes the place of the file, so writing and reading work as usual for the rest of
        // the run.
        EXPECT_TRUE(store.setInt("k", 3));
        EXPECT_EQ(store.findInt("k").value, 3);
    }
    // Nothing was moved aside or made in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 0);
}

} // namespace
} // namespace quarro
