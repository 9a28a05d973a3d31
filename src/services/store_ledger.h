// The store account's record: sales with their delivery state, and the receipts some backend has applied.
#pragma once

#include "services/purchase_service.h"
#include "store/sqlite_file.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarro {

class Log;

// One file per store account, shared by every data folder (and every copy of the game) that buys on it.
// A sale and its pending delivery are written in one transaction; a product that can be owned once has
// at most one sale, which the file itself enforces. Each embedded backend that applies a receipt first
// claims its transaction here, so the receipt is applied on one data folder only.
class StoreLedger {
  public:
    static constexpr const char* kFileName = "quarro-store-ledger.sqlite3";

    // `path` ":memory:" is a record of this run only, which the caller asked for.
    StoreLedger(const std::string& path, Log& log);
    ~StoreLedger();
    StoreLedger(const StoreLedger&) = delete;
    StoreLedger& operator=(const StoreLedger&) = delete;

    // Why sales cannot be kept ("" when they can): the file asked for could not be used.
    const std::string& problem() const { return problem_; }
    const std::string& location() const;
    bool inMemory() const;

    struct Sale {
        std::string transactionId;
        std::string productId;
        ProductType type = ProductType::Consumable;
        std::string receipt;
    };
    enum class Recorded { Yes, OwnedAlready, Clash, Failed };
    // The sale with its delivery pending, in one transaction. `OwnedAlready`: the product can be owned
    // once and the account has it; `Clash`: the transaction id is taken (draw another).
    Recorded recordSale(const Sale& sale, int64_t purchasedAt);
    bool owns(const std::string& productId);
    // Every sale whose delivery is still pending, oldest first.
    std::vector<Sale> pendingDeliveries();
    // The sale is delivered (or refused for good): it is not delivered again. False when not written.
    bool markDelivered(const std::string& transactionId, bool refused);
    // Every product owned once, with its transaction and receipt, oldest first.
    std::vector<Sale> ownedOnce();

    enum class Claim { Mine, Others, Busy, Failed };
    // Claims the receipt of `transactionId` for the backend that draws `token`: `Mine` when this token
    // holds it (now or from before), `Others` when another backend applied it.
    Claim claimReceipt(const std::string& transactionId, const std::string& token);
    // SQLite's message for the last failure.
    std::string errorMessage() const;

  private:
    bool addLaterTables();

    Log& log_;
    std::unique_ptr<SqliteFile> file_;
    std::string problem_;
};

const char* productTypeName(ProductType type);

} // namespace quarro
