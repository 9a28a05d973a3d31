// The embedded backend: device accounts, the "hintcoin" balance, events, the package set and the
// client's outbox of durable requests, all in one SQLite file in the data folder.
#pragma once

#include "store/sqlite_file.h"
#include "protocol/backend_client.h"
#include "protocol/product_source.h"
#include "services/store_ledger.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarro {

class Log;

struct LocalBackendConfig {
    std::string databasePath = ":memory:";
    // The package set's file (assets/Backend/packages.json in the shipped game).
    std::filesystem::path packagesFile;
    // The "hintcoin" balance of an account made by device authentication.
    int32_t startingCoins = 3;
    // The key the store signs purchase receipts with (assets/Store/receipt.key in the shipped game); while
    // it is empty no coin package is granted.
    std::string receiptKey;
};

// The error member and value of an answer that the backend file could not give because another process
// held it; the request was not applied and is tried again.
inline constexpr const char* kBackendFileError = "backend";
inline constexpr const char* kBusyFile = "BUSY";
bool isBusyAnswer(const BackendErrors& errors);

// What the server side does with one request, answered at once. The client decides when the game
// sees the answer.
class LocalBackend {
  public:
    static constexpr const char* fileName = "quarro-backend.sqlite3";
    static constexpr const char* memoryPath = SqliteFile::memoryPath;
    static constexpr int schemaVersion = 1;

    static std::filesystem::path fileIn(const std::filesystem::path& dataFolder) {
        return dataFolder / fileName;
    }
    static std::filesystem::path packagesFileIn(const std::filesystem::path& assetsRoot) {
        return assetsRoot / "Backend" / "packages.json";
    }

    // Opens (or makes) the file. One that is not a usable backend database is moved aside and a fresh
    // one started; when no file can be used the backend lives in memory for this run. Each such step,
    // and a malformed package file, is written to `log`.
    LocalBackend(LocalBackendConfig config, Log& log);
    ~LocalBackend();
    LocalBackend(const LocalBackend&) = delete;
    LocalBackend& operator=(const LocalBackend&) = delete;

    // Made at random the first time and kept in the file.
    const std::string& deviceId() const { return deviceId_; }
    bool persistent() const { return file_.persistent(); }
    const std::string& location() const { return file_.location(); }
    // The store account's ledger, shared by every data folder that buys on it: a receipt is granted on
    // the one whose backend claims it there first. Without one, only this file's own grants are looked at.
    void claimReceiptsIn(std::string storeAccountPath) { storeAccountPath_ = std::move(storeAccountPath); }
    // Why the package set cannot be served ("" when it can).
    const std::string& packagesError() const { return packagesError_; }

    // ---- The server side ----

    // Makes the device's account on first use, with the starting balance.
    BackendAnswer authenticateDevice(std::string_view deviceId);
    AccountDetailsAnswer accountDetails(std::string_view deviceId);
    // `requestId` marks a durable request: its effect is applied once, and sending it again gets the
    // first answer back. `earned` is set when the event earned an achievement.
    BackendAnswer logEvent(std::string_view deviceId, const LogEventRequest& request,
                           std::string_view requestId, std::optional<AchievementEarnedMessage>& earned);
    PropertySetAnswer propertySet(std::string_view shortCode);
    // Keeps one app event ("activateApp", "levelAchieved") with its parameters and the
    // time it happened, for whoever looks at the file later.
    bool recordAppEvent(std::string_view deviceId, std::string_view name, std::string_view parameters,
                        int64_t at);

    // ---- The client's outbox of durable requests ----

    struct OutboxEntry {
        int64_t id = 0;
        std::string requestId;
        LogEventRequest request;
    };
    // Nothing when it could not be stored (then the request is sent once, without a resend, unless
    // `busy()` says the file was only held by another process: then it is kept later).
    std::optional<OutboxEntry> keep(const LogEventRequest& request);
    // The last failure of the file was another process holding it, not damage or a full disk.
    bool busy() const { return busy_; }
    // Oldest first. An entry whose stored attributes cannot be read is dropped with a log line.
    std::vector<OutboxEntry> outbox();
    void forget(int64_t id);

  private:
    void loadDeviceId();
    void loadPackages(const std::filesystem::path& file);

    std::optional<int64_t> balanceOf(std::string_view deviceId, bool& failed);
    BackendAnswer applyEvent(std::string_view deviceId, const LogEventRequest& request,
                             std::optional<AchievementEarnedMessage>& earned, bool claimedElsewhere);
    const ProductSource* packageOf(const std::string& eventKey) const;
    // Claims a coin package's receipt in the store account's record before it is granted: the claim's
    // token is kept in this file first, so a grant cut short here is finished by this file's next try.
    // Errors when neither the claim nor its absence could be learnt; `elsewhere` when another backend
    // applied it.
    BackendErrors claimReceipt(const LogEventRequest& request, bool& elsewhere);
    BackendAnswer changeBalance(std::string_view deviceId, int64_t amount);
    // A coin package event: granted only for a receipt the store signed, for that package, whose
    // transaction has not been granted before; the amount is the package list's.
    BackendAnswer grantPackage(std::string_view deviceId, const ProductSource& package,
                               const LogEventRequest& request, bool claimedElsewhere);
    void addLaterTables();
    bool recordEvent(std::string_view deviceId, const LogEventRequest& request, std::string_view requestId);
    BackendErrors databaseError(std::string_view what);

    LocalBackendConfig config_;
    Log& log_;
    SqliteFile file_;
    std::string deviceId_;
    std::vector<ProductSource> packages_; // in member order p1 ... p4
    std::string packagesError_;
    bool busy_ = false;
    std::string storeAccountPath_;
    std::unique_ptr<StoreLedger> storeAccount_; // opened at the first grant
};

// A new random identifier (128 bits as hex); these are ids, not game randomness.
std::string makeRandomId();

} // namespace quarro
