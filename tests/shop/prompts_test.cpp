// Rate-us, consent, messages, notifications and app events in the game scene.
#include "../services/backend_test_support.h"
#include "shop_harness.h"
#include "store/epoch.h"

#include <gtest/gtest.h>

namespace quarro::test {
namespace {

using testing::RawDatabase;

// Frozen wall time for the tests that install a clock. It is a fixed number of epoch seconds, so
// stored times and the database rows can be compared exactly instead of within a tolerance.
constexpr int32_t kNow = 1800000000;
constexpr const char* kRateUs = "Canvas/RateUs";

// The returned clock captures the seconds by value, so it stays valid after this call has returned
// and gives the same instant however often it is read.
Epoch::Clock clockAt(int32_t seconds) {
    return [seconds] { return std::chrono::system_clock::time_point(std::chrono::seconds(seconds)); };
}

// Three days are 3 * 86400 = 259200 seconds. The two middle rows sit on either side of that edge:
// 259199 elapsed is still too early, 259200 is due.
TEST(RateUs, ThePromptIsDueThreeDaysAfterTheLastOneUnlessRated) {
    const Epoch::ScopedClock clock(clockAt(kNow));
    struct Case {
        const char* what;
        std::function<void(const PlayerController&)> before;
        bool shown;
    } cases[] = {
        {"never shown", {}, true},
        {"259199 s ago", [](const PlayerController& pc) { pc.setRateusLastShown(kNow - 259199); }, false},
        {"259200 s ago", [](const PlayerController& pc) { pc.setRateusLastShown(kNow - 259200); }, true},
        {"rated",
         [](const PlayerController& pc) {
             // 900000 seconds is well past the 259200 limit, so the time alone would bring the
             // prompt up. The rated flag is what holds it back in this row.
             pc.setRateusLastShown(kNow - 900000);
             pc.setRateusRated(true);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShopFiles files;
        // The first row passes an empty function. That is allowed because the world tests it
        // before calling it, and the settings then hold no earlier prompt time.
        ShopWorld world(files, stored(c.before));
        ASSERT_TRUE(world.settle());
        world.script().showRateUsPanel();
        EXPECT_EQ(world.shown(kRateUs), c.shown);
        // Showing the prompt must also record it. The stored time starts the next three-day wait,
        // and the count goes from nothing to 1 because no row sets one beforehand.
        if (c.shown) {
            EXPECT_EQ(world.settings().getRateusLastShown(), kNow);
            EXPECT_EQ(world.settings().getRateusShownCount(), 1);
        }
    }
}

// Star3 and Star4 are the two sides of the boundary between closing and rating. The later button
// behaves like a low star: it closes the panel, leaves the player unrated and opens no link.
TEST(RateUs, StarsOneToThreeCloseItStarsFourAndFiveRateAndOpenTheStore) {
    const Epoch::ScopedClock clock(clockAt(kNow));
    const std::string link = "https://play.google.com/store/apps/details?id=net.halvedge.quarrovessa";
    struct Case {
        const char* press;
        bool rated;
        std::vector<std::string> opened;
    } cases[] = {
        {"Canvas/RateUs/Card/Star3", false, {}},
        {"Canvas/RateUs/Card/Star5", true, {link}},
        {"Canvas/RateUs/Card/Star4", true, {link}},
        {"Canvas/RateUs/Card/LaterButton", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        ShopFiles files;
        ShopWorld world(files);
        ASSERT_TRUE(world.settle());
        world.script().showRateUsPanel();
        ASSERT_TRUE(world.press(c.press));
        EXPECT_FALSE(world.shown(kRateUs));
        EXPECT_EQ(world.settings().isRated(), c.rated);
        // The recording opener keeps the links it is asked for, so the comparison checks both the
        // address and that it was opened exactly once, or not at all.
        EXPECT_EQ(world.links->opened(), c.opened);
        // A rated player is not asked again, however long after.
        const Epoch::ScopedClock later(clockAt(kNow + 400000));
        // The first prompt was recorded at kNow, so 400000 seconds later the 259200 second wait is
        // over. An unrated player sees the panel again, which shows that the rated flag, not the
        // time, keeps it closed for the others.
        world.script().showRateUsPanel();
        EXPECT_EQ(world.shown(kRateUs), !c.rated);
    }
}

TEST(RateUs, HoverFillsTheStarsUpToTheOneUnderThePointerUntilOneIsPressed) {
    ShopFiles files;
    ShopWorld world(files);
    ASSERT_TRUE(world.settle());
    world.script().showRateUsPanel();
    RateUs& rate = world.rateUs();
    // Draws the row of stars as text, in the order of the vector: '*' where the sprite is the
    // filled image, '.' otherwise. The expected strings below read from left to right.
    const auto looks = [&] {
        std::string out;
        for (const auto& star : rate.stars)
            out += star->object().getComponent<Image>()->sprite == rate.starImage ? '*' : '.';
        return out;
    };
    EXPECT_EQ(looks(), ".....");
    // The vector counts from zero, so index 3 is the fourth star and four are filled.
    rate.stars[3]->pointerEnter();
    EXPECT_EQ(looks(), "****.");
    rate.stars[3]->pointerExit();
    EXPECT_EQ(looks(), ".....");
    // These handlers count from one, unlike the vector above: 2 fills two stars. The flag is set
    // by hand because a real press would close the panel before the look could be compared.
    rate.starMouseEnter(2);
    rate.clicked = true;
    rate.starMouseExit(2);
    EXPECT_EQ(looks(), "**...") << "a press keeps the filled look";
    // An empty store link opens nothing.
    rate.androidURL.clear();
    rate.openStore();
    EXPECT_TRUE(world.links->opened().empty());
}

TEST(RateUs, OnlyTheNextLevelTransitionToAFlaggedLevelPrompts) {
    const Epoch::ScopedClock clock(clockAt(kNow));
    ShopFiles files;
    {
        // Level 3 is flagged; chosen on the level selection it does not prompt.
        ShopWorld world(files, stored([](const PlayerController& pc) { pc.setLastLevel(2); }));
        ASSERT_TRUE(world.startLevel(3));
        // The prompt may come late, so its absence is checked after 120 steps and not right after
        // the start.
        world.step(120);
        EXPECT_FALSE(world.shown(kRateUs));
    }
    // Reached by winning level 2, it does once the new level is uncovered.
    ShopOptions noAds = stored([](const PlayerController& pc) { pc.setLastLevel(1); });
    noAds.ads = false;
    ShopWorld world(files, noAds);
    ASSERT_TRUE(world.startLevel(2));
    // These keys win level 2, which makes the game itself move on to level 3.
    world.playKeys("DRURDLD");
    ASSERT_TRUE(world.runUntil([&] { return world.script().selectedLevel == 3; }, 3));
    EXPECT_FALSE(world.shown(kRateUs)) << "not while the cover is up";
    ASSERT_TRUE(world.runUntil([&] { return world.shown(kRateUs); }, 4));
    // The flag that marks a move from one level straight to the next has to be cleared by the time
    // the prompt is up.
    EXPECT_FALSE(world.transition().gameToGame);
}

TEST(Consent, TheNoticeShowsUntilItHasBeenClosedOnce) {
    ShopFiles files;
    {
        // The world marks the notice as read before it runs this function, so the setting has to
        // be put back to 0 here for the notice to appear.
        ShopWorld world(files, stored([](const PlayerController& pc) { pc.setInt("gdpr.read", 0); }));
        ASSERT_TRUE(world.settle());
        world.step();
        ASSERT_TRUE(world.shown("Canvas/LevelSelection/Consent"));
        EXPECT_TRUE(world.levelButton(1)->canTakeInput()) << "the levels stay pressable";
        EXPECT_FALSE(world.shown("Canvas/LevelSelection/SleepingZode")) << "not half hidden under the notice";
        ASSERT_TRUE(world.press("Canvas/LevelSelection/Consent/CloseButton"));
        EXPECT_FALSE(world.shown("Canvas/LevelSelection/Consent"));
        EXPECT_TRUE(world.shown("Canvas/LevelSelection/SleepingZode"));
        EXPECT_TRUE(world.settings().gdprIsRead());
    }
    // This world gets no function of its own, so it starts with the harness's default, the notice
    // already read, and the sleeping figure is visible from the start.
    ShopWorld read(files);
    ASSERT_TRUE(read.settle());
    read.step(5);
    EXPECT_FALSE(read.shown("Canvas/LevelSelection/Consent"));
    EXPECT_TRUE(read.shown("Canvas/LevelSelection/SleepingZode"));
}

TEST(Messages, BackendMessagesOpenTheMessagePanel) {
    ShopFiles files;
    ShopWorld world(files);
    ASSERT_TRUE(world.purchasesReady());
    // The cast holds because the options default to the local backend. The reference is used again
    // after the scene change below.
    auto& client = static_cast<LocalBackendClient&>(world.service().client());
    client.sendScriptMessage({"news", {{"title", "Level pack"}, {"summary", "Five new levels"}}});
    ASSERT_TRUE(world.runUntil([&] { return world.shown("Canvas/MessagePanel"); }, 1));
    EXPECT_EQ(world.text("Canvas/MessagePanel/Card/Header"), "Level pack");
    EXPECT_EQ(world.text("Canvas/MessagePanel/Card/Message"), "Five new levels");
    ASSERT_TRUE(world.press("Canvas/MessagePanel/Card/CloseButton"));
    // The panel must be closed here, or the wait for the achievement would be met at once by the
    // old message.
    EXPECT_FALSE(world.shown("Canvas/MessagePanel"));

    // An achievement uses the same panel with a fixed header, and its key becomes the message
    // text.
    world.service().addAchievement("firstWin");
    ASSERT_TRUE(world.runUntil([&] { return world.shown("Canvas/MessagePanel"); }, 1));
    EXPECT_EQ(world.text("Canvas/MessagePanel/Card/Header"), "Achievement unlocked!");
    EXPECT_EQ(world.text("Canvas/MessagePanel/Card/Message"), "firstWin");

    // The tutorial scene shows them as well; the backend service outlives the scene change.
    ASSERT_TRUE(world.engineRef().scenes().loadNow("tutorial"));
    world.step();
    client.sendScriptMessage({"news", {{"title", "Hello"}, {"summary", "From the tutorial"}}});
    ASSERT_TRUE(world.runUntil([&] { return world.shown("Canvas/MessagePanel"); }, 1));
    EXPECT_EQ(world.text("Canvas/MessagePanel/Card/Header"), "Hello");
    world.service().addAchievement("secondWin");
    // The panel is still open with the previous message, so waiting for it to be shown would prove
    // nothing. The wait is for the new text instead.
    ASSERT_TRUE(world.runUntil([&] { return world.text("Canvas/MessagePanel/Card/Message") == "secondWin"; }, 1));
    EXPECT_EQ(world.text("Canvas/MessagePanel/Card/Header"), "Achievement unlocked!");
}

TEST(Notifications, AreSetUpOnlyInRunsThatStartAtLevelFourOrLater) {
    // 3 and 4 are the values on either side of the limit. A stored last level of 3 sets nothing
    // up, 4 does.
    for (const int32_t last : {3, 4}) {
        SCOPED_TRACE(last);
        ShopFiles files;
        ShopWorld world(files, stored([last](const PlayerController& pc) { pc.setLastLevel(last); }));
        ASSERT_TRUE(world.settle());
        EXPECT_EQ(world.notifications->isSetUp(), last >= 4);
        // The device log belongs to this world and receives what the notifications write, so the
        // identifier must appear in exactly the run that set them up.
        EXPECT_EQ(world.deviceLog.contains("5b0c2a4e-8f7d-4c1a-9e36-2d7f4a91c0b3"), last >= 4);
    }
}

TEST(AppEvents, ActivationAndEveryLevelStartAreKeptWithTheirTime) {
    const Epoch::ScopedClock clock(clockAt(kNow));
    ShopFiles files;
    ShopWorld world(files);
    ASSERT_TRUE(world.startLevel(1));
    // Reads the backend's file directly, past the service, so the test sees what was stored.
    // Ordering by id gives the order of insertion: activation first, then the level start, both
    // stamped with the frozen time.
    RawDatabase raw(world.backendFile());
    EXPECT_EQ(raw.rows("SELECT name, parameters, at FROM app_event ORDER BY id"),
              "activateApp|{}|1800000000\nlevelAchieved|{\"level\":\"1\"}|1800000000");
}

} // namespace
} // namespace quarro::test
