// The store account's ledger file: its tables, sales with pending deliveries, owned products, receipt claims.
#include "services/store_ledger.h"

#include "engine/log.h"

#include <filesystem>
#include <sqlite3.h>

namespace quarro {

namespace {

// Tables and the index added after the first version of the file; made on opening where missing, so a
// ledger of an earlier run keeps its sales. Those sales count as delivered: their delivery was the
// game's own business then.
constexpr const char* laterTablesSql = R"(
CREATE TABLE IF NOT EXISTS delivery(
    transaction_id TEXT NOT NULL PRIMARY KEY REFERENCES purchase(transaction_id),
    state          TEXT NOT NULL CHECK (state IN ('pending', 'delivered', 'refused'))
);
CREATE TABLE IF NOT EXISTS receipt_claim(
    transaction_id TEXT NOT NULL PRIMARY KEY,
    token          TEXT NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS owned_once ON purchase(product_id) WHERE product_type = 'nonConsumable';
)";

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

bool ledgerTablesMatch(sqlite3* db, SqliteProblem& problem) {
    SqliteStatement shape(
        db, "SELECT group_concat(name, ' ') FROM (SELECT name FROM pragma_table_info('purchase') ORDER BY cid)");
    if (shape.step() != SQLITE_ROW ||
        shape.columnText(0) != "transaction_id product_id product_type purchased_at receipt") {
        problem = {true, "has no purchase table of the expected shape"};
        return false;
    }
    return true;
}

constexpr SqliteStoreKind ledgerKind{
    .logPrefix = "store",
    .contents = "the store account's purchases",
    .freshStart = "started a fresh store ledger",
    .keptInMemory = "the store account's purchases cannot be kept, so nothing is sold in this run",
    .schemaVersion = 1,
    .createSql = createLedgerSql,
    .createdWhat = "the ledger table",
    .tablesMatch = ledgerTablesMatch,
    .preparedAtOpen = {},
};

constexpr const char* insertPurchaseSql =
    "INSERT INTO purchase(transaction_id, product_id, product_type, purchased_at, receipt) VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* insertDeliverySql = "INSERT INTO delivery(transaction_id, state) VALUES (?1, 'pending')";
constexpr const char* selectOwnedSql = "SELECT 1 FROM purchase WHERE product_id = ?1 AND product_type = 'nonConsumable'";
constexpr const char* selectOwnedAllSql =
    "SELECT transaction_id, product_id, product_type, receipt FROM purchase WHERE product_type = 'nonConsumable' "
    "ORDER BY rowid";
constexpr const char* selectPendingSql =
    "SELECT p.transaction_id, p.product_id, p.product_type, p.receipt FROM purchase p "
    "JOIN delivery d ON d.transaction_id = p.transaction_id WHERE d.state = 'pending' ORDER BY p.rowid";
constexpr const char* updateDeliverySql = "UPDATE delivery SET state = ?2 WHERE transaction_id = ?1";
constexpr const char* insertClaimSql =
    "INSERT INTO receipt_claim(transaction_id, token) VALUES (?1, ?2) ON CONFLICT(transaction_id) DO NOTHING";
constexpr const char* selectClaimSql = "SELECT token FROM receipt_claim WHERE transaction_id = ?1";

ProductType typeFromName(const std::string& name) {
    if (name == "nonConsumable") return ProductType::NonConsumable;
    if (name == "subscription") return ProductType::Subscription;
    return ProductType::Consumable;
}

bool isBusy(int rc) {
    rc &= 0xff;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

} // namespace

const char* productTypeName(ProductType type) {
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

StoreLedger::StoreLedger(const std::string& path, Log& log) : log_(log) {
    const bool wantsFile = path != SqliteFile::memoryPath;
    if (wantsFile && std::filesystem::path(path).has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    }
    file_ = std::make_unique<SqliteFile>(path, ledgerKind, log);
    if (!file_->db())
        problem_ = "no database can be opened, not even in memory";
    else if (wantsFile && !file_->persistent())
        problem_ = path + " cannot be used (the log says why)";
    else if (!addLaterTables())
        problem_ = file_->location() + ": " + errorMessage();
}

StoreLedger::~StoreLedger() = default;

const std::string& StoreLedger::location() const {
    return file_->location();
}

bool StoreLedger::inMemory() const {
    return !file_->persistent();
}

std::string StoreLedger::errorMessage() const {
    return file_->errorMessage("the ledger is not open");
}

bool StoreLedger::addLaterTables() {
    // Another copy of the game may be adding them this moment.
    const std::string error = file_->execWaitingAsOpening(laterTablesSql);
    if (!error.empty())
        log_.write("store: could not add the delivery and claim tables to " + location() + ": " + error);
    return error.empty();
}

StoreLedger::Recorded StoreLedger::recordSale(const Sale& sale, int64_t purchasedAt) {
    if (!problem_.empty()) return Recorded::Failed;
    sqlite3* db = file_->db();
    // A sale is the player's press, not a frame's work: it may wait a little for another game's sale.
    sqlite3_busy_timeout(db, closingBusyWaitMs);
    Recorded result = Recorded::Failed;
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        SqliteStatement insert(file_->statement(insertPurchaseSql));
        const int rc = insert.text(1, sale.transactionId)
                           .text(2, sale.productId)
                           .text(3, productTypeName(sale.type))
                           .integer(4, purchasedAt)
                           .text(5, sale.receipt)
                           .step();
        const int extended = sqlite3_extended_errcode(db);
        if (rc == SQLITE_DONE) {
            SqliteStatement pending(file_->statement(insertDeliverySql));
            if (pending.text(1, sale.transactionId).step() == SQLITE_DONE &&
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
                result = Recorded::Yes;
        } else if (extended == SQLITE_CONSTRAINT_PRIMARYKEY) {
            result = Recorded::Clash;
        } else if (extended == SQLITE_CONSTRAINT_UNIQUE) {
            result = Recorded::OwnedAlready;
        }
        if (result != Recorded::Yes) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_busy_timeout(db, frameBusyWaitMs);
    return result;
}

bool StoreLedger::owns(const std::string& productId) {
    SqliteStatement select(file_->statement(selectOwnedSql));
    return select.text(1, productId).step() == SQLITE_ROW;
}

namespace {

std::vector<StoreLedger::Sale> salesOf(SqliteStatement& select) {
    std::vector<StoreLedger::Sale> sales;
    while (select.step() == SQLITE_ROW)
        sales.push_back({select.columnText(0), select.columnText(1), typeFromName(select.columnText(2)),
                         select.columnText(3)});
    return sales;
}

} // namespace

std::vector<StoreLedger::Sale> StoreLedger::pendingDeliveries() {
    if (!problem_.empty()) return {};
    SqliteStatement select(file_->statement(selectPendingSql));
    return salesOf(select);
}

std::vector<StoreLedger::Sale> StoreLedger::ownedOnce() {
    SqliteStatement select(file_->statement(selectOwnedAllSql));
    return salesOf(select);
}

bool StoreLedger::markDelivered(const std::string& transactionId, bool refused) {
    SqliteStatement update(file_->statement(updateDeliverySql));
    return update.text(1, transactionId).text(2, refused ? "refused" : "delivered").step() == SQLITE_DONE;
}

StoreLedger::Claim StoreLedger::claimReceipt(const std::string& transactionId, const std::string& token) {
    if (!problem_.empty()) return Claim::Failed;
    SqliteStatement insert(file_->statement(insertClaimSql));
    const int rc = insert.text(1, transactionId).text(2, token).step();
    if (rc != SQLITE_DONE) return isBusy(rc) ? Claim::Busy : Claim::Failed;
    SqliteStatement select(file_->statement(selectClaimSql));
    const int read = select.text(1, transactionId).step();
    if (read != SQLITE_ROW) return isBusy(read) ? Claim::Busy : Claim::Failed;
    return select.columnText(0) == token ? Claim::Mine : Claim::Others;
}

} // namespace quarro
