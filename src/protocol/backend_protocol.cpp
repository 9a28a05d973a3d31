// Writing and strictly reading the API's JSON bodies with the game's own JSON reader.
#include "protocol/backend_protocol.h"

#include "engine/json.h"
#include "engine/json_writer.h"

#include <limits>

namespace quarro::protocol {

namespace {

using json::Type;
using json::Value;

// Turns requests, answers and queued messages into JSON text and back, checking each field on the
// way in. Most readers return nothing at the first fault and put the field and reason in `error`,
// which they leave untouched on success; readErrors instead returns its faults as errors. Request
// bodies go through parseObject, which refuses unknown members, while answer readers ignore
// members they don't know. The helpers member, integerOf and readTextMap do the type checks, and
// messageFrom serves both a single stored message and a whole queue.
bool isIdChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '/';
}

std::string found(const Value& v) {
    return std::string(json::describe(v));
}

// Parses `body` and checks that it is an object whose members are all among `allowed`.
std::optional<Value> parseObject(std::string_view body, std::initializer_list<std::string_view> allowed,
                                 std::string& error) {
    json::Result parsed = json::parse(body);
    if (!parsed.ok()) {
        error = "body: " + parsed.error;
        return std::nullopt;
    }
    if (parsed.value->type() != Type::Object) {
        error = "body: expected an object, found " + found(*parsed.value);
        return std::nullopt;
    }
    // One unknown member refuses the whole request, so a new request field has to be added to the
    // reader's allowed list before any writer sends it.
    for (const auto& m : parsed.value->asObject()) {
        bool known = false;
        for (auto name : allowed)
            known = known || m.key == name;
        if (!known) {
            error = m.key + ": not a member of this request";
            return std::nullopt;
        }
    }
    return std::move(parsed.value);
}

// Null means either absent or of the wrong type. A wrong type sets `error` even when the member
// isn't required, so a caller passing required = false has to look at `error` to tell the two
// apart. The returned pointer points into `object` and is valid only as long as that value lives.
const Value* member(const Value& object, std::string_view key, Type type, bool required, std::string& error) {
    const Value* v = object.find(key);
    if (!v) {
        if (required) error = std::string(key) + ": missing";
        return nullptr;
    }
    if (v->type() != type) {
        // Indexed by the numeric value of Type, so the order here has to follow the order of its
        // enumerators.
        static constexpr const char* names[] = {"null", "true or false", "a number", "a string", "a list",
                                                "an object"};
        error = std::string(key) + ": expected " + names[int(type)] + ", found " + found(*v);
        return nullptr;
    }
    return v;
}

// Gives nothing for 2.5, for a number too large for 64 bits and for a value that isn't a number,
// so callers never get a rounded or cut-off amount.
std::optional<int64_t> integerOf(const Value& v) {
    if (v.type() != Type::Number || !v.asNumber().integral || !v.asNumber().fitsInt64) return std::nullopt;
    return v.asNumber().integer;
}

std::string textMap(const std::map<std::string, std::string>& members) {
    return jsonObjectOfTexts(members);
}

std::string integerMap(const std::map<std::string, int64_t>& members) {
    JsonObjectWriter w;
    for (const auto& [k, v] : members)
        w.integer(k, v);
    return w.str();
}

// The caller must already have checked that `v` is an object. One member that isn't a string fails
// the whole map, and `name` prefixes the member in the error, as in "data.level: expected a
// string, found ...".
std::optional<std::map<std::string, std::string>> readTextMap(const Value& v, std::string_view name,
                                                              std::string& error) {
    std::map<std::string, std::string> out;
    for (const auto& m : v.asObject()) {
        if (m.value.type() != Type::String) {
            error = std::string(name) + "." + m.key + ": expected a string, found " + found(m.value);
            return std::nullopt;
        }
        out[m.key] = m.value.asString();
    }
    return out;
}

// Picks the message type by its "kind" member. Members needed to make sense of the message are
// required, while the side details currencyAwards and extCode are read leniently and left at their
// defaults when they don't fit.
std::optional<std::variant<AchievementEarnedMessage, ScriptMessage>> messageFrom(const Value& m, std::string& error) {
    const Value* kind = member(m, "kind", Type::String, true, error);
    if (!kind) return std::nullopt;
    if (kind->asString() == "achievement") {
        AchievementEarnedMessage a;
        const Value* name = member(m, "achievementName", Type::String, true, error);
        // The title is looked up only once the name was found, so the error names the first
        // missing member and isn't overwritten by a second one.
        const Value* title = name ? member(m, "title", Type::String, true, error) : nullptr;
        if (!title) return std::nullopt;
        a.achievementName = name->asString();
        a.title = title->asString();
        // Awards that aren't whole numbers are skipped one by one: {"a": 5, "b": "x"} yields only
        // a = 5, and the message is still accepted.
        if (const Value* awards = m.find("currencyAwards"); awards && awards->type() == Type::Object)
            for (const auto& award : awards->asObject())
                if (auto n = integerOf(award.value)) a.currencyAwards[award.key] = *n;
        return a;
    }
    if (kind->asString() == "script") {
        ScriptMessage s;
        if (const Value* code = m.find("extCode"); code && code->type() == Type::String) s.extCode = code->asString();
        const Value* data = member(m, "data", Type::Object, true, error);
        if (!data) return std::nullopt;
        auto texts = readTextMap(*data, "data", error);
        if (!texts) return std::nullopt;
        s.data = std::move(*texts);
        return s;
    }
    error = "kind: \"" + kind->asString() + "\" is not a message kind";
    return std::nullopt;
}

} // namespace

// The length is counted in bytes, which equals characters here because every accepted character is
// a single ASCII byte.
bool validId(std::string_view id) {
    if (id.empty() || id.size() > kMaxIdLength) return false;
    for (char c : id)
        if (!isIdChar(c)) return false;
    return true;
}

// Stricter than validId: "level.1" passes, while "1level" fails on its first character and
// "level/1" on the slash. The empty check has to come first because key[0] is read right after it.
bool validEventKey(std::string_view key) {
    if (key.empty() || key.size() > kMaxEventKeyLength) return false;
    if (!((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= 'A' && key[0] <= 'Z'))) return false;
    for (char c : key)
        if (!isIdChar(c) || c == '/') return false;
    return true;
}

// ---- Requests ----

std::string writeAuthRequest(const AuthRequest& request) {
    return JsonObjectWriter().text("deviceId", request.deviceId).str();
}

std::optional<AuthRequest> readAuthRequest(std::string_view body, std::string& error) {
    auto object = parseObject(body, {"deviceId"}, error);
    if (!object) return std::nullopt;
    const Value* id = member(*object, "deviceId", Type::String, true, error);
    if (!id) return std::nullopt;
    if (!validId(id->asString())) {
        error = "deviceId: must be 1 to 128 letters, digits or '-_./'";
        return std::nullopt;
    }
    return AuthRequest{id->asString()};
}

// The event's durable flag isn't written as a member of its own; a request id in the body is what
// makes readEventRequest set it. An empty id is therefore left out altogether, since an empty
// string sent as requestId would fail validId and refuse the request.
std::string writeEventRequest(const LogEventRequest& event, std::string_view requestId) {
    JsonObjectWriter attributes;
    for (const auto& [key, value] : event.attributes) {
        // The attribute's type decides its JSON form, so the number 5 is written bare and the text
        // "5" in quotes, and the reader restores the same alternative.
        if (const auto* n = std::get_if<int64_t>(&value))
            attributes.integer(key, *n);
        else
            attributes.text(key, std::get<std::string>(value));
    }
    std::string out = "{\"eventKey\":" + jsonQuoted(event.eventKey) + ",\"attributes\":" + attributes.str();
    if (!requestId.empty()) out += ",\"requestId\":" + jsonQuoted(requestId);
    return out + "}";
}

std::optional<EventRequest> readEventRequest(std::string_view body, std::string& error) {
    auto object = parseObject(body, {"eventKey", "attributes", "requestId"}, error);
    if (!object) return std::nullopt;
    EventRequest out;
    const Value* key = member(*object, "eventKey", Type::String, true, error);
    if (!key) return std::nullopt;
    if (!validEventKey(key->asString())) {
        error = "eventKey: must be a letter and up to 63 letters, digits or '_.-'";
        return std::nullopt;
    }
    out.event.eventKey = key->asString();
    // Presence is tested first, then the member is read as required. Leaving requestId out is
    // fine, but sending it as null is a type error rather than the same as absent.
    if (object->find("requestId")) {
        const Value* id = member(*object, "requestId", Type::String, true, error);
        if (!id) return std::nullopt;
        if (!validId(id->asString())) {
            error = "requestId: must be 1 to 128 letters, digits or '-_./'";
            return std::nullopt;
        }
        out.requestId = id->asString();
        out.event.durable = true;
    }
    if (object->find("attributes")) {
        const Value* attributes = member(*object, "attributes", Type::Object, true, error);
        if (!attributes) return std::nullopt;
        // Checked before any attribute is copied. Exactly kMaxAttributes members still pass.
        if (attributes->asObject().size() > kMaxAttributes) {
            error = "attributes: more than " + std::to_string(kMaxAttributes) + " members";
            return std::nullopt;
        }
        for (const auto& m : attributes->asObject()) {
            const std::string where = "attributes." + m.key;
            // Names share the event key's length limit but not its character rules, so a space or
            // a slash is accepted here. The text below spells out 64 and has to be changed along
            // with the constant.
            if (m.key.empty() || m.key.size() > kMaxEventKeyLength) {
                error = "attributes: a member name must be 1 to 64 characters";
                return std::nullopt;
            }
            if (m.value.type() == Type::String) {
                // Counts the bytes of the decoded string, not its length in the JSON body, so an
                // escape such as \n counts as one.
                if (m.value.asString().size() > kMaxAttributeText) {
                    error = where + ": longer than " + std::to_string(kMaxAttributeText) + " bytes";
                    return std::nullopt;
                }
                out.event.attributes[m.key] = m.value.asString();
            } else if (auto n = integerOf(m.value)) {
                // Reached only for values that aren't strings; 2.5, true, null, lists and objects
                // end in the error below.
                out.event.attributes[m.key] = *n;
            } else {
                error = where + ": expected a string or a whole number, found " + found(m.value);
                return std::nullopt;
            }
        }
    }
    return out;
}

// ---- Answers ----

std::string writeErrors(const BackendErrors& errors) {
    return "{\"errors\":" + textMap(errors) + "}";
}

std::string writeAuthAnswer(const AuthAnswer& answer) {
    return JsonObjectWriter()
        .text("token", answer.token)
        .text("userId", answer.userId)
        .integer("expiresIn", answer.expiresIn)
        .str();
}

// The balance is nested under its currency name so that readAccountAnswer can take it as one entry
// of a general map of currencies.
std::string writeAccountAnswer(std::string_view userId, int64_t hintcoin) {
    return "{\"userId\":" + jsonQuoted(userId) + ",\"currencies\":" +
           integerMap({{kHintcoinCurrency, hintcoin}}) + "}";
}

std::string writePropertyAnswer(const std::map<std::string, std::string>& property) {
    return "{\"property\":" + textMap(property) + "}";
}

// Writes the shapes messageFrom reads, so a member renamed on one side has to be renamed on the
// other, and bodies already stored under the old name would no longer match. With two alternatives
// in the variant, a failed get_if leaves only ScriptMessage, and the std::get below can't throw
// for a message that holds a value.
std::string writeMessageBody(const std::variant<AchievementEarnedMessage, ScriptMessage>& message) {
    if (const auto* a = std::get_if<AchievementEarnedMessage>(&message))
        return "{\"kind\":\"achievement\",\"achievementName\":" + jsonQuoted(a->achievementName) +
               ",\"title\":" + jsonQuoted(a->title) + ",\"currencyAwards\":" + integerMap(a->currencyAwards) + "}";
    const auto& s = std::get<ScriptMessage>(message);
    return "{\"kind\":\"script\",\"extCode\":" + jsonQuoted(s.extCode) + ",\"data\":" + textMap(s.data) + "}";
}

std::string writeMessagesAnswer(const std::vector<QueuedMessage>& messages) {
    std::string out = "{\"messages\":[";
    for (size_t i = 0; i < messages.size(); ++i) {
        if (i) out += ",";
        // The id stands beside the body, not inside it, which lets writeMessageBody produce the
        // same text for storage and for the queue.
        out += "{\"id\":" + std::to_string(messages[i].id) + ",\"message\":" + writeMessageBody(messages[i].message) + "}";
    }
    return out + "]}";
}

// An empty result means the answer reports no errors, which covers both a missing "errors" member
// and an empty object. A body that can't be parsed must not look like success, so it comes back as
// a "protocol" entry.
BackendErrors readErrors(std::string_view body) {
    json::Result parsed = json::parse(body);
    if (!parsed.ok() || parsed.value->type() != Type::Object) return {{"protocol", "the answer is not a JSON object"}};
    const Value* errors = parsed.value->find("errors");
    if (!errors) return {};
    if (errors->type() != Type::Object) return {{"protocol", "errors: expected an object, found " + found(*errors)}};
    BackendErrors out;
    // An error whose value isn't a string is kept with a description of what was found, because
    // dropping it could make a refused request look accepted.
    for (const auto& m : errors->asObject())
        out[m.key] = m.value.type() == Type::String ? m.value.asString() : found(m.value);
    if (out.empty()) return {};
    return out;
}

std::optional<AuthAnswer> readAuthAnswer(std::string_view body, std::string& error) {
    json::Result parsed = json::parse(body);
    if (!parsed.ok() || parsed.value->type() != Type::Object) {
        error = "the answer is not a JSON object";
        return std::nullopt;
    }
    AuthAnswer out;
    const Value* token = member(*parsed.value, "token", Type::String, true, error);
    // Each lookup runs only if the one before it succeeded, so `error` keeps the first problem.
    const Value* user = token ? member(*parsed.value, "userId", Type::String, true, error) : nullptr;
    const Value* expires = user ? parsed.value->find("expiresIn") : nullptr;
    if (!token || !user) return std::nullopt;
    // An empty string passes the type check but can't identify a session, so it is refused like a
    // missing token. The userId gets no such check.
    if (token->asString().empty()) {
        error = "token: empty";
        return std::nullopt;
    }
    out.token = token->asString();
    out.userId = user->asString();
    // The lifetime is optional: absent, fractional or non-numeric values all give 0, so a caller
    // has to read 0 as possibly unknown.
    if (expires) out.expiresIn = integerOf(*expires).value_or(0);
    return out;
}

// Both members are optional, so "{}" is a valid answer. A userId of the wrong type is passed over
// silently, but a malformed currencies member fails the whole read.
std::optional<AccountDetailsAnswer> readAccountAnswer(std::string_view body, std::string& error) {
    json::Result parsed = json::parse(body);
    if (!parsed.ok() || parsed.value->type() != Type::Object) {
        error = "the answer is not a JSON object";
        return std::nullopt;
    }
    AccountDetailsAnswer out;
    if (const Value* user = parsed.value->find("userId"); user && user->type() == Type::String)
        out.userId = user->asString();
    if (const Value* currencies = parsed.value->find("currencies")) {
        if (currencies->type() != Type::Object) {
            error = "currencies: expected an object, found " + found(*currencies);
            return std::nullopt;
        }
        // Balances are gathered aside and handed over only when all are whole numbers. Without a
        // currencies member, out.currencies keeps its default instead of being assigned an empty
        // map.
        std::map<std::string, int64_t> balances;
        for (const auto& m : currencies->asObject()) {
            auto n = integerOf(m.value);
            if (!n) {
                error = "currencies." + m.key + ": expected a whole number, found " + found(m.value);
                return std::nullopt;
            }
            balances[m.key] = *n;
        }
        out.currencies = std::move(balances);
    }
    return out;
}

// Unlike the account answer, the property object is required and each of its values must be a
// string; an empty object is accepted and gives an empty map.
std::optional<PropertySetAnswer> readPropertyAnswer(std::string_view body, std::string& error) {
    json::Result parsed = json::parse(body);
    if (!parsed.ok() || parsed.value->type() != Type::Object) {
        error = "the answer is not a JSON object";
        return std::nullopt;
    }
    const Value* property = member(*parsed.value, "property", Type::Object, true, error);
    if (!property) return std::nullopt;
    auto members = readTextMap(*property, "property", error);
    if (!members) return std::nullopt;
    PropertySetAnswer out;
    out.property = std::move(*members);
    return out;
}

std::optional<std::variant<AchievementEarnedMessage, ScriptMessage>> readMessageBody(std::string_view body,
                                                                                     std::string& error) {
    json::Result parsed = json::parse(body);
    if (!parsed.ok() || parsed.value->type() != Type::Object) {
        error = "message: not a JSON object";
        return std::nullopt;
    }
    return messageFrom(*parsed.value, error);
}

// All or nothing: one malformed entry discards the messages read before it, and an empty list is a
// valid answer. Messages keep the order they have in the body.
std::optional<std::vector<QueuedMessage>> readMessagesAnswer(std::string_view body, std::string& error) {
    json::Result parsed = json::parse(body);
    if (!parsed.ok() || parsed.value->type() != Type::Object) {
        error = "the answer is not a JSON object";
        return std::nullopt;
    }
    const Value* list = member(*parsed.value, "messages", Type::Array, true, error);
    if (!list) return std::nullopt;
    std::vector<QueuedMessage> out;
    for (const Value& item : list->asArray()) {
        if (item.type() != Type::Object) {
            error = "messages: expected objects, found " + found(item);
            return std::nullopt;
        }
        const Value* id = item.find("id");
        // A missing id and one that isn't a whole number end in the same error.
        auto n = id ? integerOf(*id) : std::nullopt;
        if (!n) {
            error = "messages.id: expected a whole number";
            return std::nullopt;
        }
        const Value* message = member(item, "message", Type::Object, true, error);
        if (!message) return std::nullopt;
        auto read = messageFrom(*message, error);
        if (!read) {
            // Puts the list's name before the inner error, so a message without a kind reports
            // "messages.kind: missing".
            error = "messages." + error;
            return std::nullopt;
        }
        out.push_back({*n, std::move(*read)});
    }
    return out;
}

} // namespace quarro::protocol
