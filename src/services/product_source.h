// One coin package as the backend describes it, read from and written to JSON text.
#pragma once

#include "engine/json.h"

#include <cstdint>
#include <string>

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

} // namespace quarro
