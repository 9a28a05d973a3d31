// The product record each purchase button carries: its configuration and what the store says of it.
#pragma once

#include "engine/object.h"
#include "services/purchase_service.h"

#include <cstdint>
#include <string>

namespace quarro {

// A component on the purchase button. `id`, `eventName`, `amount` and `productType` are the button's
// configuration; the rest is filled from the store at run time.
class ProductDO : public Component {
  public:
    bool initialized = false;
    std::string id;
    std::string priceString;
    std::string name;
    std::string description;
    bool purchaseAvaliable = false;
    std::string eventName;
    int32_t amount = 0;
    ProductType productType = ProductType::Consumable;
};

} // namespace quarro
