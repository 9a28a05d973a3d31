// Purchase receipts signed with HMAC-SHA-256 and read with the game's JSON reader.
#include "protocol/receipt.h"
#include "engine/whole_file.h"

#include "engine/json.h"
#include "engine/json_writer.h"
#include "engine/sha256.h"

#include <fstream>
#include <set>

namespace quarro {

namespace {

constexpr size_t kSignatureDigits = 64;

bool usableId(std::string_view id) {
    return !id.empty() && id.find('\n') == std::string_view::npos;
}

bool lowercaseHex(std::string_view text) {
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::optional<Receipt> refuse(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return std::nullopt;
}

} // namespace

std::string receiptSignature(const Receipt& receipt, std::string_view key) {
    if (!usableId(receipt.productId) || !usableId(receipt.transactionId)) return {};
    const std::string message =
        receipt.productId + "\n" + receipt.transactionId + "\n" + std::to_string(receipt.purchasedAt);
    const Sha256Digest digest = hmacSha256(key, message);
    constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (uint8_t byte : digest) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0xfu];
    }
    return hex;
}

std::string signReceipt(const Receipt& receipt, std::string_view key) {
    const std::string signature = receiptSignature(receipt, key);
    if (signature.empty()) return {};
    return JsonObjectWriter()
        .text("store", receipt.store)
        .text("productId", receipt.productId)
        .text("transactionId", receipt.transactionId)
        .integer("purchasedAt", receipt.purchasedAt)
        .text("signature", signature)
        .str();
}

std::optional<Receipt> parseReceipt(std::string_view text, std::string* error) {
    json::Result parsed = json::parse(text);
    if (!parsed.ok()) return refuse(error, "receipt: " + parsed.error);
    const json::Value& root = *parsed.value;
    if (root.type() != json::Type::Object)
        return refuse(error, "receipt: expected an object, found " + std::string(json::describe(root)));

    static const std::set<std::string, std::less<>> members{"store", "productId", "transactionId",
                                                            "purchasedAt", "signature"};
    std::set<std::string, std::less<>> seen;
    for (const auto& m : root.asObject()) {
        if (!members.count(m.key)) return refuse(error, "receipt." + m.key + ": not a member of a receipt");
        if (!seen.insert(m.key).second) return refuse(error, "receipt." + m.key + ": given twice");
    }
    for (const auto& name : members)
        if (!seen.count(name)) return refuse(error, "receipt." + name + ": missing");

    Receipt r;
    const auto text_of = [&](const char* name, std::string& out) -> bool {
        const json::Value& v = *root.find(name);
        if (v.type() != json::Type::String) {
            refuse(error, std::string("receipt.") + name + ": expected a string, found " +
                              std::string(json::describe(v)));
            return false;
        }
        out = v.asString();
        return true;
    };
    if (!text_of("store", r.store) || !text_of("productId", r.productId) ||
        !text_of("transactionId", r.transactionId) || !text_of("signature", r.signature))
        return std::nullopt;
    if (r.store != kLocalStoreName)
        return refuse(error, "receipt.store: \"" + r.store + "\" is not " + jsonQuoted(kLocalStoreName));
    if (!usableId(r.productId)) return refuse(error, "receipt.productId: must be a non-empty line");
    if (!usableId(r.transactionId)) return refuse(error, "receipt.transactionId: must be a non-empty line");

    const json::Value& at = *root.find("purchasedAt");
    if (at.type() != json::Type::Number || !at.asNumber().integral || !at.asNumber().fitsInt64)
        return refuse(error, "receipt.purchasedAt: expected a whole number of seconds, found " +
                                 std::string(json::describe(at)));
    if (at.asNumber().integer < 0) return refuse(error, "receipt.purchasedAt: must not be negative");
    r.purchasedAt = at.asNumber().integer;

    if (r.signature.size() != kSignatureDigits || !lowercaseHex(r.signature))
        return refuse(error, "receipt.signature: expected 64 lowercase hex digits");
    return r;
}

bool verifyReceipt(const Receipt& receipt, std::string_view key) {
    if (receipt.store != kLocalStoreName) return false;
    const std::string expected = receiptSignature(receipt, key);
    return !expected.empty() && equalInConstantTime(expected, receipt.signature);
}

std::optional<std::string> readReceiptKey(const std::filesystem::path& file, std::string* error) {
    std::string reason;
    const std::optional<std::string> text = readWholeFile(file, kMaxReceiptKeyFileBytes, reason);
    if (!text || text->empty()) {
        if (error) *error = file.string() + ": the receipt key " + (text ? "cannot be read (the file is empty)" : reason);
        return std::nullopt;
    }
    std::string line = text->substr(0, text->find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
        if (error) *error = file.string() + ": the receipt key (its first line) is empty";
        return std::nullopt;
    }
    return line;
}

} // namespace quarro
