// A small strict JSON reader for shipped text resources, and typed field readers for records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quarro::json {

enum class Type { Null, Bool, Number, String, Array, Object };

// A number as written: the double always, the exact integer when the text had neither a
// fraction nor an exponent and fits in 64 bits.
struct Number {
    double value = 0;
    int64_t integer = 0;
    bool integral = false; // no fraction, no exponent in the text
    bool fitsInt64 = false;
};

class Value;
struct Member;
using Array = std::vector<Value>;
// Members in the order of the text. A key may repeat; lookups see the last one.
using Object = std::vector<Member>;

// One JSON value. Move-only: copying a tree is never needed when reading resources, and the
// destructor takes deep trees apart without recursion.
class Value {
  public:
    Value();
    explicit Value(bool b);
    explicit Value(Number n);
    explicit Value(std::string s);
    explicit Value(Array a);
    explicit Value(Object o);
    Value(Value&& other) noexcept;
    Value& operator=(Value&& other) noexcept;
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    ~Value();

    Type type() const { return static_cast<Type>(data_.index()); }
    bool isNull() const { return type() == Type::Null; }
    // The accessors read the payload of the matching type; another type reads as empty.
    bool asBool() const;
    const Number& asNumber() const;
    const std::string& asString() const;
    const Array& asArray() const;
    const Object& asObject() const;
    // For building values: a value of another type becomes an empty array or object first.
    Array& array();
    Object& object();

    // The last member named exactly `key`, or nothing (also when this is not an object).
    const Value* find(std::string_view key) const;

  private:
    bool hasChildren() const;
    void takeChildrenInto(std::vector<Value>& pending);

    // Alternatives in the order of Type.
    std::variant<std::monostate, bool, Number, std::string, Array, Object> data_;
};

struct Member {
    std::string key;
    Value value;
};

// Open arrays and objects at once, the outermost one included.
inline constexpr size_t maxDepth = 64;
inline constexpr size_t maxTextBytes = 4 * 1024 * 1024;

struct Result {
    std::optional<Value> value; // set when the text parsed
    // "line 3, column 7: expected ',' or '}'"; line and column are 0 when no place applies.
    std::string error;
    size_t line = 0;
    size_t column = 0;
    bool ok() const { return value.has_value(); }
};

// Parses one JSON text (RFC 8259). Strings must be valid UTF-8; \u escapes are decoded, lone
// surrogates refused. A leading UTF-8 byte order mark is skipped. Never throws.
Result parse(std::string_view text);

// "a string", "an array", "a decimal number" ... for messages.
std::string_view describe(const Value& value);

// ---- Reading records by field name ----
//
// The rules: keys match field names exactly; unknown keys are ignored; an absent key, or one
// whose value is null, leaves the field as it was (the empty value of a fresh record); a value
// of the wrong type is an error naming the field path, such as
// "level[2].row[0].id: expected an integer, found a string". Integers must be written without
// fraction or exponent; a 32-bit field refuses values outside 32 bits. Decimals accept any
// number. Inside a list, null is a value of the wrong type.
//
// A record type R is readable when `void readFields(json::ObjectReader&, R&)` is found by
// argument-dependent lookup.

// A field path kept as a chain on the stack; it is spelled out only for an error.
struct Path {
    const Path* parent = nullptr;
    std::string_view key; // used when not an index
    size_t index = 0;
    bool isIndex = false;
    std::string str() const;
};

struct ReadState {
    std::optional<std::string> error; // the first error met; reading stops there
};

class ObjectReader;

namespace detail {
void fail(ReadState& state, const Path& path, std::string_view reason);
void readInto(const Value& v, const Path& path, int32_t& out, ReadState& state);
void readInto(const Value& v, const Path& path, int64_t& out, ReadState& state);
void readInto(const Value& v, const Path& path, double& out, ReadState& state);
void readInto(const Value& v, const Path& path, float& out, ReadState& state);
void readInto(const Value& v, const Path& path, bool& out, ReadState& state);
void readInto(const Value& v, const Path& path, std::string& out, ReadState& state);
template <class T> void readInto(const Value& v, const Path& path, std::vector<T>& out, ReadState& state);
template <class R>
requires requires(ObjectReader& r, R& rec) {
    readFields(r, rec);
}
void readInto(const Value& v, const Path& path, R& out, ReadState& state);
} // namespace detail

class ObjectReader {
  public:
    ObjectReader(const Value& object, const Path& path, ReadState& state)
        : object_(object), path_(path), state_(state) {}

    template <class T> ObjectReader& field(std::string_view key, T& out) {
        if (state_.error) return *this;
        const Value* v = object_.find(key);
        if (!v || v->isNull()) return *this;
        Path child{&path_, key, 0, false};
        detail::readInto(*v, child, out, state_);
        return *this;
    }
    bool failed() const { return state_.error.has_value(); }
    const Path& path() const { return path_; }
    // Records a check that failed on this object's field `key` (for rules beyond types).
    void fail(std::string_view key, std::string_view reason) {
        Path child{&path_, key, 0, false};
        detail::fail(state_, child, reason);
    }

  private:
    const Value& object_;
    const Path& path_;
    ReadState& state_;
};

namespace detail {
template <class T> void readInto(const Value& v, const Path& path, std::vector<T>& out, ReadState& state) {
    if (v.type() != Type::Array) {
        fail(state, path, std::string("expected a list, found ") + std::string(describe(v)));
        return;
    }
    const Array& items = v.asArray();
    out.clear();
    out.resize(items.size());
    for (size_t i = 0; i < items.size() && !state.error; ++i) {
        Path element{&path, {}, i, true};
        readInto(items[i], element, out[i], state);
    }
}

template <class R>
requires requires(ObjectReader& r, R& rec) {
    readFields(r, rec);
}
void readInto(const Value& v, const Path& path, R& out, ReadState& state) {
    if (v.type() != Type::Object) {
        fail(state, path, std::string("expected an object, found ") + std::string(describe(v)));
        return;
    }
    ObjectReader reader(v, path, state);
    readFields(reader, out);
}
} // namespace detail

// Reads a whole value into `out`; the error, if any, is "path: reason" (just the reason at the root).
template <class T> std::optional<std::string> read(const Value& value, T& out) {
    ReadState state;
    Path root;
    detail::readInto(value, root, out, state);
    return state.error;
}

// Parses `text` and reads it into a fresh T; on failure `error` holds the parse or read error.
template <class T> std::optional<T> parseInto(std::string_view text, std::string& error) {
    Result parsed = parse(text);
    if (!parsed.ok()) {
        error = std::move(parsed.error);
        return std::nullopt;
    }
    T record{};
    if (auto failure = read(*parsed.value, record)) {
        error = std::move(*failure);
        return std::nullopt;
    }
    return record;
}

} // namespace quarro::json
