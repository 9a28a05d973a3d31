// Helpers for the backend tests: a scratch data folder, the shipped package file, a raw look at the file.
#pragma once

#include "engine/resources.h"
#include "services/local_backend.h"
#include "protocol/receipt.h"

#include "../support/scratch.h"

#include <filesystem>
#include <string>

namespace quarro::testing {

inline std::filesystem::path shippedPackages() {
    return LocalBackend::packagesFileIn(Resources::defaultRoot());
}

inline std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(QUARRO_FIXTURES_DIR) / "services" / name;
}

// The key the test store and the test backend sign and check receipts with.
inline constexpr const char* kTestReceiptKey = "test-receipt-key";

// A receipt of the local store for `productId`, signed with the test key.
inline std::string signedReceipt(const std::string& productId, const std::string& transactionId,
                                 const char* key = kTestReceiptKey) {
    Receipt r;
    r.productId = productId;
    r.transactionId = transactionId;
    r.purchasedAt = 1700000000;
    return signReceipt(r, key);
}

// A scratch data folder for the backend's file.
class BackendFolder : public ScratchFolder {
  public:
    std::string backendFile() const { return LocalBackend::fileIn(path()).string(); }
    LocalBackendConfig config(std::filesystem::path packages = shippedPackages()) const {
        return {backendFile(), std::move(packages), 3, kTestReceiptKey};
    }
};

} // namespace quarro::testing
