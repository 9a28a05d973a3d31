// The local store: its catalogue file, the sheet, transaction ids, signed receipts and the account ledger.
#include "services/local_store.h"

#include "engine/engine.h"
#include "engine/json.h"
#include "services/local_backend.h"
#include "store/epoch.h"
#include "store/sqlite_file.h"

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

// ---- The ledger file ----

// Run inside the transaction that makes the file.
constexpr const char* createLedgerSql = R"(
CREATE TABLE purchase(
    transaction_id TEXT NOT NULL PRIMARY KEY,
    product_id     TEXT NOT NULL,
    product_type   TEXT NOT NULL CHECK (product_type IN ('consumable', 'nonConsumable', 'subscription')),
    purchased_at   INTEGER NOT NULL,
    receipt        TEXT NOT NULL
);
PRAGMA user_version = 1;
)";

// Joins the column names in table order into one text and compares it whole, so a missing, extra,
// renamed or moved column is refused. Column types and constraints are not compared. A change to
// the columns in `createLedgerSql` has to be repeated in this text.
bool ledgerTablesMatch(sqlite3* db, SqliteProblem& problem) {
    SqliteStatement shape(
        db, "SELECT group_concat(name, ' ') FROM (SELECT name FROM pragma_table_info('purchase') ORDER BY cid)");
    if (shape.step() != SQLITE_ROW || shape.columnText(0) != "transaction_id product_id product_type purchased_at receipt") {
        problem = {true, "has no purchase table of the expected shape"};
        return false;
    }
    return true;
}

// `schemaVersion` and the `user_version` set in `createLedgerSql` state the same number and have
// to change together.
constexpr SqliteStoreKind ledgerKind{
    .logPrefix = "store",
    .contents = "the store account's purchases",
    .freshStart = "started a fresh store ledger",
    .keptInMemory = "the store account's purchases are kept in memory for this run and will not be saved",
    .schemaVersion = 1,
    .createSql = createLedgerSql,
    .createdWhat = "the ledger table",
    .tablesMatch = ledgerTablesMatch,
    .preparedAtOpen = {},
};

// These words are stored in the ledger's `product_type` column. A word outside the CHECK list
// there would make the insert fail with a constraint error.
const char* typeName(ProductType type) {
    switch (type) {
    case ProductType::Consumable:
        return "consumable";
    case ProductType::NonConsumable:
        return "nonConsumable";
    case ProductType::Subscription:
        return "subscription";
    }
    return "consumable";
}

constexpr const char* insertPurchaseSql =
    "INSERT INTO purchase(transaction_id, product_id, product_type, purchased_at, receipt) VALUES (?1, ?2, ?3, ?4, ?5)";
// Only non-consumable products count as owned, so consumables and subscriptions can be bought
// again.
constexpr const char* selectOwnedSql = "SELECT 1 FROM purchase WHERE product_id = ?1 AND product_type = 'nonConsumable'";
// No statement here deletes rows, so rowid order is the order in which the purchases were
// recorded, and restoring follows it.
constexpr const char* selectOwnedAllSql =
    "SELECT product_id, transaction_id, receipt FROM purchase WHERE product_type = 'nonConsumable' ORDER BY rowid";

} // namespace

// `error` is written only on failure; on success the caller's text stays as it was.
// `CatalogueError` is turned into an empty result here and does not reach callers.
std::optional<StoreCatalogue> readStoreCatalogue(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    // The braces matter: with parentheses this line could be parsed as the declaration of a
    // function.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    json::Result parsed = json::parse(text);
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

// Matches the game's definitions against the catalogue, keeping the order of `definitions`, and
// queues one report on the outcome. The listener is kept as a pointer, so it has to stay alive
// until `forgetListener` is called for it.
void LocalStore::initialize(std::vector<ProductDefinition> definitions, PurchaseListener& listener) {
    listener_ = &listener;
    std::string error;
    catalogue_ = readStoreCatalogue(config.catalogueFile, error);
    if (!catalogue_) {
        engine().log().write("store: the catalogue cannot be used: " + error);
        later([](PurchaseListener& l) { l.OnInitializeFailed(InitializationFailureReason::NoProductsAvailable); });
        return;
    }
    // A repeated call starts the list anew instead of doubling it. Pointers handed out earlier by
    // `product` are no longer valid after this.
    products_.clear();
    for (const ProductDefinition& definition : definitions) {
        const CatalogueProduct* found = nullptr;
        for (const CatalogueProduct& p : catalogue_->products)
            if (p.id == definition.id) found = &p;
        // An unlisted product is skipped and the others are still offered. Buying it later ends in
        // `ProductUnavailable`.
        if (!found) {
            engine().log().write("store: product " + definition.id + " is not in " + config.catalogueFile.string());
            continue;
        }
        if (found->type != definition.type)
            engine().log().write("store: product " + definition.id + " is registered as " +
                                 typeName(definition.type) + " but sold as " + typeName(found->type));
        StoreProduct product;
        product.id = found->id;
        product.type = found->type;
        // A product registered as consumable but sold as nonConsumable keeps its title and price
        // for display, yet cannot be bought. The same holds for every product when the receipt key
        // is empty.
        product.availableToPurchase = found->type == definition.type && !config.receiptKey.empty();
        product.localizedPriceString = inLanguage(found->price, config.language);
        product.localizedTitle = inLanguage(found->title, config.language);
        product.localizedDescription = inLanguage(found->description, config.language);
        products_.push_back(std::move(product));
    }
    // Initialisation still succeeds: products can be shown, and owned ones restored, because
    // restoring reads stored receipts and signs nothing.
    if (config.receiptKey.empty())
        engine().log().write("store: no receipt key is configured; nothing can be bought");
    initialized_ = true;
    later([](PurchaseListener& l) { l.OnInitialized(); });
}

// Opens the ledger on first need and answers whether it can be used.
bool LocalStore::openLedger() {
    // The object is kept even when it has no database, so a failed opening is not tried again by
    // this store.
    if (ledger_) return ledger_->db() != nullptr;
    std::error_code ec;
    const std::filesystem::path path(config.ledgerPath);
    // An in-memory ledger and a bare file name have no folder to create. The `error_code` form
    // reports failure without throwing, and the opening below decides whether the path is usable.
    if (config.ledgerPath != SqliteFile::memoryPath && path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    ledger_ = std::make_unique<SqliteFile>(config.ledgerPath, ledgerKind, engine().log());
    if (!ledger_->db()) engine().log().write("store: no ledger can be kept; purchasing is unavailable");
    return ledger_->db() != nullptr;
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

bool LocalStore::owns(const std::string& productId) {
    // Without a ledger the answer is "not owned", but no sale follows from it: `completePurchase`
    // needs the same ledger and gives up too.
    if (!openLedger()) return false;
    SqliteStatement select(ledger_->statement(selectOwnedSql));
    return select.text(1, productId).step() == SQLITE_ROW;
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

// Each refusal is queued through `fail` and reaches the listener from `update`, and none of the
// checks changes `buying_`, so a purchase already under way is left alone.
void LocalStore::initiatePurchase(const std::string& id) {
    if (!initialized_) return fail(id, PurchaseFailureReason::PurchasingUnavailable);
    if (buying_) return fail(id, PurchaseFailureReason::ExistingPurchasePending);
    const StoreProduct* p = product(id);
    if (!p || !p->availableToPurchase) return fail(id, PurchaseFailureReason::ProductUnavailable);
    if (p->type == ProductType::NonConsumable && owns(id)) {
        engine().log().write("store: " + id + " is already owned by this store account; restore it instead");
        return fail(id, PurchaseFailureReason::DuplicateTransaction);
    }
    // Set before either kind of answer, because `confirm` and `cancel` do nothing while it is
    // empty. It also blocks a second purchase until one of them clears it.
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
    // With no sheet nobody could answer. `buying_` has to be cleared here, or every later purchase
    // would be refused as `ExistingPurchasePending`.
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
    // Cleared before the outcome is known, so the store can take the next purchase whether this
    // one succeeds or fails.
    buying_.reset();
    // Looked up again because another `initialize` may have rebuilt the product list while the
    // sheet was open.
    const StoreProduct* p = product(id);
    if (!p) return fail(id, PurchaseFailureReason::ProductUnavailable);
    std::optional<StoreProduct> bought = completePurchase(*p);
    if (!bought) return fail(id, PurchaseFailureReason::Unknown);
    // Counted as unconfirmed from the moment its report is queued until `confirmPendingPurchase`
    // names this transaction.
    unconfirmed_.push_back(bought->transactionId);
    later([delivered = *bought](PurchaseListener& l) { l.ProcessPurchase(delivered); });
}

// The ledger row is written before the game hears of the sale, so a purchase that is delivered has
// been recorded. An empty result means nothing was sold.
std::optional<StoreProduct> LocalStore::completePurchase(const StoreProduct& p) {
    if (!openLedger()) return std::nullopt;
    Receipt receipt;
    receipt.productId = p.id;
    receipt.purchasedAt = Epoch::Current();
    // A random id that the ledger's primary key has never held; a clash (never seen) draws again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        receipt.transactionId = "LS-" + makeRandomId();
        // The transaction id is part of the receipt, so each attempt needs a new signature.
        const std::string text = signReceipt(receipt, config.receiptKey);
        // An empty text means there is no receipt to store; the loop ends without trying another
        // id.
        if (text.empty()) break;
        SqliteStatement insert(ledger_->statement(insertPurchaseSql));
        const int rc = insert.text(1, receipt.transactionId)
                           .text(2, p.id)
                           .text(3, typeName(p.type))
                           .integer(4, receipt.purchasedAt)
                           .text(5, text)
                           .step();
        if (rc == SQLITE_DONE) {
            StoreProduct bought = p;
            bought.transactionId = receipt.transactionId;
            bought.receipt = text;
            engine().log().write("store: sold " + p.id + " as transaction " + receipt.transactionId);
            return bought;
        }
        // Only a constraint error is worth another id; other errors do not depend on it. Four
        // clashes in a row leave the loop and end in the same log line and empty result.
        if (rc != SQLITE_CONSTRAINT) break;
    }
    engine().log().write("store: could not record the purchase of " + p.id + " in " + ledger_->location() + ": " +
                         ledger_->errorMessage("the ledger is not open"));
    return std::nullopt;
}

void LocalStore::confirmPendingPurchase(const StoreProduct& p) {
    // Removes every entry with this id. A purchase restored twice is listed twice, and one
    // confirmation clears both. An id not in the list changes nothing.
    std::erase(unconfirmed_, p.transactionId);
}

// Returns how many deliveries were queued, not how many the game has handled. The ledger is only
// read, so it can be called repeatedly and queues the same purchases each time.
int LocalStore::restorePurchases() {
    if (!initialized_ || !openLedger()) {
        engine().log().write("store: nothing can be restored before the store is initialised");
        return 0;
    }
    int restored = 0;
    SqliteStatement select(ledger_->statement(selectOwnedAllSql));
    while (select.step() == SQLITE_ROW) {
        StoreProduct delivered;
        // A product that is no longer offered is still delivered, with its id, type, transaction
        // and receipt but without title or price.
        if (const StoreProduct* known = product(select.columnText(0))) delivered = *known;
        delivered.id = select.columnText(0);
        delivered.type = ProductType::NonConsumable;
        // The id and receipt are those of the original sale; restoring creates no new transaction.
        delivered.transactionId = select.columnText(1);
        delivered.receipt = select.columnText(2);
        unconfirmed_.push_back(delivered.transactionId);
        later([delivered](PurchaseListener& l) { l.ProcessPurchase(delivered); });
        ++restored;
    }
    engine().log().write("store: restoring " + std::to_string(restored) + " owned product(s) from " +
                         ledger_->location());
    return restored;
}

void LocalStore::update(float) {
    // Answered before the queue is taken, so the outcome arrives in the same call: a purchase
    // started in one frame is confirmed, recorded and reported by the next `update`.
    if (answerSheetNextFrame_) {
        answerSheetNextFrame_ = false;
        if (config.sheet == SheetAnswer::Confirm)
            confirm();
        else
            cancel();
    }
    std::deque<std::function<void(PurchaseListener&)>> due;
    // Takes the whole queue first. A listener may start a purchase from inside a report, and what
    // that queues waits for the next `update` instead of disturbing the loop below.
    due.swap(reports_);
    for (auto& report : due)
        if (listener_) report(*listener_);
}

} // namespace quarro
