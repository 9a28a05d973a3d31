// The local store: its catalogue file, the sheet, transaction ids, signed receipts and the account ledger.
#include "services/local_store.h"
#include "engine/whole_file.h"
#include "engine/resources.h"

#include "engine/engine.h"
#include "engine/json.h"
#include "services/local_backend.h"
#include "store/epoch.h"
#include "services/store_ledger.h"

#include <fstream>
#include <iterator>
#include <set>
#include <sqlite3.h>

namespace quarro {

// The switch has no default case, so a compiler that warns about unhandled enumerators points here
// when a reason is added. The return after it answers for a value outside the enumeration.
const char* reasonName(PurchaseFailureReason reason) {
    switch (reason) {
    case PurchaseFailureReason::PurchasingUnavailable:
        return "PurchasingUnavailable";
    case PurchaseFailureReason::ExistingPurchasePending:
        return "ExistingPurchasePending";
    case PurchaseFailureReason::ProductUnavailable:
        return "ProductUnavailable";
    case PurchaseFailureReason::SignatureInvalid:
        return "SignatureInvalid";
    case PurchaseFailureReason::UserCancelled:
        return "UserCancelled";
    case PurchaseFailureReason::PaymentDeclined:
        return "PaymentDeclined";
    case PurchaseFailureReason::DuplicateTransaction:
        return "DuplicateTransaction";
    case PurchaseFailureReason::Unknown:
        return "Unknown";
    }
    return "Unknown";
}

const char* reasonName(InitializationFailureReason reason) {
    switch (reason) {
    case InitializationFailureReason::PurchasingUnavailable:
        return "PurchasingUnavailable";
    case InitializationFailureReason::NoProductsAvailable:
        return "NoProductsAvailable";
    case InitializationFailureReason::AppNotKnown:
        return "AppNotKnown";
    }
    return "PurchasingUnavailable";
}

namespace {

// ---- The catalogue file ----

struct CatalogueError {
    // The path of the offending field, then the reason, as in "catalogue.products[2].id: missing".
    // `readStoreCatalogue` catches it and puts the file name in front.
    std::string text;
};

// Callers check first that `object` is a JSON object. The returned reference points into the
// parsed tree, so it must not outlive the `json::Result` that owns it.
const json::Value& member(const json::Value& object, const std::string& path, const char* key, json::Type type) {
    const json::Value* v = object.find(key);
    if (!v) throw CatalogueError{path + "." + key + ": missing"};
    if (v->type() != type) {
        // Indexed by the numeric value of `json::Type`, so the order of these words has to follow
        // that enumeration.
        static const char* names[] = {"null", "true or false", "a number", "a string", "a list", "an object"};
        throw CatalogueError{path + "." + key + ": expected " + names[static_cast<int>(type)] + ", found " +
                             std::string(json::describe(*v))};
    }
    return *v;
}

// Refuses only a text of length zero; a single space passes.
std::string nonEmptyText(const json::Value& object, const std::string& path, const char* key) {
    const std::string& text = member(object, path, key, json::Type::String).asString();
    if (text.empty()) throw CatalogueError{path + "." + key + ": must not be empty"};
    return text;
}

// {"English": "...", "Turkish": "..."}: at least English.
std::map<std::string, std::string> perLanguage(const json::Value& object, const std::string& path,
                                               const char* key) {
    const json::Value& texts = member(object, path, key, json::Type::Object);
    std::map<std::string, std::string> out;
    for (const auto& m : texts.asObject()) {
        // One bad entry in any language refuses the whole catalogue, even when English is fine.
        if (m.value.type() != json::Type::String || m.value.asString().empty())
            throw CatalogueError{path + "." + key + "." + m.key + ": expected a text that is not empty"};
        out[m.key] = m.value.asString();
    }
    // `inLanguage` falls back to English without checking for it, so no product may get past here
    // without that entry.
    if (!out.count("English")) throw CatalogueError{path + "." + key + ".English: missing"};
    return out;
}

// The match is exact, including upper and lower case. `typeName` gives back the same three words,
// and the ledger's CHECK accepts just these.
ProductType productType(const std::string& name, const std::string& path) {
    if (name == "consumable") return ProductType::Consumable;
    if (name == "nonConsumable") return ProductType::NonConsumable;
    if (name == "subscription") return ProductType::Subscription;
    throw CatalogueError{path + ".type: \"" + name +
                         "\" is none of \"consumable\", \"nonConsumable\", \"subscription\""};
}

// Throws at the first fault, so a caller gets a complete catalogue or none. Members it does not
// ask for are ignored, and an empty product list is accepted.
StoreCatalogue readCatalogue(const json::Value& root) {
    if (root.type() != json::Type::Object)
        throw CatalogueError{"expected an object, found " + std::string(json::describe(root))};
    StoreCatalogue catalogue;
    const json::Value& sheet = member(root, "catalogue", "sheet", json::Type::Object);
    for (const auto& m : sheet.asObject()) {
        const std::string path = "catalogue.sheet." + m.key;
        if (m.value.type() != json::Type::Object) throw CatalogueError{path + ": expected an object"};
        // The three texts fill `SheetTexts` by position: heading, confirm, cancel. They are all
        // strings, so a swapped pair would still compile and put the wrong words on the buttons.
        catalogue.sheet[m.key] = {nonEmptyText(m.value, path, "heading"), nonEmptyText(m.value, path, "confirm"),
                                  nonEmptyText(m.value, path, "cancel")};
    }
    // `sheetTexts` relies on this entry when the configured language has none.
    if (!catalogue.sheet.count("English")) throw CatalogueError{"catalogue.sheet.English: missing"};
    const json::Value& products = member(root, "catalogue", "products", json::Type::Array);
    std::set<std::string> ids;
    for (size_t i = 0; i < products.asArray().size(); ++i) {
        const json::Value& p = products.asArray()[i];
        const std::string path = "catalogue.products[" + std::to_string(i) + "]";
        if (p.type() != json::Type::Object) throw CatalogueError{path + ": expected an object"};
        CatalogueProduct product;
        product.id = nonEmptyText(p, path, "id");
        // `insert` reports false for an id already in the set. If products 0 and 2 share an id,
        // the error names catalogue.products[2].id, the later one.
        if (!ids.insert(product.id).second)
            throw CatalogueError{path + ".id: \"" + product.id + "\" is listed twice"};
        product.type = productType(nonEmptyText(p, path, "type"), path);
        product.title = perLanguage(p, path, "title");
        product.description = perLanguage(p, path, "description");
        product.price = perLanguage(p, path, "price");
        catalogue.products.push_back(std::move(product));
    }
    return catalogue;
}

// The reference points into `texts`. Without an English entry `at` would throw, which
// `perLanguage` rules out for catalogue products.
const std::string& inLanguage(const std::map<std::string, std::string>& texts, const std::string& language) {
    auto it = texts.find(language);
    return it != texts.end() ? it->second : texts.at("English");
}

} // namespace

std::optional<StoreCatalogue> readStoreCatalogue(const std::filesystem::path& file, std::string& error) {
    std::string reason;
    const std::optional<std::string> text = readWholeFile(file, Resources::maxTextBytes, reason);
    if (!text) {
        error = file.string() + ": " + reason;
        return std::nullopt;
    }
    json::Result parsed = json::parse(*text);
    if (!parsed.ok()) {
        error = file.string() + ": " + parsed.error;
        return std::nullopt;
    }
    try {
        return readCatalogue(*parsed.value);
    } catch (const CatalogueError& e) {
        error = file.string() + ": " + e.text;
        return std::nullopt;
    }
}

LocalStore::LocalStore() = default;
LocalStore::~LocalStore() = default;

// Reports wait here until `update`, so the listener is not called from inside `initialize` or a
// purchase call. What a report needs must be captured by value, because it runs after its maker
// has returned.
void LocalStore::later(std::function<void(PurchaseListener&)> report) {
    reports_.push_back(std::move(report));
}

void LocalStore::initialize(std::vector<ProductDefinition> definitions, PurchaseListener& listener) {
    listener_ = &listener;
    std::string error;
    catalogue_ = readStoreCatalogue(config.catalogueFile, error);
    if (!catalogue_) {
        engine().log().write("store: the catalogue cannot be used: " + error);
        later([](PurchaseListener& l) { l.OnInitializeFailed(InitializationFailureReason::NoProductsAvailable); });
        return;
    }
    const bool canSell = openLedger();
    products_.clear();
    for (const ProductDefinition& definition : definitions) {
        const CatalogueProduct* found = nullptr;
        for (const CatalogueProduct& p : catalogue_->products)
            if (p.id == definition.id) found = &p;
        if (!found) {
            engine().log().write("store: product " + definition.id + " is not in " + config.catalogueFile.string());
            continue;
        }
        if (found->type != definition.type)
            engine().log().write("store: product " + definition.id + " is registered as " +
                                 productTypeName(definition.type) + " but sold as " + productTypeName(found->type));
        StoreProduct product;
        product.id = found->id;
        product.type = found->type;
        product.availableToPurchase = found->type == definition.type && !config.receiptKey.empty() && canSell;
        product.localizedPriceString = inLanguage(found->price, config.language);
        product.localizedTitle = inLanguage(found->title, config.language);
        product.localizedDescription = inLanguage(found->description, config.language);
        products_.push_back(std::move(product));
    }
    if (config.receiptKey.empty())
        engine().log().write("store: no receipt key is configured; nothing can be bought");
    initialized_ = true;
    later([](PurchaseListener& l) { l.OnInitialized(); });
    // Sales of an earlier run whose delivery never reached the backend go out again now, and every frame
    // after until they are applied.
    if (canSell)
        for (const StoreLedger::Sale& sale : ledger_->pendingDeliveries()) {
            StoreProduct pending = productOfSale(sale);
            pending.redelivery = true;
            pending_.push_back({std::move(pending), 0});
        }
}

bool LocalStore::openLedger() {
    if (!ledger_) {
        ledger_ = std::make_unique<StoreLedger>(config.ledgerPath, engine().log());
        if (!ledger_->problem().empty())
            engine().log().write("store: the store account's record cannot be kept (" + ledger_->problem() +
                                 "); nothing is sold until it can");
    }
    return ledger_->problem().empty();
}

StoreProduct LocalStore::productOfSale(const StoreLedger::Sale& sale) const {
    StoreProduct p;
    if (const StoreProduct* known = product(sale.productId)) p = *known;
    p.id = sale.productId;
    p.type = sale.type;
    p.transactionId = sale.transactionId;
    p.receipt = sale.receipt;
    return p;
}

void LocalStore::forgetListener(const PurchaseListener& listener) {
    // A listener that has already been replaced changes nothing here, so its late goodbye cannot
    // drop the reports of its successor.
    if (listener_ == &listener) {
        listener_ = nullptr;
        reports_.clear();
    }
}

// Null for an unknown id. The pointer goes into `products_` and holds until the next `initialize`.
const StoreProduct* LocalStore::product(const std::string& id) const {
    for (const StoreProduct& p : products_)
        if (p.id == id) return &p;
    return nullptr;
}

// The report carries a copy of the product, since `products_` may have changed by the time it is
// delivered. For an unknown id only the `id` field is filled in.
void LocalStore::fail(const std::string& id, PurchaseFailureReason reason) {
    StoreProduct failed;
    if (const StoreProduct* known = product(id))
        failed = *known;
    else
        failed.id = id;
    later([failed, reason](PurchaseListener& l) { l.OnPurchaseFailed(failed, reason); });
}

// Null only while no catalogue is loaded; a language without sheet texts gets the English ones.
const SheetTexts* LocalStore::sheetTexts() const {
    if (!catalogue_) return nullptr;
    auto it = catalogue_->sheet.find(config.language);
    return it != catalogue_->sheet.end() ? &it->second : &catalogue_->sheet.at("English");
}

void LocalStore::initiatePurchase(const std::string& id) {
    if (!initialized_) return fail(id, PurchaseFailureReason::PurchasingUnavailable);
    if (!openLedger()) {
        engine().log().write("store: " + id + " is not sold: the store account's record cannot be kept (" +
                             ledger_->problem() + ")");
        return fail(id, PurchaseFailureReason::PurchasingUnavailable);
    }
    if (buying_) return fail(id, PurchaseFailureReason::ExistingPurchasePending);
    const StoreProduct* p = product(id);
    if (!p || !p->availableToPurchase) return fail(id, PurchaseFailureReason::ProductUnavailable);
    if (p->type == ProductType::NonConsumable && ledger_->owns(id)) {
        engine().log().write("store: " + id + " is already owned by this store account; restore it instead");
        return fail(id, PurchaseFailureReason::DuplicateTransaction);
    }
    buying_ = id;
    if (config.sheet != SheetAnswer::Ask) {
        // The sheet answers by itself, in the next frame, as a press would.
        answerSheetNextFrame_ = true;
        return;
    }
    if (const SheetTexts* texts = sheetTexts()) {
        if (sheetHeading) sheetHeading->text = texts->heading;
        if (confirmText) confirmText->text = texts->confirm;
        if (cancelText) cancelText->text = texts->cancel;
    }
    if (sheetProduct) sheetProduct->text = p->localizedTitle;
    if (sheetPrice) sheetPrice->text = p->localizedPriceString;
    if (!sheet) {
        engine().log().write("store: the scene has no confirmation sheet; the purchase is cancelled");
        buying_.reset();
        return fail(id, PurchaseFailureReason::UserCancelled);
    }
    sheet->setShown(true);
}

void LocalStore::closeSheet() {
    if (sheet) sheet->setShown(false);
}

void LocalStore::cancel() {
    // A press with no purchase under way is ignored, so a second press of either button has no
    // effect.
    if (!buying_) return;
    closeSheet();
    // Copied out first, since `fail` takes a reference and the reset destroys the original.
    const std::string id = *buying_;
    buying_.reset();
    fail(id, PurchaseFailureReason::UserCancelled);
}

void LocalStore::confirm() {
    if (!buying_) return;
    closeSheet();
    const std::string id = *buying_;
    buying_.reset();
    const StoreProduct* p = product(id);
    if (!p) return fail(id, PurchaseFailureReason::ProductUnavailable);
    PurchaseFailureReason reason = PurchaseFailureReason::Unknown;
    std::optional<StoreProduct> bought = completePurchase(*p, reason);
    if (!bought) return fail(id, reason);
    deliver(*bought);
}

void LocalStore::deliver(const StoreProduct& p) {
    unconfirmed_.push_back(p.transactionId);
    later([delivered = p](PurchaseListener& l) { l.ProcessPurchase(delivered); });
}

std::optional<StoreProduct> LocalStore::completePurchase(const StoreProduct& p, PurchaseFailureReason& reason) {
    StoreLedger::Sale sale{{}, p.id, p.type, {}};
    Receipt receipt;
    receipt.productId = p.id;
    receipt.purchasedAt = Epoch::Current();
    // A random id that the ledger's primary key has never held; a clash (never seen) draws again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        receipt.transactionId = "LS-" + makeRandomId();
        sale.transactionId = receipt.transactionId;
        sale.receipt = signReceipt(receipt, config.receiptKey);
        if (sale.receipt.empty()) break;
        const StoreLedger::Recorded recorded = ledger_->recordSale(sale, receipt.purchasedAt);
        if (recorded == StoreLedger::Recorded::Yes) {
            StoreProduct bought = productOfSale(sale);
            engine().log().write("store: sold " + p.id + " as transaction " + sale.transactionId);
            pending_.push_back({bought, 0});
            return bought;
        }
        if (recorded == StoreLedger::Recorded::OwnedAlready) {
            engine().log().write("store: " + p.id + " is already owned by this store account; restore it instead");
            reason = PurchaseFailureReason::DuplicateTransaction;
            return std::nullopt;
        }
        if (recorded != StoreLedger::Recorded::Clash) break;
    }
    engine().log().write("store: could not record the purchase of " + p.id + " in " + ledger_->location() + ": " +
                         ledger_->errorMessage() + "; nothing is sold");
    return std::nullopt;
}

LocalStore::Pending* LocalStore::pendingOf(const std::string& transactionId) {
    for (Pending& p : pending_)
        if (p.product.transactionId == transactionId) return &p;
    return nullptr;
}

void LocalStore::confirmPendingPurchase(const StoreProduct& p) {
    settle(p, false);
}

void LocalStore::deliveryFailed(const StoreProduct& p, bool refused) {
    if (refused) return settle(p, true);
    std::erase(unconfirmed_, p.transactionId);
    // Tried again a little later, not in a burst against a backend that is not there.
    if (Pending* pending = pendingOf(p.transactionId)) pending->retryIn = kRedeliverySeconds;
}

void LocalStore::settle(const StoreProduct& p, bool refused) {
    std::erase(unconfirmed_, p.transactionId);
    Pending* pending = pendingOf(p.transactionId);
    if (!pending) return;
    if (refused)
        engine().log().write("store: the delivery of transaction " + p.transactionId + " (" + p.id +
                             ") was refused by the backend; it is not delivered again");
    if (ledger_ && ledger_->markDelivered(p.transactionId, refused)) {
        std::erase_if(pending_, [&](const Pending& q) { return q.product.transactionId == p.transactionId; });
        return;
    }
    // Not written (the file is held): written in a later frame; until then it is not delivered again.
    pending->settled = refused ? Settled::Refused : Settled::Delivered;
}

int LocalStore::restorePurchases() {
    if (!initialized_ || !openLedger()) {
        engine().log().write("store: nothing can be restored before the store is initialised");
        return 0;
    }
    int restored = 0;
    for (const StoreLedger::Sale& sale : ledger_->ownedOnce()) {
        StoreProduct delivered = productOfSale(sale);
        unconfirmed_.push_back(delivered.transactionId);
        later([delivered](PurchaseListener& l) { l.ProcessPurchase(delivered); });
        ++restored;
    }
    engine().log().write("store: restoring " + std::to_string(restored) + " owned product(s) from " +
                         ledger_->location());
    return restored;
}

void LocalStore::redeliver(float dt) {
    if (!listener_) return;
    for (size_t i = 0; i < pending_.size(); ++i) {
        Pending& p = pending_[i];
        if (p.settled != Settled::No) {
            if (ledger_->markDelivered(p.product.transactionId, p.settled == Settled::Refused))
                pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i--));
            continue;
        }
        if (std::find(unconfirmed_.begin(), unconfirmed_.end(), p.product.transactionId) != unconfirmed_.end())
            continue;
        p.retryIn -= dt;
        if (p.retryIn > 0) continue;
        p.product.redelivery = true;
        deliver(p.product);
    }
}

void LocalStore::update(float dt) {
    if (answerSheetNextFrame_) {
        answerSheetNextFrame_ = false;
        if (config.sheet == SheetAnswer::Confirm)
            confirm();
        else
            cancel();
    }
    redeliver(dt);
    std::deque<std::function<void(PurchaseListener&)>> due;
    due.swap(reports_);
    for (auto& report : due)
        if (listener_) report(*listener_);
}

} // namespace quarro
