// The JSON writer: every JSON text the game, the server and the tools write goes through it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quarro {

// Writes JSON text that the reader in engine/json.h reads back as it was given (up to its depth and
// size limits, `json::maxDepth` and `json::maxTextBytes`, which the writer does not check):
// - strings: `"` and `\` escaped, the control characters as \b \f \n \r \t or \u00XX, everything
//   else kept as UTF-8; a byte that does not belong to well-formed UTF-8 (a stray continuation byte,
//   an overlong form, a surrogate, a code point above U+10FFFF, a cut-off sequence) becomes U+FFFD,
//   one for each such byte;
// - whole numbers exactly as decimal digits, doubles in the shortest text that reads back as the same
//   double, negative zero as -0.0 (so that it stays negative), and not-a-number and the infinities,
//   which JSON cannot hold, as null.
// Members and elements are separated by commas; there are no blanks.
class JsonWriter {
  public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // The name of the next member of an object.
    JsonWriter& key(std::string_view name);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(bool flag);
    JsonWriter& value(int64_t number);
    JsonWriter& value(int32_t number) { return value(static_cast<int64_t>(number)); }
    JsonWriter& value(uint64_t number);
    JsonWriter& value(double number);
    JsonWriter& null();

    const std::string& text() const { return out_; }

    // `text` escaped as the inside of a JSON string, appended to `out`.
    static void appendEscaped(std::string& out, std::string_view text);
    // `text` as a JSON string, quotes included.
    static std::string quoted(std::string_view text);

  private:
    void separate();

    std::string out_;
    // One entry per open object or array: whether it has a member yet.
    std::vector<bool> hasMember_;
    bool afterKey_ = false;
};

// Builds one flat JSON object member by member, in the order added: error objects, event attributes,
// receipts and package records sent as text.
class JsonObjectWriter {
  public:
    JsonObjectWriter() { writer_.beginObject(); }
    JsonObjectWriter& text(std::string_view key, std::string_view value);
    JsonObjectWriter& integer(std::string_view key, int64_t value);
    JsonObjectWriter& boolean(std::string_view key, bool value);
    std::string str() const { return writer_.text() + "}"; }

  private:
    JsonWriter writer_;
};

// An object whose members are all texts, in key order.
std::string jsonObjectOfTexts(const std::map<std::string, std::string>& members);

// `text` as a JSON string literal, quotes included.
inline std::string jsonQuoted(std::string_view text) {
    return JsonWriter::quoted(text);
}

} // namespace quarro
