// The game's own purchase service: a local store with its catalogue, its confirmation sheet, and a ledger
// of the store account's purchases that lives outside the game's data folder.
#pragma once

#include "engine/handle.h"
#include "engine/ui.h"
#include "services/purchase_service.h"
#include "protocol/receipt.h"
#include "services/store_ledger.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarro {

class Log;

// How the confirmation sheet is answered: by the player, or at once (for scripted runs and tests).
enum class SheetAnswer { Ask, Confirm, Cancel };

// One product of the catalogue file, with its texts per language name ("English" ...).
struct CatalogueProduct {
    std::string id;
    ProductType type = ProductType::Consumable;
    std::map<std::string, std::string> title, description, price;
};

// The sheet's own texts per language name.
struct SheetTexts {
    std::string heading, confirm, cancel;
};

struct StoreCatalogue {
    std::vector<CatalogueProduct> products;
    std::map<std::string, SheetTexts> sheet;
};

// Reads the catalogue strictly; nothing with `error` naming the file, the field and the reason.
std::optional<StoreCatalogue> readStoreCatalogue(const std::filesystem::path& file, std::string& error);

struct LocalStoreConfig {
    std::filesystem::path catalogueFile; // assets/Store/catalogue.json in the shipped game
    // The store account's ledger; ":memory:" for an account of this run only. When the file named here
    // cannot be used, nothing is sold (a sale the record cannot keep could never be restored).
    std::string ledgerPath = ":memory:";
    std::string receiptKey; // the store signs receipts with it; empty: nothing can be bought
    std::string language = "English";
    SheetAnswer sheet = SheetAnswer::Ask;
};

// Every completed purchase gets a transaction id the ledger has never held and a receipt signed with the
// configured key, and is recorded with its delivery pending. A delivery the game could not get applied
// (`deliveryFailed`) is made again a second later, and every sale still pending at the start is made
// again then, until the game confirms it. A non-consumable product the account owns is not sold again;
// restoring delivers it anew. Nothing is bought without the sheet's Confirm.
class LocalStore : public PurchaseService {
  public:
    static constexpr const char* kLedgerFileName = StoreLedger::kFileName;
    // How long a delivery that did not reach the backend waits before it is made again.
    static constexpr float kRedeliverySeconds = 1.0f;

    LocalStore();
    ~LocalStore() override;

    LocalStoreConfig config;

    // ---- The confirmation sheet, set with the scene ----
    Handle<GameObject> sheet;
    Handle<Text> sheetHeading;
    Handle<Text> sheetProduct;
    Handle<Text> sheetPrice;
    Handle<Text> confirmText;
    Handle<Text> cancelText;

    void initialize(std::vector<ProductDefinition> products, PurchaseListener& listener) override;
    void forgetListener(const PurchaseListener& listener) override;
    bool initialized() const override { return initialized_; }
    const StoreProduct* product(const std::string& id) const override;
    void initiatePurchase(const std::string& id) override;
    void confirmPendingPurchase(const StoreProduct& product) override;
    void deliveryFailed(const StoreProduct& product, bool refused) override;
    int restorePurchases() override;

    // The sheet's buttons.
    void confirm();
    void cancel();

    bool sheetOpen() const { return sheet && sheet->shown(); }
    // Purchases delivered and not yet confirmed by the game.
    size_t unconfirmed() const { return unconfirmed_.size(); }
    // Sales whose delivery the game has not confirmed yet, this run's and earlier runs'.
    size_t pendingDeliveries() const { return pending_.size(); }

    void update(float dt) override;

  private:
    enum class Settled { No, Delivered, Refused };
    struct Pending {
        StoreProduct product;
        float retryIn = 0;
        Settled settled = Settled::No; // settled, and not yet written to the ledger
    };

    bool openLedger();
    StoreProduct productOfSale(const StoreLedger::Sale& sale) const;
    std::optional<StoreProduct> completePurchase(const StoreProduct& product, PurchaseFailureReason& reason);
    void deliver(const StoreProduct& product);
    void settle(const StoreProduct& product, bool refused);
    Pending* pendingOf(const std::string& transactionId);
    void redeliver(float dt);
    void fail(const std::string& id, PurchaseFailureReason reason);
    void later(std::function<void(PurchaseListener&)> report);
    void closeSheet();
    const SheetTexts* sheetTexts() const;

    PurchaseListener* listener_ = nullptr;
    bool initialized_ = false;
    std::vector<StoreProduct> products_;
    std::optional<StoreCatalogue> catalogue_;
    std::unique_ptr<StoreLedger> ledger_;
    std::vector<Pending> pending_;
    std::optional<std::string> buying_; // the product on the sheet
    std::vector<std::string> unconfirmed_;
    std::deque<std::function<void(PurchaseListener&)>> reports_;
    bool answerSheetNextFrame_ = false;
};

} // namespace quarro
