// Files read whole are read only up to their size limit: the receipt key, the catalogue, the package set
// and the services file each refuse a file beyond it, naming the file and the reason.
#include "../support/scratch.h"

#include "engine/resources.h"
#include "engine/whole_file.h"
#include "services/local_store.h"
#include "protocol/product_source.h"
#include "protocol/receipt.h"
#include "services/services_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quarro {
namespace {

TEST(FileLimits, FilesBeyondTheirLimitAreRefusedWithoutBeingReadWhole) {
    testing::ScratchFolder scratch;
    const std::string bigKey = scratch.file("big.key");
    testing::writeFile(bigKey, std::string(kMaxReceiptKeyFileBytes + 1, 'k'));
    const std::string bigJson = scratch.file("big.json");
    testing::writeFile(bigJson, "{\"x\": \"" + std::string(Resources::maxTextBytes, 'x') + "\"}");
    const std::string goodKey = scratch.file("good.key");
    testing::writeFile(goodKey, "the-key\r\nsecond line\n");

    using Reader = std::function<std::string(const std::string&)>; // the error, "" when read
    const Reader key = [](const std::string& file) {
        std::string error;
        return readReceiptKey(file, &error) ? std::string() : error;
    };
    const Reader catalogue = [](const std::string& file) {
        std::string error;
        return readStoreCatalogue(file, error) ? std::string() : error;
    };
    const Reader packages = [](const std::string& file) {
        std::vector<ProductSource> read;
        return readPackageSet(file, read);
    };
    const Reader services = [](const std::string& file) {
        std::string error;
        return readServicesConfig(file, error) ? std::string() : error;
    };
    struct Case {
        const char* what;
        const Reader& read;
        std::string file;
        std::string why;
    } cases[] = {
        {"a key file of one long line", key, bigKey, "too large (more than 4096 bytes)"},
        {"a key file that never ends", key, "/dev/zero", "too large (more than 4096 bytes)"},
        {"a key file that is a folder", key, scratch.path().string(), "cannot be read"},
        {"a catalogue beyond the text limit", catalogue, bigJson, "too large"},
        {"a package set beyond the text limit", packages, bigJson, "too large"},
        {"a services file beyond the text limit", services, bigJson, "too large"},
        {"a services file that never ends", services, "/dev/zero", "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = c.read(c.file);
        EXPECT_EQ(error.rfind(c.file + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(readReceiptKey(goodKey, &error), std::optional<std::string>("the-key")) << error;
}

TEST(FileLimits, AWholeFileIsReadUpToItsLimitExactly) {
    testing::ScratchFolder scratch;
    const std::string file = scratch.file("f");
    testing::writeFile(file, std::string(200000, 'a'));
    std::string reason;
    EXPECT_EQ(readWholeFile(file, 200000, reason).value_or("").size(), 200000u) << reason;
    EXPECT_FALSE(readWholeFile(file, 199999, reason));
    EXPECT_EQ(reason, "too large (more than 199999 bytes)");
    EXPECT_FALSE(readWholeFile(scratch.file("absent"), 10, reason));
    EXPECT_EQ(reason.rfind("cannot be read", 0), 0u) << reason;
}

} // namespace
} // namespace quarro
