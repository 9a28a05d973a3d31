// What the server does with each operation, on a PostgreSQL connection: one transaction per change.
#pragma once

#include "pg_connection.h"
#include "protocol/backend_protocol.h"
#include "server_config.h"
#include "protocol/product_source.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarro::server {

// An HTTP status and the JSON body that goes with it.
struct Reply {
    int status = 200;
    std::string body;
};

Reply refusal(int status, const BackendErrors& errors);

// 64 hex digits of SHA-256 over `text`.
std::string sha256Hex(std::string_view text);
// `bytes` bytes from the system's cryptographic random source, as hex.
std::string randomHex(size_t bytes);

class BackendStore {
  public:
    // `receiptKey` is the store's signing key, which every purchase receipt must carry.
    BackendStore(const ServerConfig& config, std::vector<ProductSource> packages, std::string receiptKey);

    // Makes the device's account on first use (its starting coins as the first ledger row) and a new
    // session; the answer carries the token, which is kept only as its hash.
    Reply authenticate(PgConnection& db, const std::string& deviceId);
    // The account of an unexpired session, found by the token's hash, or nothing.
    std::optional<int64_t> sessionAccount(PgConnection& db, const std::string& tokenHash);
    Reply account(PgConnection& db, int64_t accountId);
    Reply logEvent(PgConnection& db, int64_t accountId, const protocol::EventRequest& request);
    // The amount of a spend that may be made as asked, or nothing (logEvent() then answers the refusal).
    std::optional<int64_t> spendAmount(const protocol::EventRequest& request) const;
    // A spend in one statement, the session's check included: 401 when the session with that token hash
    // is not (or no longer) the account's unexpired one, else as logEvent() answers it.
    Reply spend(PgConnection& db, const std::string& tokenHash, int64_t accountId,
                const protocol::EventRequest& request, int64_t amount);
    Reply propertySet(const std::string& shortCode) const;
    // Marks the messages up to `acknowledged` delivered and answers the ones still waiting.
    Reply messages(PgConnection& db, int64_t accountId, int64_t acknowledged);
    // Queues a script message for the player with that user id; "" or the error.
    std::string queueScriptMessage(PgConnection& db, const std::string& userId, const std::string& title,
                                   const std::string& summary);

  private:
    bool movesCoins(const std::string& eventKey) const;
    bool isPackageEvent(const std::string& eventKey) const;
    Reply applyEvent(PgConnection& db, int64_t accountId, const protocol::EventRequest& request);
    // The refusal of a spend that may not be made (its amount or request id), or 200 with `amount` set.
    Reply spendRefusal(const protocol::EventRequest& request, int64_t& amount) const;
    Reply grantPackage(PgConnection& db, int64_t accountId, const protocol::EventRequest& request,
                       const ProductSource& package);
    Reply earnAchievement(PgConnection& db, int64_t accountId, const protocol::EventRequest& request);

    const ServerConfig& config_;
    std::vector<ProductSource> packages_;
    std::string receiptKey_;
};

} // namespace quarro::server
