// Tests of purchase receipts: the signature's value, strict reading, and what verification refuses.
#include "protocol/receipt.h"

#include "../support/scratch.h"

#include <gtest/gtest.h>

namespace quarro {
namespace {

constexpr std::string_view kKey = "test-key";

Receipt sample() {
    Receipt r;
    r.productId = "net.halvedge.quarrovessa.iap.coins5";
    r.transactionId = "t-0001";
    r.purchasedAt = 1700000000;
    return r;
}

TEST(Receipt, SignatureIsTheHmacSha256OfTheThreeLines) {
    // Reference value: printf 'p\nt\n42' | openssl dgst -sha256 -hmac key
    Receipt r;
    r.productId = "p";
    r.transactionId = "t";
    r.purchasedAt = 42;
    EXPECT_EQ(receiptSignature(r, "key"), "31ca54b9d79aefcb1ed4cac767b27d21006286307c31b5289f43dfb1ccb08e23");
}

TEST(Receipt, SignedTextReadsBackAndVerifies) {
    const std::string text = signReceipt(sample(), kKey);
    EXPECT_EQ(text.rfind("{\"store\":\"quarro-local\",\"productId\":\"net.halvedge.quarrovessa.iap.coins5\","
                         "\"transactionId\":\"t-0001\",\"purchasedAt\":1700000000,\"signature\":\"",
                         0),
              0u)
        << text;
    std::string error;
    const auto read = parseReceipt(text, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->productId, sample().productId);
    EXPECT_EQ(read->transactionId, "t-0001");
    EXPECT_EQ(read->purchasedAt, 1700000000);
    EXPECT_TRUE(verifyReceipt(*read, kKey));
    EXPECT_FALSE(verifyReceipt(*read, "another-key"));
}

TEST(Receipt, AnyChangedFieldBreaksTheSignature) {
    const auto signedReceipt = parseReceipt(signReceipt(sample(), kKey), nullptr);
    ASSERT_TRUE(signedReceipt);
    const struct {
        const char* what;
        void (*change)(Receipt&);
    } cases[] = {
        {"product", [](Receipt& r) { r.productId = "net.halvedge.quarrovessa.iap.coins100"; }},
        {"transaction", [](Receipt& r) { r.transactionId = "t-0002"; }},
        {"time", [](Receipt& r) { r.purchasedAt += 1; }},
        {"signature digit", [](Receipt& r) { r.signature[0] = r.signature[0] == '0' ? '1' : '0'; }},
        {"short signature", [](Receipt& r) { r.signature.pop_back(); }},
        {"store", [](Receipt& r) { r.store = "elsewhere"; }},
    };
    for (const auto& c : cases) {
        Receipt r = *signedReceipt;
        c.change(r);
        EXPECT_FALSE(verifyReceipt(r, kKey)) << c.what;
    }
}

TEST(Receipt, StrictReadingNamesTheMember) {
    const std::string sig(64, 'a');
    const auto body = [&](const std::string& members) { return "{" + members + "}"; };
    const std::string good = R"("store":"quarro-local","productId":"p","transactionId":"t","purchasedAt":5)";
    const struct {
        std::string text;
        const char* errorPart;
    } cases[] = {
        {"[]", "expected an object"},
        {"{", "receipt: line"},
        {body(R"("store":"quarro-local","productId":"p","transactionId":"t","signature":")" + sig + "\""),
         "receipt.purchasedAt: missing"},
        {body(good + R"(,"signature":")" + sig + R"(","amount":100)"), "receipt.amount: not a member"},
        {body(good + R"(,"signature":")" + sig + R"(","signature":")" + sig + "\""), "receipt.signature: given twice"},
        {body(R"("store":"quarro-local","productId":7,"transactionId":"t","purchasedAt":5,"signature":")" + sig +
              "\""),
         "receipt.productId: expected a string"},
        {body(R"("store":"quarro-local","productId":"p","transactionId":"t","purchasedAt":5.5,"signature":")" +
              sig + "\""),
         "receipt.purchasedAt: expected a whole number"},
        {body(R"("store":"quarro-local","productId":"p","transactionId":"t","purchasedAt":"5","signature":")" +
              sig + "\""),
         "receipt.purchasedAt: expected a whole number"},
        {body(R"("store":"quarro-local","productId":"p","transactionId":"t","purchasedAt":-1,"signature":")" +
              sig + "\""),
         "receipt.purchasedAt: must not be negative"},
        {body(R"("store":"other","productId":"p","transactionId":"t","purchasedAt":5,"signature":")" + sig + "\""),
         "receipt.store"},
        {body(R"("store":"quarro-local","productId":"","transactionId":"t","purchasedAt":5,"signature":")" + sig +
              "\""),
         "receipt.productId: must be a non-empty line"},
        {body(R"("store":"quarro-local","productId":"p","transactionId":"a\nb","purchasedAt":5,"signature":")" +
              sig + "\""),
         "receipt.transactionId: must be a non-empty line"},
        {body(good + R"(,"signature":")" + std::string(64, 'A') + "\""), "receipt.signature: expected 64"},
        {body(good + R"(,"signature":"abc")"), "receipt.signature: expected 64"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseReceipt(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.text << " gave " << error;
    }
    EXPECT_TRUE(parseReceipt(body(good + R"(,"signature":")" + sig + "\""), nullptr));
}

TEST(Receipt, IdentifiersWithLineBreaksAreNotSigned) {
    // "a\nb" + "c" would sign the same lines as "a" + "b\nc".
    Receipt r = sample();
    r.productId = "a\nb";
    EXPECT_EQ(signReceipt(r, kKey), "");
    EXPECT_FALSE(verifyReceipt(r, kKey));
}

TEST(Receipt, KeyIsTheFirstLineOfItsFile) {
    testing::ScratchFolder folder;
    const struct {
        const char* contents; // nullptr: no file
        std::optional<std::string> key;
        const char* errorPart;
    } cases[] = {
        {"secret\nsecond line\n", "secret", ""},
        {"secret\r\n", "secret", ""},
        {"\nsecret\n", std::nullopt, "is empty"},
        {"", std::nullopt, "cannot be read"},
        {nullptr, std::nullopt, "cannot be read"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string file = folder.file("key" + std::to_string(n++));
        if (c.contents) testing::writeFile(file, c.contents);
        std::string error;
        EXPECT_EQ(readReceiptKey(file, &error), c.key) << file;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        if (!c.key) {
            EXPECT_NE(error.find(file), std::string::npos) << error;
        }
    }
}

} // namespace
} // namespace quarro
