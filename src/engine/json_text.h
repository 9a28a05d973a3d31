// Writing small flat JSON objects: error objects, event attributes and package records sent as text.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace quarro {

// Builds one JSON object member by member, in the order added.
class JsonObjectWriter {
  public:
    JsonObjectWriter& text(std::string_view key, std::string_view value);
    JsonObjectWriter& integer(std::string_view key, int64_t value);
    JsonObjectWriter& boolean(std::string_view key, bool value);
    std::string str() const { return out_ + "}"; }

  private:
    void key(std::string_view name);
    std::string out_ = "{";
};

// An object whose members are all texts, in key order.
std::string jsonObjectOfTexts(const std::map<std::string, std::string>& members);

// `text` as a JSON string literal, quotes included.
std::string jsonQuoted(std::string_view text);

} // namespace quarro
