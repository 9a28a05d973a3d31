// The services' own files: the store's catalogue and the services' configuration, good and malformed.
#include "../support/scratch.h"
#include "engine/resources.h"
#include "services/local_store.h"
#include "services/services_config.h"

#include <gtest/gtest.h>

namespace quarro {
namespace {

TEST(ServiceFiles, TheShippedFilesRead) {
    std::string error;
    const auto catalogue =
        readStoreCatalogue(std::string(QUARRO_ASSETS_DIR) + "/Store/catalogue.json", error);
    // Stops the test here on failure; the lines below dereference the result.
    ASSERT_TRUE(catalogue) << error;
    EXPECT_EQ(catalogue->products.size(), 5u);
    // Checks at both ends of the list show that the products keep the order of the file.
    EXPECT_EQ(catalogue->products.back().type, ProductType::NonConsumable);
    EXPECT_EQ(catalogue->products.front().price.at("Turkish"), "₺9,99");
    const auto config = readServicesConfig(servicesConfigFileIn(QUARRO_ASSETS_DIR), error);
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->adGameId.size(), 7u);
}

// Every interface language has the store's words and prices and its own credits, not English in their place.
TEST(ServiceFiles, EveryShippedLanguageHasItsStoreTextsAndCredits) {
    std::string error;
    const auto catalogue =
        readStoreCatalogue(std::string(QUARRO_ASSETS_DIR) + "/Store/catalogue.json", error);
    ASSERT_TRUE(catalogue) << error;
    const Resources shipped(QUARRO_ASSETS_DIR);
    // The languages come from the shipped folder and not from a list in the test, so adding an
    // interface language makes this test demand its store texts and credits at once.
    const std::vector<std::string> languages = shipped.list("Languages");
    // Guards against a wrong folder: an empty list would let the loop below pass without checking
    // anything.
    ASSERT_GE(languages.size(), 6u);
    const std::optional<std::string> englishCredits = shipped.loadText("Credits/English");
    ASSERT_TRUE(englishCredits.has_value());
    for (const std::string& language : languages) {
        SCOPED_TRACE(language);
        // Checked before at(), which would throw on a missing language and end the test without
        // naming the part that lacks it.
        ASSERT_TRUE(catalogue->sheet.contains(language)) << "the confirmation sheet";
        EXPECT_FALSE(catalogue->sheet.at(language).heading.empty());
        for (const CatalogueProduct& product : catalogue->products) {
            // Pointers avoid copying the three maps. Being equal to the English text counts as
            // untranslated, so a title or price that happens to be the same in both languages
            // fails too.
            for (const auto* texts : {&product.title, &product.description, &product.price}) {
                ASSERT_TRUE(texts->contains(language)) << product.id;
                if (language != "English") {
                    EXPECT_NE(texts->at(language), texts->at("English")) << product.id;
                }
            }
        }
        const std::optional<std::string> credits = shipped.loadText("Credits/" + language);
        ASSERT_TRUE(credits.has_value()) << "Credits/" + language;
        if (language != "English") {
            EXPECT_NE(*credits, *englishCredits);
        }
    }
}

TEST(ServiceFiles, AMalformedCatalogueNamesTheFileAndTheField) {
    // A valid sheet, and below it a valid product, let each case hold one fault of its own.
    // Listing the same product twice must blame the second entry, index 1.
    const std::string sheet = R"("sheet": {"English": {"heading": "S", "confirm": "C", "cancel": "X"}})";
    const std::string product =
        R"({"id": "p", "type": "consumable", "title": {"English": "T"}, "description": {"English": "D"},
            "price": {"English": "$1"}})";
    // Reading stops at the first fault: the product of type "gift" also lacks its texts, yet the
    // type is what gets reported. English is required in the sheet and in the products' texts, so
    // a title given only in Turkish is refused.
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {"[", "line 1"},
        {"[]", "expected an object, found a list"},
        {"{" + sheet + "}", "catalogue.products: missing"},
        {R"({"sheet": {}, "products": []})", "catalogue.sheet.English: missing"},
        {"{" + sheet + R"(, "products": [{"id": "p", "type": "gift"}]})",
         "catalogue.products[0].type: \"gift\""},
        {"{" + sheet + R"(, "products": [{"id": "", "type": "consumable"}]})",
         "catalogue.products[0].id: must not be empty"},
        {"{" + sheet + ", \"products\": [" + product + ", " + product + "]}",
         "catalogue.products[1].id: \"p\" is listed twice"},
        {"{" + sheet +
             R"(, "products": [{"id": "p", "type": "consumable", "title": {"Turkish": "T"}, "description": {"English": "D"}, "price": {"English": "$1"}}]})",
         "catalogue.products[0].title.English: missing"},
        {"{" + sheet +
             R"(, "products": [{"id": "p", "type": "consumable", "title": {"English": "T"}, "description": {"English": "D"}, "price": {"English": 1}}]})",
         "catalogue.products[0].price.English: expected a text"},
    };
    testing::ScratchFolder folder;
    for (const auto& c : cases) {
        // The same file is overwritten for each case; every message must hold its path as well as
        // the path of the field inside it.
        const std::string file = folder.file("catalogue.json");
        testing::writeFile(file, c.text);
        std::string error;
        EXPECT_FALSE(readStoreCatalogue(file, error)) << c.text;
        EXPECT_NE(error.find(file), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " gave " << error;
    }
    std::string error;
    // The folder exists but the file does not, so this is a failure to read and not one of
    // content.
    EXPECT_FALSE(readStoreCatalogue(folder.file("none.json"), error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

TEST(ServiceFiles, AMalformedServicesFileNamesTheField) {
    // Builds a complete file from the three values under test, keeping the application id fixed,
    // so a refusal can be traced to the value that was changed.
    const auto config = [](const char* gameId, const char* appId, const char* link) {
        return std::string("{\"adGameId\": \"") + gameId + "\", \"notificationAppId\": \"" + appId +
               "\", \"applicationId\": \"net.example\", \"storeLink\": \"" + link + "\"}";
    };
    const char* uuid = "5b0c2a4e-8f7d-4c1a-9e36-2d7f4a91c0b3";
    // Six digits are too few, and "12345a7" has the right length but a letter in it, so length and
    // digits are both checked. The last case gives the right digits as a number and is refused for
    // its type, before the members it lacks are mentioned.
    const struct {
        std::string text;
        const char* reason; // nullptr: it reads
    } cases[] = {
        {config("1234567", uuid, "https://store/{0}"), nullptr},
        {config("123456", uuid, "https://store/{0}"), "adGameId: expected seven decimal digits"},
        {config("12345a7", uuid, "https://store/{0}"), "adGameId: expected seven decimal digits"},
        {config("1234567", "not-a-uuid", "https://store/{0}"), "notificationAppId: expected a UUID"},
        {config("1234567", uuid, "https://store/"), "storeLink: must hold {0}"},
        {R"({"adGameId": 1234567})", "adGameId: expected a string"},
    };
    testing::ScratchFolder folder;
    for (const auto& c : cases) {
        const std::string file = folder.file("services.json");
        testing::writeFile(file, c.text);
        std::string error;
        const auto read = readServicesConfig(file, error);
        // Ties success to the absence of an expected reason, so the valid case must read and the
        // others must not.
        EXPECT_EQ(read.has_value(), c.reason == nullptr) << c.text << " gave " << error;
        if (c.reason) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            EXPECT_NE(error.find(file), std::string::npos) << error;
        }
    }
}

} // namespace
} // namespace quarro
