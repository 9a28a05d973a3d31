// Purchase receipts: what the store signs for every completed purchase and the backend checks before it
// grants anything.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quarro {

// The store name written into every receipt of the game's own store.
inline constexpr const char* kLocalStoreName = "quarro-local";

// A receipt travels as the JSON object text
//   {"store":"quarro-local","productId":"<id>","transactionId":"<id>","purchasedAt":<epoch s>,
//    "signature":"<lowercase hex>"}
// with signature = HMAC-SHA-256(key, productId + "\n" + transactionId + "\n" + decimal purchasedAt).
struct Receipt {
    std::string store = kLocalStoreName;
    std::string productId;
    std::string transactionId;
    int64_t purchasedAt = 0; // seconds since 1970-01-01 00:00 UTC
    std::string signature;   // 64 lowercase hex digits
};

// The signature of `receipt` under `key` as 64 lowercase hex digits; `receipt.signature` is not read.
// Empty when the receipt cannot be signed (an identifier that is empty or holds a line break).
std::string receiptSignature(const Receipt& receipt, std::string_view key);

// The receipt's JSON text, signed under `key` (whatever `receipt.signature` held is replaced). Empty when
// the receipt cannot be signed.
std::string signReceipt(const Receipt& receipt, std::string_view key);

// Reads a receipt text strictly: one JSON object with exactly the five members, each once and of its
// type, the store "quarro-local", non-empty identifiers without line breaks, a whole non-negative
// "purchasedAt" and a signature of 64 lowercase hex digits. On failure `error` (when given) names the
// member and the reason.
std::optional<Receipt> parseReceipt(std::string_view text, std::string* error);

// True when `receipt` carries the signature `key` gives it; the signatures are compared in constant time.
bool verifyReceipt(const Receipt& receipt, std::string_view key);

// The signing key of the store and the backend is configuration: a file whose first line is the key
// (assets/Store/receipt.key in the shipped game is the development key). Nothing when the file cannot be
// read or its first line is empty; `error` then names the file and the reason.
// A key file holds one line; anything longer than this is not a key file.
inline constexpr uintmax_t kMaxReceiptKeyFileBytes = 4096;
std::optional<std::string> readReceiptKey(const std::filesystem::path& file, std::string* error);

} // namespace quarro
