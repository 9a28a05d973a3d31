// Reading and writing coin package records by field name.
#include "services/product_source.h"

#include "services/json_text.h"

namespace quarro {

// The names are the keys in the JSON, including the spelling "purchaseAvaliable". `toJsonText`
// writes the same eight, so a rename has to be made in both.
void readFields(json::ObjectReader& r, ProductSource& p) {
    r.field("initialized", p.initialized)
        .field("id", p.id)
        .field("priceString", p.priceString)
        .field("name", p.name)
        .field("description", p.description)
        .field("purchaseAvaliable", p.purchaseAvaliable)
        .field("eventName", p.eventName)
        .field("amount", p.amount);
}

// Writes the fields in the order `readFields` lists them.
std::string toJsonText(const ProductSource& p) {
    return JsonObjectWriter()
        .boolean("initialized", p.initialized)
        .text("id", p.id)
        .text("priceString", p.priceString)
        .text("name", p.name)
        .text("description", p.description)
        .boolean("purchaseAvaliable", p.purchaseAvaliable)
        .text("eventName", p.eventName)
        .integer("amount", p.amount)
        .str();
}

} // namespace quarro
