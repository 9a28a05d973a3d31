// Tests of the JSON writer: exact texts for escaping and numbers, and generated values read back equal.
#include "engine/json.h"
#include "engine/json_writer.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace quarro {
namespace {

const std::string replacement = "\xEF\xBF\xBD";

std::string replaced(size_t bytes) {
    std::string out;
    for (size_t i = 0; i < bytes; ++i)
        out += replacement;
    return out;
}

TEST(JsonWriterText, StringsAreEscapedExactly) {
    struct Case {
        std::string text;
        std::string written;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"plain / text", R"("plain / text")"},
        {"\"", R"("\"")"},
        {"\\", R"("\\")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\0", 1), R"("\u0000")"},
        {"\x01\x1f", R"("\u0001\u001f")"},
        {"\x7f", "\"\x7f\""},
        {"é € \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", "\"é € \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF\""},
        // Bytes that are not UTF-8: each one becomes U+FFFD.
        {"a\xff", "\"a" + replacement + "\""},
        {"\x80", "\"" + replacement + "\""},
        {"\xC0\xAF", "\"" + replaced(2) + "\""},         // overlong '/'
        {"\xED\xA0\x80", "\"" + replaced(3) + "\""},     // a surrogate
        {"\xF4\x90\x80\x80", "\"" + replaced(4) + "\""}, // above U+10FFFF
        {"\xE2\x82", "\"" + replaced(2) + "\""},         // cut off
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonWriter::quoted(c.text), c.written) << c.text;
        EXPECT_EQ(jsonQuoted(c.text), c.written) << c.text;
        EXPECT_EQ(JsonWriter().value(c.text).text(), c.written) << c.text;
    }
}

TEST(JsonWriterText, NumbersAreWrittenExactly) {
    struct Case {
        double number;
        const char* written;
    };
    const Case doubles[] = {
        {0.1, "0.1"},
        {2.0, "2"},
        {0.0, "0"},
        {-0.0, "-0.0"},
        {-1.5, "-1.5"},
        {1e300, "1e+300"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const Case& c : doubles)
        EXPECT_EQ(JsonWriter().value(c.number).text(), c.written) << c.number;

    EXPECT_EQ(JsonWriter().value(std::numeric_limits<int64_t>::min()).text(), "-9223372036854775808");
    EXPECT_EQ(JsonWriter().value(std::numeric_limits<int64_t>::max()).text(), "9223372036854775807");
    EXPECT_EQ(JsonWriter().value(std::numeric_limits<uint64_t>::max()).text(), "18446744073709551615");
    EXPECT_EQ(JsonWriter().value(static_cast<int32_t>(-3)).text(), "-3");
}

TEST(JsonWriterText, MembersAndElementsAreSeparatedByCommasOnly) {
    JsonWriter w;
    w.beginObject().key("a").beginArray().value(1).beginObject().key("b").null().endObject().value(true);
    w.endArray().key("c").beginObject().endObject().key("d").beginArray().endArray().endObject();
    EXPECT_EQ(w.text(), R"({"a":[1,{"b":null},true],"c":{},"d":[]})");

    EXPECT_EQ(JsonObjectWriter().text("k", "v\n").integer("n", -2).boolean("b", false).str(),
              R"({"k":"v\n","n":-2,"b":false})");
    EXPECT_EQ(JsonObjectWriter().str(), "{}");
    EXPECT_EQ(jsonObjectOfTexts({{"z", "1"}, {"a", "\xff"}}), "{\"a\":\"" + replacement + "\",\"z\":\"1\"}");
}

// ---- Generated values, written and read back ----

// A value as the test made it, and what the reader has to find for it.
struct Made {
    enum class Kind { Null, Bool, Signed, Unsigned, Double, String, Array, Object };
    Kind kind = Kind::Null;
    bool flag = false;
    int64_t whole = 0;
    uint64_t wholeUnsigned = 0;
    double number = 0;
    // The text given to the writer, and the text the reader has to give back.
    std::string text;
    std::string readBack;
    std::vector<Made> elements;
    // Members: a key (as a String) followed by its value.
    std::vector<std::pair<Made, Made>> members;
};

class Maker {
  public:
    explicit Maker(uint32_t seed) : random_(seed) {}

    Made value(int depth) {
        const int kinds = depth >= maxDepth ? 6 : 8;
        switch (pick(kinds)) {
        case 0:
            return {};
        case 1: {
            Made m;
            m.kind = Made::Kind::Bool;
            m.flag = pick(2) == 1;
            return m;
        }
        case 2:
            return signedNumber();
        case 3:
            return unsignedNumber();
        case 4:
            return doubleNumber();
        case 5:
            return string();
        case 6: {
            Made m;
            m.kind = Made::Kind::Array;
            for (int n = pick(5); n > 0; --n)
                m.elements.push_back(value(depth + 1));
            return m;
        }
        default: {
            Made m;
            m.kind = Made::Kind::Object;
            for (int n = pick(5); n > 0; --n)
                m.members.emplace_back(string(), value(depth + 1));
            return m;
        }
        }
    }

    Made string() {
        Made m;
        m.kind = Made::Kind::String;
        bool afterCutOff = false;
        for (int n = pick(12); n > 0; --n) {
            // A cut-off sequence followed by continuation bytes would be whole again.
            const Piece& piece =
                afterCutOff ? pieces()[0] : pieces()[static_cast<size_t>(pick(pieceCount()))];
            m.text += piece.given;
            m.readBack += piece.valid ? piece.given : replaced(piece.given.size());
            afterCutOff = piece.cutOff;
        }
        return m;
    }

  private:
    static constexpr int maxDepth = 8;

    struct Piece {
        std::string given;
        bool valid = true;
        bool cutOff = false;
    };

    static const std::vector<Piece>& pieces() {
        static const std::vector<Piece> all = [] {
            std::vector<Piece> p{{"x"},
                                 {"\""},
                                 {"\\"},
                                 {"/"},
                                 {"\x7f"},
                                 {" "},
                                 {"é"},
                                 {"\xDF\xBF"},
                                 {"€"},
                                 {"\xEF\xBF\xBF"},
                                 {"\xEE\x80\x80"},
                                 {"\xED\x9F\xBF"},
                                 {"\xF0\x9F\x98\x80"},
                                 {"\xF4\x8F\xBF\xBF"},
                                 {"\xEF\xBB\xBF"}};
            for (int c = 0; c < 0x20; ++c)
                p.push_back({std::string(1, static_cast<char>(c))});
            for (const char* bad : {"\x80", "\xBF", "\xFF", "\xFE", "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF",
                                    "\xED\xA0\x80", "\xED\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80"})
                p.push_back({bad, false, false});
            for (const char* cut : {"\xC3", "\xE2\x82", "\xF0\x9F\x98"})
                p.push_back({cut, false, true});
            return p;
        }();
        return all;
    }
    static int pieceCount() { return static_cast<int>(pieces().size()); }

    Made signedNumber() {
        Made m;
        m.kind = Made::Kind::Signed;
        static const int64_t edges[] = {0,
                                        -1,
                                        1,
                                        std::numeric_limits<int64_t>::min(),
                                        std::numeric_limits<int64_t>::max(),
                                        std::numeric_limits<int32_t>::min(),
                                        int64_t{1} << 53,
                                        -(int64_t{1} << 53) - 1};
        m.whole = pick(3) == 0 ? edges[pick(std::size(edges))] : static_cast<int64_t>(random_());
        return m;
    }

    Made unsignedNumber() {
        Made m;
        m.kind = Made::Kind::Unsigned;
        static const uint64_t edges[] = {0, static_cast<uint64_t>(std::numeric_limits<int64_t>::max()),
                                         static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1,
                                         std::numeric_limits<uint64_t>::max()};
        m.wholeUnsigned = pick(3) == 0 ? edges[pick(std::size(edges))] : random_();
        return m;
    }

    Made doubleNumber() {
        Made m;
        m.kind = Made::Kind::Double;
        using limits = std::numeric_limits<double>;
        static const double edges[] = {0.0,
                                       -0.0,
                                       limits::min(),
                                       -limits::min(),
                                       limits::denorm_min(),
                                       limits::max(),
                                       -limits::max(),
                                       1e-300,
                                       0.1,
                                       1e21,
                                       9007199254740993.0,
                                       123456789012345680000.0,
                                       0.5,
                                       -2.0};
        switch (pick(3)) {
        case 0:
            m.number = edges[pick(std::size(edges))];
            break;
        case 1: {
            // Any finite double, from its bits.
            do
                m.number = std::bit_cast<double>(random_());
            while (!std::isfinite(m.number));
            break;
        }
        default:
            m.number = static_cast<double>(static_cast<int64_t>(random_() >> pick(64)));
            break;
        }
        return m;
    }

    int pick(size_t count) { return static_cast<int>(random_() % count); }
    int pick(int count) { return pick(static_cast<size_t>(count)); }

    std::mt19937_64 random_;
};

void write(const Made& m, JsonWriter& w) {
    switch (m.kind) {
    case Made::Kind::Null:
        w.null();
        break;
    case Made::Kind::Bool:
        w.value(m.flag);
        break;
    case Made::Kind::Signed:
        w.value(m.whole);
        break;
    case Made::Kind::Unsigned:
        w.value(m.wholeUnsigned);
        break;
    case Made::Kind::Double:
        w.value(m.number);
        break;
    case Made::Kind::String:
        w.value(m.text);
        break;
    case Made::Kind::Array:
        w.beginArray();
        for (const Made& e : m.elements)
            write(e, w);
        w.endArray();
        break;
    case Made::Kind::Object:
        w.beginObject();
        for (const auto& [key, value] : m.members) {
            w.key(key.text);
            write(value, w);
        }
        w.endObject();
        break;
    }
}

// Whether `v` is what the reader has to give for `m`; the first difference is named in `why`.
bool same(const Made& m, const json::Value& v, std::string& why) {
    const auto differ = [&](const std::string& what) {
        why = what;
        return false;
    };
    switch (m.kind) {
    case Made::Kind::Null:
        return v.isNull() || differ("expected null");
    case Made::Kind::Bool:
        return (v.type() == json::Type::Bool && v.asBool() == m.flag) || differ("expected a bool");
    case Made::Kind::Signed: {
        const json::Number& n = v.asNumber();
        if (v.type() != json::Type::Number || !n.integral || !n.fitsInt64 || n.integer != m.whole)
            return differ("expected " + std::to_string(m.whole));
        return true;
    }
    case Made::Kind::Unsigned: {
        const json::Number& n = v.asNumber();
        if (v.type() != json::Type::Number || !n.integral) return differ("expected a whole number");
        // Above the int64 range the reader gives the nearest double.
        if (m.wholeUnsigned > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return (!n.fitsInt64 && n.value == static_cast<double>(m.wholeUnsigned)) ||
                   differ("expected the double nearest " + std::to_string(m.wholeUnsigned));
        return (n.fitsInt64 && static_cast<uint64_t>(n.integer) == m.wholeUnsigned) ||
               differ("expected " + std::to_string(m.wholeUnsigned));
    }
    case Made::Kind::Double:
        return (v.type() == json::Type::Number &&
                std::bit_cast<uint64_t>(v.asNumber().value) == std::bit_cast<uint64_t>(m.number)) ||
               differ("expected the double " + JsonWriter().value(m.number).text());
    case Made::Kind::String:
        return (v.type() == json::Type::String && v.asString() == m.readBack) || differ("expected a string");
    case Made::Kind::Array: {
        if (v.type() != json::Type::Array || v.asArray().size() != m.elements.size())
            return differ("expected an array of " + std::to_string(m.elements.size()));
        for (size_t i = 0; i < m.elements.size(); ++i)
            if (!same(m.elements[i], v.asArray()[i], why))
                return differ("[" + std::to_string(i) + "] " + why);
        return true;
    }
    case Made::Kind::Object: {
        if (v.type() != json::Type::Object || v.asObject().size() != m.members.size())
            return differ("expected an object of " + std::to_string(m.members.size()));
        for (size_t i = 0; i < m.members.size(); ++i) {
            const json::Member& member = v.asObject()[i];
            if (member.key != m.members[i].first.readBack)
                return differ("member " + std::to_string(i) + ": key");
            if (!same(m.members[i].second, member.value, why)) return differ(member.key + ": " + why);
        }
        return true;
    }
    }
    return false;
}

TEST(JsonWriterRoundTrip, GeneratedValuesReadBackAsWritten) {
    Maker maker(20240611);
    for (int round = 0; round < 3000; ++round) {
        const Made made = maker.value(0);
        JsonWriter w;
        write(made, w);
        json::Result read = json::parse(w.text());
        ASSERT_TRUE(read.ok()) << "round " << round << ": " << read.error << "\n" << w.text();
        std::string why;
        ASSERT_TRUE(same(made, *read.value, why)) << "round " << round << ": " << why << "\n" << w.text();
    }
}

TEST(JsonWriterRoundTrip, FlatObjectsReadBackAsWritten) {
    Maker maker(7);
    for (int round = 0; round < 1000; ++round) {
        const Made key = maker.string();
        const Made text = maker.string();
        const auto number = static_cast<int64_t>(round) * 7919 - 4000000;
        const std::string written = JsonObjectWriter().text(key.text, text.text).integer("n", number).str();
        json::Result read = json::parse(written);
        ASSERT_TRUE(read.ok()) << read.error << "\n" << written;
        const json::Object& members = read.value->asObject();
        ASSERT_EQ(members.size(), 2u) << written;
        EXPECT_EQ(members[0].key, key.readBack) << written;
        EXPECT_EQ(members[0].value.asString(), text.readBack) << written;
        EXPECT_EQ(members[1].value.asNumber().integer, number) << written;
    }
}

} // namespace
} // namespace quarro
