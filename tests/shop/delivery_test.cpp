// Purchases delivered exactly once: a held backend file, a run cut between the store's and the backend's
// records, one receipt on two data folders, one store account's ad removal, and a record that cannot be kept.
#include "../services/backend_test_support.h"
#include "shop_harness.h"

#include "protocol/receipt.h"
#include "services/store_ledger.h"

#include <gtest/gtest.h>

namespace quarro::test {
namespace {

using testing::RawDatabase;

constexpr const char* kCoins5 = "net.halvedge.quarrovessa.iap.coins5";

std::string shopKey() {
    return *readReceiptKey(shopFixtures() / "Store" / "receipt.key", nullptr);
}

ShopOptions confirming(std::string dataDir = {}) {
    ShopOptions options;
    options.sheet = SheetAnswer::Confirm;
    options.dataDir = std::move(dataDir);
    return options;
}

// A sale of five coins the store recorded with its delivery pending, as a run cut short leaves it.
std::string recordPendingSale(const ShopFiles& files, const std::string& transaction) {
    Log log;
    StoreLedger ledger(files.ledger(), log);
    Receipt receipt;
    receipt.productId = kCoins5;
    receipt.transactionId = transaction;
    receipt.purchasedAt = 1700000000;
    const std::string text = signReceipt(receipt, shopKey());
    EXPECT_EQ(ledger.recordSale({transaction, kCoins5, ProductType::Consumable, text}, receipt.purchasedAt),
              StoreLedger::Recorded::Yes);
    return text;
}

std::string deliveries(const ShopFiles& files) {
    RawDatabase raw(files.ledger());
    return raw.rows("SELECT transaction_id, state FROM delivery ORDER BY rowid");
}

TEST(Delivery, ASaleIsGrantedOnceWhateverCutTheRunBetweenTheTwoRecords) {
    struct Case {
        const char* what;
        // Leaves the files as the cut run left them; false when it could not.
        std::function<void(const ShopFiles&)> cut;
    } cases[] = {
        {"the backend file held by another program while buying and quitting",
         [](const ShopFiles& files) {
             ShopWorld world(files, confirming());
             ASSERT_TRUE(world.purchasesReady());
             RawDatabase holder(world.backendFile());
             holder.exec("BEGIN IMMEDIATE");
             world.iap().BuyProductID(kCoins5);
             world.step(30);
             EXPECT_TRUE(world.view().successPanel->shown());
             EXPECT_EQ(world.store().pendingDeliveries(), 1u);
             // The game quits with the file still held.
         }},
        {"a kill after the store's record, before the backend's",
         [](const ShopFiles& files) {
             {
                 ShopWorld world(files);
                 ASSERT_TRUE(world.purchasesReady());
             }
             recordPendingSale(files, "LS-cut-before");
         }},
        {"a kill after the backend's record, before the store heard of it",
         [](const ShopFiles& files) {
             const std::string receipt = recordPendingSale(files, "LS-cut-after");
             ShopWorld world(files);
             world.store().config.ledgerPath = files.folder.file("elsewhere.sqlite3"); // this run's store sees none
             ASSERT_TRUE(world.purchasesReady());
             world.service().buyCoinRequest("coinPackage1", receipt);
             ASSERT_TRUE(world.runUntil([&] { return world.backendBalance() == 8; }));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShopFiles files;
        c.cut(files);
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            ShopWorld world(files);
            ASSERT_TRUE(world.purchasesReady());
            ASSERT_TRUE(world.runUntil([&] { return world.store().pendingDeliveries() == 0; }));
            world.step(30);
            EXPECT_EQ(world.backendBalance(), 8) << "3 + 5, once";
            EXPECT_FALSE(world.view().successPanel->shown()) << "a delivery made again shows nothing";
        }
        RawDatabase raw(LocalBackend::fileIn(files.dataDir()).string());
        EXPECT_EQ(raw.text("SELECT count(*) FROM purchase"), "1");
        EXPECT_NE(deliveries(files).find("|delivered"), std::string::npos) << deliveries(files);
        EXPECT_EQ(deliveries(files).find("|pending"), std::string::npos) << deliveries(files);
    }
}

TEST(Delivery, OneReceiptIsGrantedOnOneDataFolderOfTheStoreAccount) {
    ShopFiles files;
    const std::string receipt = recordPendingSale(files, "LS-two-folders");
    std::string first;
    {
        ShopWorld world(files);
        ASSERT_TRUE(world.purchasesReady());
        ASSERT_TRUE(world.runUntil([&] { return world.backendBalance() == 8; }));
    }
    const std::string other = files.folder.file("other-data");
    std::filesystem::create_directories(other);
    ShopWorld world(files, confirming(other));
    ASSERT_TRUE(world.purchasesReady());
    // The same receipt sent from the second folder, as a copied outbox would send it.
    world.service().buyCoinRequest("coinPackage1", receipt);
    world.step(30);
    EXPECT_EQ(world.backendBalance(), 3);
    EXPECT_TRUE(world.logged("was granted on another data folder of the store account"));
    RawDatabase raw(LocalBackend::fileIn(other).string());
    EXPECT_EQ(raw.text("SELECT count(*) FROM purchase"), "0");
}

TEST(Delivery, AProductOwnedOnceHasOneSaleInTheRecordWhoeverRecordsIt) {
    ShopFiles files;
    Log log;
    // Two games on one store account, each past its own check that the account does not own it yet.
    StoreLedger first(files.ledger(), log), second(files.ledger(), log);
    const std::string removeAds = IAPController::REMOVE_ADS_ID;
    EXPECT_EQ(first.recordSale({"LS-a", removeAds, ProductType::NonConsumable, "r"}, 1), StoreLedger::Recorded::Yes);
    EXPECT_EQ(second.recordSale({"LS-b", removeAds, ProductType::NonConsumable, "r"}, 1),
              StoreLedger::Recorded::OwnedAlready);
    EXPECT_EQ(second.recordSale({"LS-a", kCoins5, ProductType::Consumable, "r"}, 1), StoreLedger::Recorded::Clash);
    EXPECT_EQ(second.recordSale({"LS-c", kCoins5, ProductType::Consumable, "r"}, 1), StoreLedger::Recorded::Yes);
    EXPECT_EQ(second.recordSale({"LS-d", kCoins5, ProductType::Consumable, "r"}, 1), StoreLedger::Recorded::Yes);
    RawDatabase raw(files.ledger());
    EXPECT_EQ(raw.rows("SELECT transaction_id FROM purchase ORDER BY rowid"), "LS-a\nLS-c\nLS-d");
    EXPECT_EQ(raw.tryExec("INSERT INTO purchase VALUES ('LS-e', '" + removeAds + "', 'nonConsumable', 1, 'r')"),
              SQLITE_CONSTRAINT);
}

TEST(Delivery, NothingIsSoldOnARecordThatCannotBeKept) {
    ShopFiles files;
    std::filesystem::create_directories(files.ledger()); // a folder where the ledger file should be
    ShopWorld world(files, confirming());
    ASSERT_TRUE(world.purchasesReady());
    EXPECT_TRUE(world.logged("the store account's record cannot be kept")) << "said at the start";
    EXPECT_FALSE(world.store().product(kCoins5)->availableToPurchase);
    world.store().initiatePurchase(kCoins5);
    world.step(10);
    EXPECT_TRUE(world.view().failPanel->shown());
    EXPECT_TRUE(world.logged("store: " + std::string(kCoins5) + " is not sold: the store account's record cannot be kept"));
    EXPECT_EQ(world.backendBalance(), 3);
}

TEST(Delivery, ADeliveryAnsweredByNoBackendIsKeptAndMadeAgain) {
    ShopFiles files;
    ShopWorld world(files, confirming());
    ASSERT_TRUE(world.purchasesReady());
    auto& client = static_cast<LocalBackendClient&>(world.service().client());
    client.setReachable(false);
    world.iap().BuyProductID(kCoins5);
    world.step(200);
    EXPECT_EQ(world.store().pendingDeliveries(), 1u);
    EXPECT_EQ(world.backendBalance(), 3);
    client.setReachable(true);
    ASSERT_TRUE(world.runUntil([&] { return world.store().pendingDeliveries() == 0; }));
    EXPECT_EQ(world.backendBalance(), 8);
}

} // namespace
} // namespace quarro::test
