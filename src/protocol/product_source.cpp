// Reading and writing coin package records by field name.
#include "protocol/product_source.h"
#include "engine/whole_file.h"
#include "engine/resources.h"

#include "protocol/backend_client.h"
#include "engine/json_writer.h"

#include <fstream>
#include <iterator>
#include <set>

namespace quarro {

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

std::string readPackageSet(const std::filesystem::path& file, std::vector<ProductSource>& packages) {
    packages.clear();
    const auto fail = [&](const std::string& reason) {
        packages.clear();
        return file.string() + ": " + reason;
    };
    std::string reason;
    const std::optional<std::string> text = readWholeFile(file, Resources::maxTextBytes, reason);
    if (!text) return fail(reason);
    json::Result parsed = json::parse(*text);
    if (!parsed.ok()) return fail(parsed.error);
    if (parsed.value->type() != json::Type::Object)
        return fail(std::string("expected an object of packages, found ") +
                    std::string(json::describe(*parsed.value)));
    std::set<std::string> eventNames{kCoinsAddEvent, kErrorLogEvent, kAddAchievementEvent};
    for (const char* member : kPackageMembers) {
        const json::Value* v = parsed.value->find(member);
        if (!v) return fail(std::string(member) + ": missing");
        ProductSource p;
        if (auto error = json::read(*v, p)) return fail(std::string(member) + "." + *error);
        if (v->type() != json::Type::Object) return fail(std::string(member) + ": expected an object");
        if (p.id.empty()) return fail(std::string(member) + ".id: must not be empty");
        if (p.amount <= 0)
            return fail(std::string(member) + ".amount: must be above 0, not " + std::to_string(p.amount));
        if (p.eventName.empty()) return fail(std::string(member) + ".eventName: must not be empty");
        if (!eventNames.insert(p.eventName).second)
            return fail(std::string(member) + ".eventName: \"" + p.eventName +
                        "\" is already another event's key");
        packages.push_back(std::move(p));
    }
    return "";
}

} // namespace quarro
