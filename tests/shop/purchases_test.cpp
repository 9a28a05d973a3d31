// Purchases through the local store: initialisation after the backend's packages, prices on the buttons,
// the confirmation sheet, granting coins and the ad removal, restoring, and the panel's pause.
#include "../services/backend_test_support.h"
#include "shop_harness.h"

#include <gtest/gtest.h>

namespace quarro::test {
namespace {

using testing::RawDatabase;

// The store's id for the 15-coin product. The shop button calls it Coins15 and the backend
// coinPackage2, so the tests below use three names for one purchase.
constexpr const char* kCoins15 = "net.halvedge.quarrovessa.iap.coins15";

// Keeps each balance the coin record shows, as the coin labels of the main camera's controller see it.
class ShownBalances : public Component, public UserCreditReceiver {
  public:
    // Kept in the order of the notifications, so the front is the first balance announced after
    // the component was added and the back is the latest.
    std::vector<int32_t> balances;
    void userCredit() override { balances.push_back(GameScript::user.getCoinNumber()); }
};

TEST(Purchases, BeforeTheBackendHasAnsweredNothingCanBeBought) {
    ShopFiles files;
    ShopOptions options;
    options.backend = BackendMode::Offline;
    ShopWorld world(files, options);
    ASSERT_TRUE(world.settle());
    // The absence of an answer can't be waited for, so the test gives the controller 120 steps and
    // then checks that it is still not initialised.
    world.step(120);
    EXPECT_FALSE(world.iap().IsInitialized());
    EXPECT_EQ(world.text(std::string(kProducts) + "Coins5/nameText"), "") << "no store price yet";
    // Called directly, without a button. The failure is reported within the call: the panel is up
    // before another step has run, and the store never opens its sheet.
    world.iap().BuyProductID(kCoins15);
    EXPECT_TRUE(world.view().failPanel->shown());
    EXPECT_TRUE(world.logged("BuyProductID FAIL. Not initialized."));
    EXPECT_FALSE(world.store().sheetOpen());
}

TEST(Purchases, PricesComeFromTheStoreAndAnUnknownProductIsSwitchedOff) {
    ShopFiles files;
    ShopWorld world(files);
    ASSERT_TRUE(world.purchasesReady());
    world.step(2);
    // The 100-coin package is missing from the store's catalogue, so it has no price and its
    // button is off. Its credit of 100 is still shown, since that number does not depend on the
    // store. A null credit means the row has no such label to compare.
    const struct {
        const char* button;
        bool known;
        const char* price;
        const char* credit;
    } cases[] = {
        {"Coins5", true, "$0.99", "5"},
        {"Coins15", true, "$1.99", "15"},
        {"Coins40", true, "$3.99", "40"},
        {"Coins100", false, "", "100"},
        {"RemoveAds", true, "$2.99", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        const std::string path = std::string(kProducts) + c.button;
        EXPECT_EQ(world.product(c.button).initialized, c.known);
        EXPECT_EQ(world.button(path).enabled(), c.known);
        EXPECT_EQ(world.button(path).interactable, c.known);
        // Despite its name, this label carries the price. The product's title from the store is
        // kept in the name field, which is checked after the loop.
        EXPECT_EQ(world.text(path + "/nameText"), c.price);
        if (c.credit) {
            EXPECT_EQ(world.text(path + "/creditText"), c.credit);
        }
    }
    EXPECT_EQ(world.product("Coins15").name, "15 hint coins");
    EXPECT_EQ(world.text(std::string(kProducts) + "RemoveAds/Label"), "Remove ads") << "the caption stays";
}

TEST(Purchases, ACoinPackageShowsAtOnceThenTheBackendBalanceWins) {
    ShopFiles files;
    ShopWorld world(files);
    ASSERT_TRUE(world.purchasesReady());
    // The backend's balance moves on without the game knowing: 3 - 2 = 1.
    std::optional<AchievementEarnedMessage> none;
    // Written straight to the backend, past the game's own service, so the game goes on showing 3
    // while the account holds 1. That gap makes the two balances after the purchase
    // distinguishable: 3 + 15 = 18 against 1 + 15 = 16.
    world.backend().logEvent(world.backend().deviceId(), {kCoinsAddEvent, {{"amount", int64_t(-2)}}, false}, {}, none);
    EXPECT_EQ(GameScript::user.getCoinNumber(), 3);

    world.openShop();
    ASSERT_TRUE(world.press(std::string(kProducts) + "Coins15"));
    EXPECT_TRUE(world.view().waitingPanel->shown());
    ASSERT_TRUE(world.store().sheetOpen());
    EXPECT_EQ(world.text("Canvas/StoreSheet/Card/Product"), "15 hint coins");
    EXPECT_EQ(world.text("Canvas/StoreSheet/Card/Price"), "$1.99");
    // Added after the sheet is open and before it is confirmed, so the first balance it records
    // comes from this purchase. It sits on the game script's object, where credit notifications
    // arrive.
    auto& shown = world.script().object().addComponent<ShownBalances>();
    ASSERT_TRUE(world.press("Canvas/StoreSheet/Card/ConfirmButton"));
    EXPECT_TRUE(world.view().successPanel->shown());
    EXPECT_FALSE(world.view().waitingPanel->shown());
    ASSERT_TRUE(world.runUntil([] { return GameScript::user.getCoinNumber() == 16; }, 2)) << "the backend's 1 + 15";
    // At least two entries are needed for the front and the back to be different notifications:
    // first the game's own sum, then the backend's correction.
    ASSERT_GE(shown.balances.size(), 2u) << ::testing::PrintToString(shown.balances);
    EXPECT_EQ(shown.balances.front(), 18) << "shown at once";
    EXPECT_EQ(shown.balances.back(), 16);
    // Nothing is left pending in the store, so the purchase was completed there and not just
    // credited in the game.
    EXPECT_EQ(world.store().unconfirmed(), 0u);
    ASSERT_TRUE(world.press("Canvas/Menu/Shop/SuccessPanel/Card/OkButton"));
    EXPECT_FALSE(world.view().successPanel->shown());

    // The same receipt sent again grants nothing.
    RawDatabase raw(world.backendFile());
    // The receipt is taken from the backend's event log, where it is stored among the JSON
    // attributes of the purchase event. Reusing this exact text is what makes the next request a
    // repeat.
    const std::string receipt = raw.text("SELECT json_extract(attributes, '$.receipt') FROM event_log "
                                         "WHERE event_key = 'coinPackage2'");
    ASSERT_FALSE(receipt.empty());
    // The request skips the store and its sheet, so the backend alone decides. A second grant
    // would give 16 + 15 = 31 and a second row in the purchase table.
    world.service().buyCoinRequest("coinPackage2", receipt);
    world.step(10);
    EXPECT_EQ(GameScript::user.getCoinNumber(), 16);
    EXPECT_EQ(raw.text("SELECT hintcoin FROM account"), "16");
    EXPECT_EQ(raw.rows("SELECT product_id, amount FROM purchase"), std::string(kCoins15) + "|15");
}

TEST(Purchases, ACancelledSheetOrAReceiptOfAnotherKeyGrantsNothing) {
    struct Case {
        const char* what;
        const char* press; // on the sheet
        const char* logged;
    } cases[] = {
        {"cancel", "Canvas/StoreSheet/Card/CancelButton", "PurchaseFailureReason: UserCancelled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShopFiles files;
        ShopWorld world(files);
        ASSERT_TRUE(world.purchasesReady());
        world.openShop();
        ASSERT_TRUE(world.press(std::string(kProducts) + "Coins5"));
        ASSERT_TRUE(world.press(c.press));
        // The extra steps leave time for a grant that should not happen. The balance is then still
        // the 3 coins the account started with.
        world.step(10);
        EXPECT_TRUE(world.view().failPanel->shown());
        EXPECT_TRUE(world.logged(c.logged));
        EXPECT_EQ(GameScript::user.getCoinNumber(), 3);
        ASSERT_TRUE(world.press("Canvas/Menu/Shop/FailPanel/Card/OkButton"));
        EXPECT_FALSE(world.view().failPanel->shown());
    }
    // A receipt signed with a key other than the store's is refused by the backend.
    ShopFiles files;
    ShopWorld world(files);
    ASSERT_TRUE(world.purchasesReady());
    // The product and the package belong together, so the signature is the one thing wrong with
    // this receipt. It goes straight to the service because the local store signs with its own
    // key.
    world.service().buyCoinRequest("coinPackage2", testing::signedReceipt(kCoins15, "t-forged", "not-the-key"));
    world.step(10);
    EXPECT_EQ(GameScript::user.getCoinNumber(), 3);
}

// The first world buys the ad removal and ends with its block. The second starts from an empty
// data folder but shares the store ledger, so what it restores can come from the ledger alone.
TEST(Purchases, AdRemovalCreditsNothingIsSoldOnceAndIsRestoredOnAFreshDataFolder) {
    ShopFiles files;
    {
        ShopOptions confirming;
        // The sheet confirms itself in this world, which is why no button on it is pressed.
        confirming.sheet = SheetAnswer::Confirm;
        ShopWorld world(files, confirming);
        ASSERT_TRUE(world.purchasesReady());
        world.openShop();
        ASSERT_TRUE(world.press(std::string(kProducts) + "RemoveAds"));
        world.step(3);
        // The default of -1 separates a setting that was never written from a stored 0 or 1.
        EXPECT_EQ(world.settings().getInt("DISABLE_ADS", -1), 1);
        EXPECT_TRUE(world.view().successPanel->shown());
        world.step(10);
        EXPECT_EQ(GameScript::user.getCoinNumber(), 3);
        RawDatabase raw(world.backendFile());
        // The balance alone could hide a grant that arrives later, so the log is searched too: no
        // coin package event may have been sent for the ad removal.
        EXPECT_EQ(raw.text("SELECT count(*) FROM event_log WHERE event_key LIKE 'coinPackage%'"), "0");
        // The button is off now; a second purchase asked for anyway is refused by the store.
        EXPECT_FALSE(world.button(std::string(kProducts) + "RemoveAds").interactable);
        // The button can't be pressed any more, so the controller is called directly. This reaches
        // the store's own check, which answers from its ledger.
        world.iap().BuyProductID(IAPController::REMOVE_ADS_ID);
        world.step(3);
        EXPECT_TRUE(world.view().failPanel->shown());
        EXPECT_TRUE(world.logged("PurchaseFailureReason: DuplicateTransaction"));
    }
    // Another data folder, the same store account: restoring brings the ad removal back.
    ShopOptions fresh;
    fresh.dataDir = files.folder.file("fresh-data");
    // The files create their own data folder but not this one, so it has to be made before the
    // world opens a backend in it.
    std::filesystem::create_directories(fresh.dataDir);
    ShopWorld again(files, fresh);
    ASSERT_TRUE(again.purchasesReady());
    // The new folder knows nothing of the purchase, so ads are still on. Without this check the
    // restored value below could have been there from the start.
    EXPECT_EQ(again.settings().getInt("DISABLE_ADS", -1), 0);
    again.openShop();
    ASSERT_TRUE(again.press(std::string(kProducts) + "Restore"));
    again.step(3);
    EXPECT_EQ(again.settings().getInt("DISABLE_ADS", -1), 1);
    // Restoring brings back the ad removal and adds no coins.
    EXPECT_EQ(GameScript::user.getCoinNumber(), 3);
}

TEST(Purchases, AnUnrecognisedDeliveredProductFailsAndIsStillCompleted) {
    ShopFiles files;
    ShopWorld world(files);
    ASSERT_TRUE(world.purchasesReady());
    StoreProduct stray;
    stray.id = "net.halvedge.quarrovessa.iap.unknown";
    stray.transactionId = "t-stray";
    // The delivery is handed to the controller without a sheet. It answers Complete even though it
    // grants nothing, so the store does not keep the transaction open and deliver it again.
    EXPECT_EQ(world.iap().ProcessPurchase(stray), PurchaseProcessingResult::Complete);
    EXPECT_TRUE(world.view().failPanel->shown());
    EXPECT_TRUE(world.logged("ProcessPurchase: FAIL. Unrecognized product: 'net.halvedge.quarrovessa.iap.unknown'"));
    EXPECT_EQ(GameScript::user.getCoinNumber(), 3);
    EXPECT_EQ(world.settings().getInt("DISABLE_ADS", -1), 0);
}

TEST(Purchases, TheShopPausesOnceWhetherOpenedFromTheMenuOrTheHintButton) {
    ShopFiles files;
    ShopWorld world(files);
    ASSERT_TRUE(world.purchasesReady());
    ASSERT_TRUE(world.startLevel(1));
    // Level 1 has one character, and its paused flag stands for the pause of the game. The
    // reference is kept for both halves of the test, so the level must not be left in between.
    PlayerBase& player = *world.script().playerCubes.at(0)->getComponent<PlayerBase>();

    // From the menu: the menu has paused the game; the shop adds no pause and no backdrop of its own.
    ASSERT_TRUE(world.press("Canvas/GamePanel/MenuButton"));
    ASSERT_TRUE(world.press("Canvas/Menu/MainMenu/ButtonShop"));
    EXPECT_TRUE(world.shown(kShop));
    EXPECT_TRUE(player.paused);
    // The backdrop tells the two ways in apart: it is hidden while the menu lies behind the shop.
    EXPECT_FALSE(world.object("Canvas/Menu/Shop/BgCloud").shown());
    ASSERT_TRUE(world.press("Canvas/Menu/Shop/ButtonBack"));
    EXPECT_TRUE(player.paused) << "the menu is still open";
    ASSERT_TRUE(world.press("Canvas/Menu/MainMenu/ButtonClose"));
    EXPECT_FALSE(player.paused);

    // From the hint button with no coins: the shop pauses and shows its backdrop.
    GameScript::user.setCoinNumber(0);
    ASSERT_TRUE(world.press("Canvas/GamePanel/HintButton"));
    EXPECT_TRUE(world.shown(kShop));
    EXPECT_TRUE(player.paused);
    EXPECT_TRUE(world.object("Canvas/Menu/Shop/BgCloud").shown());
    ASSERT_TRUE(world.press("Canvas/Menu/Shop/ButtonBack"));
    EXPECT_FALSE(world.shown(kShop));
    // Here the shop made the pause itself, so closing it is enough to resume. In the first half
    // the pause belonged to the menu and outlasted the shop.
    EXPECT_FALSE(player.paused);
}

} // namespace
} // namespace quarro::test
