// One coin package as the backend describes it, read from and written to JSON text.
#pragma once

#include "engine/json.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quarro {

struct ProductSource {
    bool initialized = false;
    std::string id;
    std::string priceString;
    std::string name;
    std::string description;
    bool purchaseAvaliable = false;
    std::string eventName; // the event key logged when the package is bought
    int32_t amount = 0;    // coins
};

void readFields(json::ObjectReader& r, ProductSource& p);
std::string toJsonText(const ProductSource& p);

// Reads the package set (members "p1" ... "p4") from `file` into `packages`, checking that each has an
// id, a positive amount and an event key of its own. Returns "" or "FILE: member.field: reason"; on
// failure `packages` is empty.
std::string readPackageSet(const std::filesystem::path& file, std::vector<ProductSource>& packages);

} // namespace quarro
