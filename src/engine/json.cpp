// The JSON reader: an iterative parser (no recursion, so hostile nesting cannot exhaust the stack).
#include "engine/json.h"
#include "engine/number_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <limits>
#include <new>

namespace quarro::json {

// ---- Value ----

Value::Value() = default;
// Reads JSON text into a tree of Values, then reads those values into plain variables with errors
// that name the place. Parser keeps the open containers on a heap stack and their finished
// children on two shared lists, and the destructor flattens a tree in the same spirit, so deep
// nesting costs heap and not call stack. Parsing ends at the first fault, reported by line and
// column. The readInto functions check type and range, leave the output untouched on a mismatch,
// and keep only the first error in ReadState.
Value::Value(bool b) : data_(b) {}
Value::Value(Number n) : data_(n) {}
Value::Value(std::string s) : data_(std::move(s)) {}
Value::Value(Array a) : data_(std::move(a)) {}
Value::Value(Object o) : data_(std::move(o)) {}

Value::Value(Value&& other) noexcept : data_(std::move(other.data_)) {
    // A moved-from variant would still hold its old alternative; the reset makes the source read
    // as null.
    other.data_ = std::monostate{};
}

Value& Value::operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    // An old tree goes through the non-recursive destructor rather than the variant's own.
    if (hasChildren()) Value old(std::move(*this));
    data_ = std::move(other.data_);
    other.data_ = std::monostate{};
    return *this;
}

Value::~Value() {
    if (!hasChildren()) return;
    // Flatten the tree onto a heap list; every value destroyed here has no children left.
    std::vector<Value> pending;
    // For [[[1]],2] the list first receives [[1]], then [1], then nothing more. Scalars never
    // enter it, because they can be destroyed where they are.
    takeChildrenInto(pending);
    while (!pending.empty()) {
        // The value is moved out before the pop and before new entries are pushed, since a push
        // may reallocate the list.
        Value next = std::move(pending.back());
        pending.pop_back();
        next.takeChildrenInto(pending);
    }
}

bool Value::hasChildren() const {
    if (const auto* a = std::get_if<Array>(&data_)) return !a->empty();
    if (const auto* o = std::get_if<Object>(&data_)) return !o->empty();
    return false;
}

void Value::takeChildrenInto(std::vector<Value>& pending) {
    if (auto* a = std::get_if<Array>(&data_)) {
        for (auto& child : *a)
            if (child.hasChildren()) pending.push_back(std::move(child));
        // What is left in the container is either moved-from or childless, so each destructor run
        // by clear returns at its first test.
        a->clear();
    } else if (auto* o = std::get_if<Object>(&data_)) {
        for (auto& member : *o)
            if (member.value.hasChildren()) pending.push_back(std::move(member.value));
        o->clear();
    }
}

bool Value::asBool() const {
    const auto* b = std::get_if<bool>(&data_);
    return b && *b;
}

const Number& Value::asNumber() const {
    // On a wrong type the accessor hands out a shared static default, so the reference stays valid
    // and callers may read without checking the type first. The other accessors below do the same.
    static const Number none{};
    const auto* n = std::get_if<Number>(&data_);
    return n ? *n : none;
}

const std::string& Value::asString() const {
    static const std::string none;
    const auto* t = std::get_if<std::string>(&data_);
    return t ? *t : none;
}

const Array& Value::asArray() const {
    static const Array none;
    const auto* a = std::get_if<Array>(&data_);
    return a ? *a : none;
}

const Object& Value::asObject() const {
    static const Object none;
    const auto* o = std::get_if<Object>(&data_);
    return o ? *o : none;
}

Array& Value::array() {
    // A value of another type is thrown away and replaced by an empty list, so this must not be
    // used merely to look at a value.
    if (!std::holds_alternative<Array>(data_)) *this = Value(Array{});
    return std::get<Array>(data_);
}

Object& Value::object() {
    if (!std::holds_alternative<Object>(data_)) *this = Value(Object{});
    return std::get<Object>(data_);
}

const Value* Value::find(std::string_view key) const {
    const Object& members = asObject();
    // The search runs from the back so that the last of several equal keys wins: {"a":1,"a":2}
    // gives 2. A value that is not an object has no members here and gives null.
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (it->key == key) return &it->value;
    return nullptr;
}

std::string_view describe(const Value& value) {
    switch (value.type()) {
    case Type::Null:
        return "null";
    case Type::Bool:
        return "a boolean";
    case Type::Number:
        return value.asNumber().integral ? "an integer" : "a decimal number";
    case Type::String:
        return "a string";
    case Type::Array:
        return "a list";
    case Type::Object:
        return "an object";
    }
    return "a value";
}

// ---- Parser ----

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes one code point in one to four bytes, six payload bits in each byte after the first:
// U+20AC becomes E2 82 AC. Surrogates are not checked here; parseEscape refuses or combines them
// before calling.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of the well-formed UTF-8 sequence at `at` (no overlongs, no surrogates, at most
// U+10FFFF), or 0 when it is malformed.
size_t utf8Length(std::string_view s, size_t at) {
    // Reading past the end yields 0, which is no continuation byte, so a sequence cut off by the
    // end of the text counts as malformed without separate bounds checks.
    auto byte = [&](size_t i) -> unsigned { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
    auto cont = [&](size_t i) { return (byte(i) & 0xC0u) == 0x80u; };
    unsigned b0 = byte(at);
    unsigned b1 = byte(at + 1);
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, so two-byte sequences begin at 0xC2.
    // A plain ASCII byte gives 0 as well; parseString handles those before it calls.
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(at + 1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        // After 0xE0 a second byte below 0xA0 would be an overlong form, and after 0xED one above
        // 0x9F would encode a surrogate.
        unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80;
        unsigned hi = b0 == 0xED ? 0x9F : 0xBF;
        return (b1 >= lo && b1 <= hi && cont(at + 2)) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        // After 0xF0 a second byte below 0x90 would be overlong, and after 0xF4 one above 0x8F
        // would pass U+10FFFF.
        unsigned lo = b0 == 0xF0 ? 0x90 : 0x80;
        unsigned hi = b0 == 0xF4 ? 0x8F : 0xBF;
        return (b1 >= lo && b1 <= hi && cont(at + 2) && cont(at + 3)) ? 4 : 0;
    }
    return 0;
}

// Holds the state of reading one text, with pos_ at the next unread byte. The bool helpers return
// false once fail has noted the place and the reason, and run then turns that into a Result. Use a
// fresh Parser for each text, as pos_ and the scratch lists are not reset.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}
    Result run();

  private:
    // An array or object being read. Its finished children wait on the shared scratch lists
    // from `start` on and move into the container, sized exactly, when it closes.
    struct Open {
        bool isArray;
        // An index and not an iterator, because the scratch lists may reallocate while children
        // are added.
        size_t start;
        std::string key; // the member name waiting for its value
    };

    // Always returns false, so that a helper can record the fault and leave in one statement.
    bool fail(size_t at, std::string reason) {
        failAt_ = at;
        reason_ = std::move(reason);
        return false;
    }
    Result failure() const;
    std::string found(size_t at) const;
    bool atEnd() const { return pos_ >= text_.size(); }
    void skipSpace() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
            ++pos_;
        }
    }
    bool readKey(std::string& key);
    bool parseScalar(Value& out);
    bool parseString(std::string& out);
    bool parseEscape(std::string& out);
    bool parseHex4(size_t at, uint32_t& out);
    bool parseNumber(Number& out);

    Value close(Open& open);

    std::string_view text_;
    // The children of the innermost open container are always at the tail of these lists, which is
    // what lets close cut them off from its start index.
    std::vector<Value> items_;
    std::vector<Member> members_;
    size_t pos_ = 0;
    size_t failAt_ = 0;
    std::string reason_;
};

Result Parser::failure() const {
    Result r;
    r.line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < failAt_ && i < text_.size(); ++i)
        if (text_[i] == '\n') {
            ++r.line;
            lineStart = i + 1;
        }
    // Columns count characters, not bytes, so that they match what an editor shows.
    r.column = 1;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a two-byte letter
    // moves the column by one.
    for (size_t i = lineStart; i < failAt_ && i < text_.size(); ++i)
        if ((static_cast<unsigned char>(text_[i]) & 0xC0u) != 0x80u) ++r.column;
    r.error = "line " + std::to_string(r.line) + ", column " + std::to_string(r.column) + ": " + reason_;
    return r;
}

std::string Parser::found(size_t at) const {
    if (at >= text_.size()) return "the end of the text";
    auto c = static_cast<unsigned char>(text_[at]);
    // Only printable ASCII is quoted as it is; other bytes appear in hex, so that a control byte
    // or part of a multi-byte character cannot garble the message.
    if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
    char buf[16];
    std::snprintf(buf, sizeof buf, "byte 0x%02X", c);
    return buf;
}

Result Parser::run() {
    if (text_.size() > maxTextBytes) {
        Result r;
        r.error = "text larger than 4 MiB (" + std::to_string(text_.size()) + " bytes)";
        return r;
    }
    // A UTF-8 byte order mark is accepted only at the very start of the text.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;

    std::vector<Open> stack;
    Value current;
    // Each round opens one container or reads one scalar. For [1,[2]] the rounds open the outer
    // list, read 1 up to the comma, open the inner list, and read 2; that last value closes both
    // lists and ends the loop.
    for (;;) {
        skipSpace();
        if (atEnd()) {
            fail(pos_, "expected a value, found the end of the text");
            return failure();
        }
        char c = text_[pos_];
        bool haveValue = true;
        if (c == '[' || c == '{') {
            // Checked before the push, so at most maxDepth containers are ever open at once.
            if (stack.size() >= maxDepth) {
                fail(pos_, "nesting deeper than " + std::to_string(maxDepth));
                return failure();
            }
            ++pos_;
            bool isArray = c == '[';
            stack.push_back(Open{isArray, isArray ? items_.size() : members_.size(), {}});
            skipSpace();
            // An empty container has to close here, because after this point a value or key is
            // required. That also makes a trailing comma as in [1,] an error.
            if (!atEnd() && text_[pos_] == (isArray ? ']' : '}')) {
                ++pos_;
                current = close(stack.back());
                stack.pop_back();
            } else {
                if (!isArray && !readKey(stack.back().key)) return failure();
                // Nothing is finished yet; the next round reads the first child.
                haveValue = false;
            }
        } else if (!parseScalar(current)) {
            return failure();
        }
        // Hand the finished value up through every container it closes.
        while (haveValue) {
            // With no container open this is the top-level value, and only white space may follow
            // it.
            if (stack.empty()) {
                skipSpace();
                if (!atEnd()) {
                    fail(pos_, "unexpected " + found(pos_) + " after the end of the value");
                    return failure();
                }
                Result r;
                r.value = std::move(current);
                return r;
            }
            Open& top = stack.back();
            // A member takes its key along by move; readKey fills the key again after the next
            // comma.
            if (top.isArray)
                items_.push_back(std::move(current));
            else
                members_.push_back({std::move(top.key), std::move(current)});
            skipSpace();
            if (!atEnd() && text_[pos_] == ',') {
                ++pos_;
                if (!top.isArray && !readKey(top.key)) return failure();
                haveValue = false;
            } else if (!atEnd() && text_[pos_] == (top.isArray ? ']' : '}')) {
                ++pos_;
                // The closed container becomes the current value and haveValue stays true, so the
                // loop hands it to its own parent. close has to come before pop_back, which
                // destroys the entry that top refers to.
                current = close(top);
                stack.pop_back();
            } else {
                fail(pos_, std::string(top.isArray ? "expected ',' or ']'" : "expected ',' or '}'") +
                               ", found " + found(pos_));
                return failure();
            }
        }
    }
}

Value Parser::close(Open& open) {
    if (open.isArray) {
        // With items_ holding 1, 2, 3 and a start of 1, the values 2 and 3 move into the new list
        // and items_ keeps only 1 for the enclosing one.
        auto first = items_.begin() + static_cast<std::ptrdiff_t>(open.start);
        Array items(std::make_move_iterator(first), std::make_move_iterator(items_.end()));
        items_.erase(first, items_.end());
        return Value(std::move(items));
    }
    // Members keep their order in the text, and duplicate keys are kept too; find settles which
    // one counts.
    auto first = members_.begin() + static_cast<std::ptrdiff_t>(open.start);
    Object members(std::make_move_iterator(first), std::make_move_iterator(members_.end()));
    members_.erase(first, members_.end());
    return Value(std::move(members));
}

// On success pos_ is just past the colon, ready for the member's value.
bool Parser::readKey(std::string& key) {
    skipSpace();
    if (atEnd() || text_[pos_] != '"')
        return fail(pos_, "expected a key in double quotes, found " + found(pos_));
    if (!parseString(key)) return false;
    skipSpace();
    if (atEnd() || text_[pos_] != ':') return fail(pos_, "expected ':', found " + found(pos_));
    ++pos_;
    return true;
}

bool Parser::parseScalar(Value& out) {
    // Read without a bounds check: run has already made sure that a character is there.
    char c = text_[pos_];
    if (c == '"') {
        std::string s;
        if (!parseString(s)) return false;
        out = Value(std::move(s));
        return true;
    }
    if (c == '-' || isDigit(c)) {
        Number n;
        if (!parseNumber(n)) return false;
        out = Value(n);
        return true;
    }
    struct Literal {
        std::string_view word;
        Type type;
        bool value;
    };
    static constexpr Literal literals[] = {
        {"true", Type::Bool, true}, {"false", Type::Bool, false}, {"null", Type::Null, false}};
    // Only the prefix is compared. "trueish" passes as true here and is then refused by run, which
    // finds an 'i' where the value should have ended.
    for (const auto& lit : literals)
        if (text_.substr(pos_, lit.word.size()) == lit.word) {
            pos_ += lit.word.size();
            out = lit.type == Type::Null ? Value() : Value(lit.value);
            return true;
        }
    return fail(pos_, "expected a value, found " + found(pos_));
}

bool Parser::parseString(std::string& out) {
    // Kept so that an unclosed string is reported at its opening quote and not at the end of the
    // text.
    size_t start = pos_;
    ++pos_; // opening quote
    out.clear();
    for (;;) {
        size_t run = pos_;
        while (pos_ < text_.size()) {
            auto c = static_cast<unsigned char>(text_[pos_]);
            // Plain ASCII is gathered in one run and appended together; the loop stops only for a
            // byte that ends the string, starts an escape or needs checking.
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
            ++pos_;
        }
        out.append(text_.substr(run, pos_ - run));
        if (atEnd()) return fail(start, "string without its closing '\"'");
        auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            ++pos_;
            return true;
        }
        if (c == '\\') {
            if (!parseEscape(out)) return false;
        } else if (c < 0x20) {
            return fail(pos_, "control character in a string (it must be escaped)");
        } else {
            size_t len = utf8Length(text_, pos_);
            if (len == 0) return fail(pos_, "invalid UTF-8 in a string");
            out.append(text_.substr(pos_, len));
            pos_ += len;
        }
    }
}

bool Parser::parseHex4(size_t at, uint32_t& out) {
    out = 0;
    for (size_t i = 0; i < 4; ++i) {
        int h = at + i < text_.size() ? hexValue(text_[at + i]) : -1;
        // `at` is the first digit, so two back is the backslash. pos_ is not moved here; the
        // caller does that once the digits are accepted.
        if (h < 0) return fail(at - 2, "invalid \\u escape: expected four hex digits");
        out = out * 16 + static_cast<uint32_t>(h);
    }
    return true;
}

bool Parser::parseEscape(std::string& out) {
    size_t at = pos_; // the backslash
    if (at + 1 >= text_.size()) return fail(at, "string without its closing '\"'");
    char e = text_[at + 1];
    // Set past the letter before the switch, so the one-letter escapes have nothing left to move.
    pos_ = at + 2;
    switch (e) {
    case '"':
        out += '"';
        return true;
    case '\\':
        out += '\\';
        return true;
    case '/':
        out += '/';
        return true;
    case 'b':
        out += '\b';
        return true;
    case 'f':
        out += '\f';
        return true;
    case 'n':
        out += '\n';
        return true;
    case 'r':
        out += '\r';
        return true;
    case 't':
        out += '\t';
        return true;
    case 'u':
        break;
    default:
        return fail(at, "invalid escape '\\" + std::string(1, e) + "'");
    }
    uint32_t cp = 0;
    if (!parseHex4(pos_, cp)) return false;
    pos_ += 4;
    // A low surrogate can only follow a high one, so on its own it is refused.
    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail(at, "lone surrogate in a \\u escape");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        uint32_t low = 0;
        // Four digits have just been read, so pos_ is at most the text's length and substr cannot
        // throw; a text that ends here just fails the comparison.
        if (text_.substr(pos_, 2) != "\\u") return fail(at, "lone surrogate in a \\u escape");
        if (!parseHex4(pos_ + 2, low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) return fail(at, "lone surrogate in a \\u escape");
        pos_ += 6;
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    appendUtf8(out, cp);
    return true;
}

// The number's form is checked by hand first, and only the accepted span is then converted. A '+'
// in front, a bare '.' or a missing digit therefore fails with its own message and does not depend
// on what the conversion would accept.
bool Parser::parseNumber(Number& out) {
    size_t start = pos_;
    if (text_[pos_] == '-') ++pos_;
    if (atEnd() || !isDigit(text_[pos_])) return fail(start, "invalid number: expected a digit");
    // A zero must stand alone before any fraction or exponent: 0 and 0.5 pass, 01 does not.
    if (text_[pos_] == '0') {
        ++pos_;
        if (!atEnd() && isDigit(text_[pos_])) return fail(start, "invalid number: leading zero");
    } else {
        while (!atEnd() && isDigit(text_[pos_]))
            ++pos_;
    }
    // Whether a number is an integer depends on how it is written: 2.0 and 1e3 are whole but count
    // as decimals, so integer targets refuse them.
    out.integral = true;
    if (!atEnd() && text_[pos_] == '.') {
        ++pos_;
        if (atEnd() || !isDigit(text_[pos_])) return fail(pos_, "invalid number: expected a digit after '.'");
        while (!atEnd() && isDigit(text_[pos_]))
            ++pos_;
        out.integral = false;
    }
    if (!atEnd() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        if (!atEnd() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (atEnd() || !isDigit(text_[pos_]))
            return fail(pos_, "invalid number: expected a digit in the exponent");
        while (!atEnd() && isDigit(text_[pos_]))
            ++pos_;
        out.integral = false;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    if (out.integral) {
        auto [ptr, ec] = std::from_chars(first, last, out.integer);
        // 9223372036854775808 is one above the largest 64-bit value: it stays integral with
        // fitsInt64 false and goes on to the conversion to double, so a double can still take it
        // while integer targets report the range.
        out.fitsInt64 = ec == std::errc() && ptr == last;
        if (out.fitsInt64) {
            out.value = static_cast<double>(out.integer);
            return true;
        }
        out.integer = 0;
    }
    const std::optional<double> value = parseDouble(std::string_view(first, static_cast<size_t>(last - first)));
    if (!value) return fail(start, "number out of range");
    out.value = *value;
    return true;
}

} // namespace

// Running out of memory becomes an ordinary error result, and unwinding frees whatever the parser
// had gathered. Other exceptions are not caught here.
Result parse(std::string_view text) {
    try {
        return Parser(text).run();
    } catch (const std::bad_alloc&) {
        Result r;
        r.error = "out of memory while reading the text";
        return r;
    }
}

// ---- Reading records ----

std::string Path::str() const {
    std::vector<const Path*> chain;
    // The chain runs from the innermost part outward, so it is printed in reverse. The root has no
    // parent and adds nothing, which leaves its own path empty.
    for (const Path* p = this; p && p->parent; p = p->parent)
        chain.push_back(p);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Path& p = **it;
        if (p.isIndex) {
            out += '[';
            out += std::to_string(p.index);
            out += ']';
        } else {
            // The dot goes only between parts, giving for example items[2].name.
            if (!out.empty()) out += '.';
            out += p.key;
        }
    }
    return out;
}

namespace detail {

void fail(ReadState& state, const Path& path, std::string_view reason) {
    // The first error stays and later ones are dropped, so reading may go on after a fault without
    // hiding where it began.
    if (state.error) return;
    std::string where = path.str();
    state.error = where.empty() ? std::string(reason) : where + ": " + std::string(reason);
}

namespace {
void failType(ReadState& state, const Path& path, std::string_view expected, const Value& v) {
    fail(state, path, "expected " + std::string(expected) + ", found " + std::string(describe(v)));
}

// Returns a pointer into v, or null once the error has been recorded, so callers only need to
// leave their output alone.
const Number* integerOf(const Value& v, const Path& path, ReadState& state) {
    if (v.type() != Type::Number || !v.asNumber().integral) {
        failType(state, path, "an integer", v);
        return nullptr;
    }
    if (!v.asNumber().fitsInt64) {
        fail(state, path, "integer outside the 64-bit range");
        return nullptr;
    }
    return &v.asNumber();
}
} // namespace

void readInto(const Value& v, const Path& path, int64_t& out, ReadState& state) {
    if (const Number* n = integerOf(v, path, state)) out = n->integer;
}

void readInto(const Value& v, const Path& path, int32_t& out, ReadState& state) {
    const Number* n = integerOf(v, path, state);
    if (!n) return;
    // Compared as 64-bit values before the cast: 3000000000 is reported and not wrapped to a
    // negative number.
    if (n->integer < std::numeric_limits<int32_t>::min() ||
        n->integer > std::numeric_limits<int32_t>::max()) {
        fail(state, path, std::to_string(n->integer) + " is outside the 32-bit integer range");
        return;
    }
    out = static_cast<int32_t>(n->integer);
}

void readInto(const Value& v, const Path& path, double& out, ReadState& state) {
    // Integers are welcome here too, including those beyond 64 bits, though large ones are rounded
    // to the nearest double.
    if (v.type() != Type::Number) return failType(state, path, "a number", v);
    out = v.asNumber().value;
}

void readInto(const Value& v, const Path& path, float& out, ReadState& state) {
    if (v.type() != Type::Number) return failType(state, path, "a number", v);
    double d = v.asNumber().value;
    // A double beyond float's range would make the conversion undefined.
    if (d > std::numeric_limits<float>::max() || d < -std::numeric_limits<float>::max()) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%g", d);
        fail(state, path, std::string(buf) + " is outside the range of a decimal");
        return;
    }
    out = static_cast<float>(d);
}

void readInto(const Value& v, const Path& path, bool& out, ReadState& state) {
    // Numbers are not converted: 1 gives "expected true or false, found an integer".
    if (v.type() != Type::Bool) return failType(state, path, "true or false", v);
    out = v.asBool();
}

void readInto(const Value& v, const Path& path, std::string& out, ReadState& state) {
    if (v.type() != Type::String) return failType(state, path, "a string", v);
    out = v.asString();
}

} // namespace detail

} // namespace quarro::json
