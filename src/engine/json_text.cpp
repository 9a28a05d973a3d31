// JSON writing for the backend protocol.
#include "engine/json_text.h"

#include <cstdio>

namespace quarro {

std::string jsonQuoted(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
                out += buf;
            } else {
                out += ch; // UTF-8 passes through as it is
            }
        }
    }
    return out + "\"";
}

void JsonObjectWriter::key(std::string_view name) {
    if (out_.size() > 1) out_ += ",";
    out_ += jsonQuoted(name) + ":";
}

JsonObjectWriter& JsonObjectWriter::text(std::string_view name, std::string_view value) {
    key(name);
    out_ += jsonQuoted(value);
    return *this;
}

JsonObjectWriter& JsonObjectWriter::integer(std::string_view name, int64_t value) {
    key(name);
    out_ += std::to_string(value);
    return *this;
}

std::string jsonObjectOfTexts(const std::map<std::string, std::string>& members) {
    JsonObjectWriter w;
    for (const auto& [key, value] : members)
        w.text(key, value);
    return w.str();
}

JsonObjectWriter& JsonObjectWriter::boolean(std::string_view name, bool value) {
    key(name);
    out_ += value ? "true" : "false";
    return *this;
}

} // namespace quarro
