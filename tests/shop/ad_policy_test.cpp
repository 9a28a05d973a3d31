// The ad policy: per-level counters, the every-n-th decision, ads removed, readiness, the hint button
// around an ad, the reset, and the house ad holding the level-to-level fade.
#include "presentation/clip_player.h"
#include "shop_harness.h"

#include <gtest/gtest.h>

namespace quarro::test {
namespace {

// Drives the ad policy in a complete shop world and checks three things together: the stored
// counters, the house ad on screen and the hint button. Calls for a lost or won level raise a
// counter kept per level, and this record says how many calls make up one ad. A new ad world needs
// about 150 frames before an ad can show, so tests that expect one step that far first. Frames run
// at 60 a second, which is how the waits below are measured.
LevelDO levelRecord(int32_t number, int32_t dieCount, int32_t finishCount) {
    LevelDO level;
    level.levelNumber = number;
    level.dieCount = dieCount;
    level.finishCount = finishCount;
    return level;
}

// Lets a shown house ad run to its end, and the hint button's return after it.
void letTheAdEnd(ShopWorld& world) {
    // Waits for the ad to end by itself. The 70 frames after it cover the one second until the
    // hint button returns.
    world.runUntil([&] { return !world.houseAds().showing(); }, 12);
    world.step(70);
}

// An ad follows when the raised counter is a multiple of the level's count: with a dieCount of 2,
// calls 2 and 4 show one. A count of 0 never shows an ad, and removed ads show none either, but
// the counter grows in both cases.
TEST(AdPolicy, CountersGrowOnEveryCallAndAnAdFollowsEveryNthOne) {
    enum class Kind { Lost, Won };
    struct Case {
        const char* what;
        Kind kind;
        LevelDO level;
        std::function<void(const PlayerController&)> before;
        std::vector<bool> adAfter; // one call each
        const char* key;
        // The value after all calls, counted on from what was stored: 41 and one call make 42.
        // With a count of 1 that call shows an ad.
        int32_t stored;
    } cases[] = {
        {"dieCount 2", Kind::Lost, levelRecord(7, 2, 0), {}, {false, true, false, true}, "7DIE", 4},
        {"finishCount 0", Kind::Won, levelRecord(7, 0, 0), {}, {false, false, false}, "7FINISH", 3},
        {"finishCount 3", Kind::Won, levelRecord(5, 0, 3), {}, {false, false, true, false, false, true}, "5FINISH", 6},
        {"finishCount 1 counts on from a stored value", Kind::Won, levelRecord(9, 0, 1),
         [](const PlayerController& pc) { pc.setInt("9FINISH", 41); }, {true}, "9FINISH", 42},
        {"ads removed", Kind::Lost, levelRecord(7, 1, 1),
         [](const PlayerController& pc) { pc.setInt("DISABLE_ADS", 1); }, {false, false}, "7DIE", 2},
        {"any value above 0 is removed", Kind::Won, levelRecord(7, 1, 1),
         [](const PlayerController& pc) { pc.setInt("DISABLE_ADS", 5); }, {false}, "7FINISH", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShopFiles files;
        ShopWorld world(files, stored(c.before));
        ASSERT_TRUE(world.settle());
        world.step(150); // the house ads are ready a little after they are initialised
        for (size_t i = 0; i < c.adAfter.size(); ++i) {
            if (c.kind == Kind::Lost)
                world.ads().gameOverAdvertise(c.level);
            else
                world.ads().nextLevelAdvertise(c.level);
            // The ad appears in the frame after the call.
            world.step();
            EXPECT_EQ(world.houseAds().showing(), c.adAfter[i]) << "call " << i + 1;
            EXPECT_EQ(world.transition().isAdShown(), c.adAfter[i]) << "call " << i + 1;
            // An ad still running would make the next call look as if it had shown one.
            letTheAdEnd(world);
        }
        // The -1 tells a key that was never written from a counter at 0.
        EXPECT_EQ(world.settings().getInt(c.key, -1), c.stored);
    }
}

TEST(AdPolicy, CountersArePerLevelAndKind) {
    ShopFiles files;
    ShopWorld world(files);
    ASSERT_TRUE(world.settle());
    for (int i = 0; i < 3; ++i)
        world.ads().nextLevelAdvertise(levelRecord(5, 0, 0));
    // A loss on level 6 must touch neither its FINISH counter nor level 5's DIE counter.
    world.ads().gameOverAdvertise(levelRecord(6, 0, 0));
    EXPECT_EQ(world.settings().getInt("5FINISH", -1), 3);
    EXPECT_FALSE(world.settings().hasKey("6FINISH"));
    EXPECT_FALSE(world.settings().hasKey("5DIE"));
    EXPECT_EQ(world.settings().getInt("6DIE", -1), 1);
}

TEST(AdPolicy, AnAdThatIsNotReadyChangesNothing) {
    struct Case {
        const char* what;
        bool adsOn;
        // With 0 frames the ads have had no time to get ready. With ads off, even 600 frames, ten
        // seconds, must not make them ready.
        int framesFirst; // after the scene has settled
    } cases[] = {
        {"just initialised", true, 0},
        {"switched off with --ads off", false, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShopFiles files;
        ShopOptions options;
        options.ads = c.adsOn;
        ShopWorld world(files, options);
        world.runUntil([&] { return !world.transition().anyAnimation; });
        world.step(c.framesFirst);
        EXPECT_FALSE(world.houseAds().isReady("video"));
        // Enabled by hand, so that a button switched off for an ad that never came would be
        // noticed.
        world.script().hintButton->interactable = true;
        world.ads().showQuarroAdvertisement();
        world.step();
        EXPECT_FALSE(world.houseAds().showing());
        EXPECT_FALSE(world.transition().isAdShown());
        EXPECT_TRUE(world.script().hintButton->interactable);
    }
}

// The button's state from before the ad is what comes back, so a button that was disabled stays
// disabled.
TEST(AdPolicy, TheHintButtonComesBackOneSecondAfterTheAdOnlyIfItWasEnabled) {
    for (const bool enabledBefore : {true, false}) {
        SCOPED_TRACE(enabledBefore ? "enabled before" : "disabled before");
        ShopFiles files;
        ShopWorld world(files);
        ASSERT_TRUE(world.settle());
        world.step(150);
        Button& hint = *world.script().hintButton;
        hint.interactable = enabledBefore;
        world.ads().showQuarroAdvertisement();
        world.step();
        ASSERT_TRUE(world.houseAds().showing());
        EXPECT_FALSE(hint.interactable);
        // Skippable after three seconds; the skip button is the way out.
        world.step(60);
        EXPECT_FALSE(world.press("Canvas/HouseAd/SkipButton")) << "not skippable at once";
        world.step(150);
        ASSERT_TRUE(world.press("Canvas/HouseAd/SkipButton"));
        world.step();
        EXPECT_FALSE(world.houseAds().showing());
        EXPECT_FALSE(world.transition().isAdShown());
        world.step(30);
        EXPECT_FALSE(hint.interactable) << "half a second after the ad";
        // Together with the frames before, 71 have passed since the skip, just over one second.
        world.step(40);
        EXPECT_EQ(hint.interactable, enabledBefore) << "a second after the ad";
    }
}

TEST(AdPolicy, AWonLevelWithAFinishCountHoldsTheCoverUntilTheAdEnds) {
    ShopFiles files;
    ShopWorld world(files, stored([](const PlayerController& pc) { pc.setLastLevel(1); }));
    ASSERT_TRUE(world.startLevel(2));
    // Solves level 2, so the ad comes from a real win and not from a direct call.
    world.playKeys("DRURDLD");
    ASSERT_TRUE(world.runUntil([&] { return world.houseAds().showing(); }, 5));
    EXPECT_TRUE(world.shown("Canvas/HouseAd"));
    EXPECT_EQ(world.settings().getInt("2FINISH", -1), 1);
    // Four seconds on, the ad is still running and the cover must be fully opaque, or the next
    // level would show through.
    world.step(240);
    EXPECT_TRUE(world.transition().gameToGame) << "the next level stays covered";
    EXPECT_GE(world.transition().gameBlockObject->color.a, 1.0f);
    // Nobody skips here: the ad ends by itself, and only then does the fade to level 3 finish.
    ASSERT_TRUE(world.runUntil([&] { return !world.transition().gameToGame; }, 10));
    EXPECT_FALSE(world.shown("Canvas/HouseAd"));
    EXPECT_EQ(world.script().selectedLevel, 3);
    EXPECT_TRUE(world.logged("ads: house ad \"")) << "the ad is logged";
}

TEST(AdPolicy, RemovingAdsSwitchesTheButtonAndTheNextStartInitialisesNoAds) {
    ShopFiles files;
    {
        ShopWorld world(files);
        ASSERT_TRUE(world.settle());
        EXPECT_TRUE(world.houseAds().isInitialized());
        EXPECT_TRUE(world.object(std::string(kProducts) + "RemoveAds/Label").shown());
        EXPECT_FALSE(world.object(std::string(kProducts) + "RemoveAds/AdsRemoved").shown());
        // Called directly, without a purchase, so only the effects on the setting and the button
        // are checked.
        world.ads().removeAds();
        EXPECT_EQ(world.settings().getInt("DISABLE_ADS", -1), 1);
        EXPECT_FALSE(world.ads().disableAdsButton->interactable);
        EXPECT_FALSE(world.object(std::string(kProducts) + "RemoveAds/Label").shown());
        EXPECT_FALSE(world.object(std::string(kProducts) + "RemoveAds/nameText").shown());
        EXPECT_TRUE(world.object(std::string(kProducts) + "RemoveAds/AdsRemoved").shown());
    }
    ShopWorld again(files, stored([](const PlayerController& pc) { pc.setInt("DISABLE_ADS", 1); }));
    ASSERT_TRUE(again.settle());
    // Twice the time ads otherwise need to get ready, so a late start would be noticed.
    again.step(300);
    EXPECT_FALSE(again.houseAds().isInitialized());
    EXPECT_TRUE(again.logged("the ad network is not initialised"));
}

TEST(AdPolicy, ResetSwitchesAdsOnAndClearsTheCountersOfTheFirstSixtyLevels) {
    ShopFiles files;
    ShopWorld world(files, stored([](const PlayerController& pc) {
        // The keys lie on both sides of the limit: level 60 is cleared, while 61 and 70 keep their
        // 3.
        pc.setInt("DISABLE_ADS", 1);
        for (const char* key : {"1DIE", "1FINISH", "60FINISH", "61DIE", "70FINISH"})
            pc.setInt(key, 3);
    }));
    ASSERT_TRUE(world.settle());
    world.ads().resetPlayedNumbers();
    // Written as 0 and not removed, unlike the counters, whose keys disappear.
    EXPECT_EQ(world.settings().getInt("DISABLE_ADS", -1), 0);
    for (const char* gone : {"1DIE", "1FINISH", "60FINISH"})
        EXPECT_FALSE(world.settings().hasKey(gone)) << gone;
    for (const char* kept : {"61DIE", "70FINISH"})
        EXPECT_EQ(world.settings().getInt(kept, -1), 3) << kept;
}

TEST(HouseAds, WithoutContentOrPanelTheResultIsFailed) {
    ShopFiles files;
    ShopWorld world(files);
    ASSERT_TRUE(world.settle());
    world.step(150);
    HouseAds& ads = world.houseAds();
    // The ads are ready, but there is nothing to show, which is a different case from not being
    // ready.
    ads.creatives = [] { return std::vector<HouseAdCreative>{}; };
    std::vector<ShowResult> results;
    ads.show("video", [&](ShowResult r) { results.push_back(r); });
    // Even a failure is reported through the callback in a later frame, never from inside show.
    EXPECT_TRUE(results.empty()) << "answered in a later frame";
    world.step();
    EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Failed});
    EXPECT_FALSE(world.shown("Canvas/HouseAd"));
}

TEST(HouseAds, ACreativeWithAClipPlaysItInALoopInPlaceOfTheBoard) {
    ShopFiles files;
    ShopWorld world(files);
    ASSERT_TRUE(world.settle());
    world.step(150);
    HouseAds& ads = world.houseAds();
    const VideoClip clip{"Videos/2",
                         (std::filesystem::path(QUARRO_FIXTURES_DIR) / "presentation" / "Videos" / "2.ogv").string()};
    ads.creatives = [clip] {
        return std::vector<HouseAdCreative>{{"next-piece-2", "New", "A clip", clip}, {"tutorial", "T", "B", std::nullopt}};
    };
    ads.duration = 60;
    std::vector<ShowResult> results;
    ads.show("video", [&](ShowResult r) { results.push_back(r); });
    world.step(3);
    ASSERT_TRUE(world.shown("Canvas/HouseAd/Picture"));
    EXPECT_FALSE(world.shown("Canvas/HouseAd/Board"));
    auto& player = dynamic_cast<ClipPlayer&>(*ads.clipPlayer);
    ASSERT_TRUE(player.isPrepared());
    ASSERT_GT(player.frameCount(), 1);
    // Past the clip's end it starts again from its first picture.
    int most = 0;
    bool roundedAgain = false;
    for (int frame = 0; frame < 60 * 30 && !roundedAgain; ++frame) {
        world.step();
        most = std::max(most, player.framesShown());
        roundedAgain = most >= player.frameCount() && player.framesShown() < most;
    }
    EXPECT_TRUE(roundedAgain) << "the clip loops";
    ads.skip();
    world.step(2);
    EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Skipped});
    EXPECT_FALSE(player.clip().has_value()) << "the clip is let go with the ad";

    // The next creative has no clip: the board walks instead.
    ads.show("video", [&](ShowResult r) { results.push_back(r); });
    world.step();
    EXPECT_TRUE(world.shown("Canvas/HouseAd/Board"));
    EXPECT_FALSE(world.shown("Canvas/HouseAd/Picture"));
}

} // namespace
} // namespace quarro::test
