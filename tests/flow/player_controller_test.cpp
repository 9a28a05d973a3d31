// Tests of the stored settings by name: first-read defaults, the flag rule, rate-us history and counters.
#include "engine/log.h"
#include "store/epoch.h"
#include "store/player_controller.h"
#include "../support/scratch.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace quarro {
namespace {

using testing::ScratchFolder;

// Checks how PlayerController turns named settings into typed values in a SettingsStore. Most
// tests write through one of the two and read through the other, so a value is compared both as
// the game sees it and as it is stored. The fixture keeps its store in memory; the restart test
// uses a database in a scratch folder and opens it twice. The rate-us time is tested under a
// replaced clock.
class PlayerControllerTest : public ::testing::Test {
  protected:
    // The order of these members matters: the store is built on the log and the player on the
    // store. GoogleTest makes a new fixture for each test, so every test starts with nothing
    // stored.
    Log log;
    SettingsStore store{SettingsStore::memoryPath, log};
    PlayerController player{store};
};

struct IntDefault {
    std::string_view key;
    // Returns an integer for flags as well, so that switches and counters fit in one table.
    std::function<int32_t(const PlayerController&)> read;
    int32_t expected; // both the value read and the value left in the store
};

TEST_F(PlayerControllerTest, FirstReadsReturnTheDefaultAndLeaveItStored) {
    // Music and sound start switched on, the other rows at 0. A key may appear only once, since
    // the loop requires it to be absent before its read.
    const std::vector<IntDefault> cases = {
        {PlayerController::LAST_LEVEL_KEY, [](auto& p) { return p.getLastLevel(); }, 0},
        {PlayerController::JOYSTICK_VISIBLE_KEY, [](auto& p) { return int32_t(p.getJoystickVisible()); }, 0},
        {PlayerController::MUSIC_STATUS_KEY, [](auto& p) { return int32_t(p.getMusicStatus()); }, 1},
        {PlayerController::SOUND_STATUS_KEY, [](auto& p) { return int32_t(p.getSoundStatus()); }, 1},
        {PlayerController::RATEUS_RATED_KEY, [](auto& p) { return int32_t(p.isRated()); }, 0},
        {PlayerController::RATEUS_SHOWN_COUNT_KEY, [](auto& p) { return p.getRateusShownCount(); }, 0},
        {PlayerController::DAY_COUNT_KEY, [](auto& p) { return p.getDayCount(); }, 0},
        {PlayerController::GDPR_READ_KEY, [](auto& p) { return int32_t(p.gdprIsRead()); }, 0},
        {PlayerController::FIRST_FALL_KEY, [](auto& p) { return int32_t(p.playerFalledBefore()); }, 0},
        {PlayerController::HINT_USED_KEY, [](auto& p) { return int32_t(p.playerUsedHintBefore()); }, 0},
    };
    for (const auto& c : cases) {
        // Without this the test could not tell a default stored by the read from a value that was
        // there before.
        ASSERT_FALSE(store.has(c.key)) << c.key;
        EXPECT_EQ(c.read(player), c.expected) << c.key;
        // Asks the store, not the controller, because another controller read would itself put the
        // default in place and hide a missing write.
        const Lookup<int32_t> stored = store.findInt(c.key);
        EXPECT_EQ(stored.status, LookupStatus::Found) << c.key;
        EXPECT_EQ(stored.value, c.expected) << c.key;
    }
    // Kept out of the table because it is a float. Its key is found as a decimal and is Unusable
    // as an integer: the store keeps the kind of a value and does not convert 0.0 to 0.
    EXPECT_EQ(player.getTimeOfDay(), 0.0f);
    EXPECT_EQ(store.findDecimal(PlayerController::TIME_OF_DAY_KEY).status, LookupStatus::Found);
    EXPECT_EQ(store.findInt(PlayerController::TIME_OF_DAY_KEY).status, LookupStatus::Unusable)
        << "the time of day is a decimal";
}

TEST_F(PlayerControllerTest, ReadsReturnWhatIsStoredNotTheDefault) {
    player.setLastLevel(9);
    player.setMusicStatus(false);
    player.setDayCount(14);
    // 0.375 is 3/8 and exact in binary, so the equality below does not hang on rounding.
    player.setTimeOfDay(0.375f);
    player.setRateusShownCount(5);
    EXPECT_EQ(player.getLastLevel(), 9);
    EXPECT_FALSE(player.getMusicStatus());
    EXPECT_EQ(player.getDayCount(), 14);
    EXPECT_EQ(player.getTimeOfDay(), 0.375f);
    EXPECT_EQ(player.getRateusShownCount(), 5);
}

struct Flag {
    std::string_view key;
    std::function<bool(const PlayerController&)> read;
    // Hides a difference between the flags: some have a setter taking a bool, while the GDPR,
    // first-fall and first-hint ones are set by a method without arguments.
    std::function<void(const PlayerController&)> writeTrue;
};

std::vector<Flag> flags() {
    return {
        {PlayerController::JOYSTICK_VISIBLE_KEY, [](auto& p) { return p.getJoystickVisible(); },
         [](auto& p) { p.setJoystickVisible(true); }},
        {PlayerController::MUSIC_STATUS_KEY, [](auto& p) { return p.getMusicStatus(); },
         [](auto& p) { p.setMusicStatus(true); }},
        {PlayerController::SOUND_STATUS_KEY, [](auto& p) { return p.getSoundStatus(); },
         [](auto& p) { p.setSoundStatus(true); }},
        {PlayerController::RATEUS_RATED_KEY, [](auto& p) { return p.isRated(); },
         [](auto& p) { p.setRateusRated(true); }},
        {PlayerController::GDPR_READ_KEY, [](auto& p) { return p.gdprIsRead(); },
         [](auto& p) { p.readGDPR(); }},
        {PlayerController::FIRST_FALL_KEY, [](auto& p) { return p.playerFalledBefore(); },
         [](auto& p) { p.playerFirstFall(); }},
        {PlayerController::HINT_USED_KEY, [](auto& p) { return p.playerUsedHintBefore(); },
         [](auto& p) { p.playerFirstHint(); }},
    };
}

TEST_F(PlayerControllerTest, FlagsAreTrueOnlyForAStoredOne) {
    // Only exactly 1 counts as true. The values 2, -1 and 100 guard against a plain nonzero test,
    // which would read them as true.
    const std::pair<int32_t, bool> storedValues[] = {
        {1, true}, {0, false}, {2, false}, {-1, false}, {100, false}};
    for (const Flag& flag : flags()) {
        for (auto [stored, expected] : storedValues) {
            store.setInt(flag.key, stored);
            EXPECT_EQ(flag.read(player), expected) << flag.key << " = " << stored;
        }
    }
}

TEST_F(PlayerControllerTest, FlagWritesStoreOneAndZero) {
    for (const Flag& flag : flags()) {
        // Starts from 7, a value that reads as false, so the write has to replace what is stored
        // and not merely fill an absent key.
        store.setInt(flag.key, 7);
        flag.writeTrue(player);
        EXPECT_EQ(store.findInt(flag.key).value, 1) << flag.key;
    }
    // Just the flags whose setter takes a bool. The loop above left each of them at 1, so writing
    // false has to change the stored value.
    const std::pair<std::string_view, std::function<void(bool)>> switches[] = {
        {PlayerController::JOYSTICK_VISIBLE_KEY, [this](bool v) { player.setJoystickVisible(v); }},
        {PlayerController::MUSIC_STATUS_KEY, [this](bool v) { player.setMusicStatus(v); }},
        {PlayerController::SOUND_STATUS_KEY, [this](bool v) { player.setSoundStatus(v); }},
        {PlayerController::RATEUS_RATED_KEY, [this](bool v) { player.setRateusRated(v); }},
    };
    for (const auto& [key, write] : switches) {
        write(false);
        EXPECT_EQ(store.findInt(key).value, 0) << key;
    }
}

TEST_F(PlayerControllerTest, FirstRateusLastShownAnswersZeroButStoresNow) {
    using namespace std::chrono;
    // The clock below captures this variable by reference, so adding to it moves the time that
    // Epoch reports.
    auto now = system_clock::time_point(seconds(1700000000));
    Epoch::ScopedClock clock([&] { return now; });

    // The first read answers 0, as no time was stored before it, yet it leaves the current time
    // behind. The store is therefore looked at only after this call.
    EXPECT_EQ(player.getRateusLastShown(), 0);
    EXPECT_EQ(store.findInt(PlayerController::RATEUS_LAST_SHOWN_KEY).value, 1700000000);
    // Five days are 432000 seconds, so the clock now stands at 1700432000. The next read must
    // still give 1700000000, the time of the first read, which makes the elapsed time 432000.
    now += hours(24 * 5);
    EXPECT_EQ(player.getRateusLastShown(), 1700000000);
    EXPECT_EQ(Epoch::SecondsElapsed(player.getRateusLastShown()), 5 * 24 * 3600);

    // An explicit time replaces the one that the first read left.
    player.setRateusLastShown(1700000500);
    EXPECT_EQ(player.getRateusLastShown(), 1700000500);
}

TEST_F(PlayerControllerTest, RateusLastShownOfAnotherKindIsNeitherReplacedNorTrusted) {
    // Text under an integer's key answers 0 just like an absent key, but the current time is not
    // written over it. The last check would fail if the first-read rule treated unusable as
    // absent.
    store.setText(PlayerController::RATEUS_LAST_SHOWN_KEY, "yesterday");
    EXPECT_EQ(player.getRateusLastShown(), 0);
    EXPECT_EQ(store.findText(PlayerController::RATEUS_LAST_SHOWN_KEY).value, "yesterday");
}

TEST_F(PlayerControllerTest, IncreaseRateusShownCountCountsFromAbsentAndStopsAtTheTop) {
    // No read comes first, so the increase itself has to cope with the absent key and count it as
    // 0.
    player.increaseRateusShownCount();
    EXPECT_EQ(store.findInt(PlayerController::RATEUS_SHOWN_COUNT_KEY).value, 1);
    player.increaseRateusShownCount();
    player.increaseRateusShownCount();
    EXPECT_EQ(player.getRateusShownCount(), 3);

    // One more than 2147483647 does not fit in int32_t, and signed overflow is undefined, so the
    // count has to stay where it is.
    player.setRateusShownCount(std::numeric_limits<int32_t>::max());
    player.increaseRateusShownCount();
    EXPECT_EQ(player.getRateusShownCount(), std::numeric_limits<int32_t>::max());
}

// The ad policy's counter step, built the way it uses the plain integer access.
int32_t countLoss(const PlayerController& player, int levelNumber) {
    // The level number leads the key: level 7 counts under "7DIE".
    const std::string key = std::to_string(levelNumber) + "DIE";
    // The first loss stores 1 directly. Later ones add to the stored count, so three calls give 1,
    // 2 and 3.
    player.setInt(key, player.hasKey(key) ? player.getInt(key, 0) + 1 : 1);
    return player.getInt(key, 0);
}

TEST_F(PlayerControllerTest, PerLevelCountersThroughPlainIntegerAccess) {
    for (int i = 0; i < 3; ++i)
        countLoss(player, 7);
    EXPECT_EQ(store.findInt("7DIE").value, 3);
    EXPECT_FALSE(store.has("8DIE"));
    // Shares its first digit with level 7, so it would show up if keys were matched by their
    // beginning.
    EXPECT_FALSE(store.has("70DIE"));

    // The ads-removed flag is created as 0 on its first read.
    EXPECT_EQ(player.getInt("DISABLE_ADS", 0), 0);
    // The second argument of getInt is thus more than a fallback: it is stored when the key is
    // absent.
    EXPECT_TRUE(store.has("DISABLE_ADS"));

    // Deleting removes the key itself and does not set it to 0. The next loss takes the first-time
    // branch and gives 1, not 4.
    player.deleteKey("7DIE");
    EXPECT_FALSE(player.hasKey("7DIE"));
    EXPECT_EQ(countLoss(player, 7), 1);
}

TEST_F(PlayerControllerTest, ControllersOverOneStoreShareEverything) {
    PlayerController menu(store);
    PlayerController lobby(store);
    // Sound is on by default, so the false read by the others can only come from the shared store.
    // A controller that kept its own copy of the value would break this.
    menu.setSoundStatus(false);
    EXPECT_FALSE(lobby.getSoundStatus());
    EXPECT_FALSE(player.getSoundStatus());
}

TEST(PlayerControllerFile, ProgressAndSwitchesSurviveARestart) {
    // Declared before the stores, so it is destroyed after them and the folder is removed only
    // once the database is closed.
    ScratchFolder folder;
    const std::string path = SettingsStore::fileIn(folder.path()).string();
    Log log;
    {
        // The inner scope ends the first store before the second opens the same path, which stands
        // in for leaving and restarting the game.
        SettingsStore store(path, log);
        PlayerController player(store);
        player.setLastLevel(23);
        player.setMusicStatus(false);
        player.setJoystickVisible(true);
        // Unlike 0.375, 0.8 has no exact binary form, so the equality after the restart needs the
        // file to give back the very same float.
        player.setTimeOfDay(0.8f);
        player.readGDPR();
        player.increaseRateusShownCount();
        player.setInt("23FINISH", 2);
    }
    SettingsStore store(path, log);
    PlayerController player(store);
    EXPECT_EQ(player.getLastLevel(), 23);
    EXPECT_FALSE(player.getMusicStatus());
    EXPECT_TRUE(player.getJoystickVisible());
    EXPECT_EQ(player.getTimeOfDay(), 0.8f);
    EXPECT_TRUE(player.gdprIsRead());
    EXPECT_EQ(player.getRateusShownCount(), 1);
    EXPECT_EQ(player.getInt("23FINISH", 0), 2);
    // Both stores write to this log, so it covers creating the file, saving to it and reading it
    // again.
    EXPECT_TRUE(log.lines().empty());
}

} // namespace
} // namespace quarro
