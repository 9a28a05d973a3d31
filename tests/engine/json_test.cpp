// Tests of the JSON reader: valid texts, every kind of refusal, and the record reading rules.
#include "engine/json.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace quarro {
namespace {

using json::Type;

// Runs the JSON parser and the record reader over tables of texts and checks the values, the
// limits and the exact wording of errors. A parse gives either a value or an error text. parseInto
// goes one step further and fills a struct through the readFields overloads, naming the path of a
// field that does not fit. parseOk and readDoc serve texts that should succeed: on failure they
// record it and return an empty value, so the calling test carries on. The refusal tables call the
// parser and parseInto directly.
json::Value parseOk(std::string_view text) {
    json::Result r = json::parse(text);
    EXPECT_TRUE(r.ok()) << r.error;
    return r.ok() ? std::move(*r.value) : json::Value();
}

TEST(JsonParse, ReadsEveryKindOfValueAndKeepsKeyOrder) {
    json::Value v = parseOk(R"( {"z": null, "a": [true, false, 12, -3.5, "x"], "m": {"k": {}}, "e": []} )");
    // Stops the test if parsing failed or gave another type, before the value is used as an
    // object.
    ASSERT_EQ(v.type(), Type::Object);
    const auto& members = v.asObject();
    // The count is asserted first because the lines below index the members directly. Their order
    // is that of the text, not alphabetical: "z" comes before "a".
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(members[0].key, "z");
    EXPECT_EQ(members[1].key, "a");
    EXPECT_EQ(members[2].key, "m");
    EXPECT_EQ(members[3].key, "e");
    EXPECT_TRUE(members[0].value.isNull());
    const auto& a = members[1].value.asArray();
    ASSERT_EQ(a.size(), 5u);
    EXPECT_TRUE(a[0].asBool());
    EXPECT_FALSE(a[1].asBool());
    EXPECT_EQ(a[2].asNumber().integer, 12);
    EXPECT_DOUBLE_EQ(a[3].asNumber().value, -3.5);
    EXPECT_EQ(a[4].asString(), "x");
    // find() gives null for an absent key, so the pointer is checked before the next line follows
    // it.
    ASSERT_NE(v.find("m"), nullptr);
    EXPECT_EQ(v.find("m")->find("k")->type(), Type::Object);
    EXPECT_EQ(v.find("M"), nullptr); // keys are case sensitive
}

TEST(JsonParse, NumbersKeepIntegerExactnessAndFractionFlag) {
    // `integral` describes how the number is written, not its value: "1.0" and "1e2" are whole
    // numbers but have a fraction or an exponent, so the flag is false. `fitsInt64` is a separate
    // question: 9223372036854775808 is integral but one above INT64_MAX, so only its double value
    // can be used.
    struct Case {
        const char* text;
        bool integral;
        bool fitsInt64;
        int64_t integer;
        double value;
    };
    const Case cases[] = {
        {"0", true, true, 0, 0},
        {"-0", true, true, 0, 0},
        {"2147483648", true, true, 2147483648LL, 2147483648.0},
        {"9223372036854775807", true, true, INT64_MAX, 9223372036854775807.0},
        {"-9223372036854775808", true, true, INT64_MIN, -9223372036854775808.0},
        {"9223372036854775808", true, false, 0, 9223372036854775808.0},
        {"1.0", false, false, 0, 1.0},
        {"1e2", false, false, 0, 100.0},
        {"-2.5E-3", false, false, 0, -0.0025},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        json::Value v = parseOk(c.text);
        ASSERT_EQ(v.type(), Type::Number);
        EXPECT_EQ(v.asNumber().integral, c.integral);
        EXPECT_EQ(v.asNumber().fitsInt64, c.fitsInt64);
        // For numbers that do not fit, the zero in the table is only a filler and is not compared.
        if (c.fitsInt64) {
            EXPECT_EQ(v.asNumber().integer, c.integer);
        }
        EXPECT_DOUBLE_EQ(v.asNumber().value, c.value);
    }
}

TEST(JsonParse, DecodesEscapesAndKeepsUtf8) {
    struct Case {
        const char* text;
        // A std::string and not a plain pointer, because the last case expects one zero byte,
        // which would end a C string and leave it empty.
        std::string expected;
    };
    const Case cases[] = {
        {R"("a\"b\\c\/d")", "a\"b\\c/d"},
        {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
        {R"("\u00e9\u00C9")", "\xC3\xA9\xC3\x89"},
        {R"("\u20AC")", "\xE2\x82\xAC"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {"\"\xC3\xA7ok \xE2\x82\xAC \xF0\x9F\x98\x80\"", "\xC3\xA7ok \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {R"("\u0000")", std::string(1, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        json::Value v = parseOk(c.text);
        EXPECT_EQ(v.asString(), c.expected);
    }
}

TEST(JsonParse, DuplicateKeysAreKeptAndTheLastWins) {
    json::Value v = parseOk(R"({"id": 1, "id": 2})");
    // Both members stay in the list while find() returns the later one, so code that walks
    // asObject() sees a key that a lookup passes over.
    EXPECT_EQ(v.asObject().size(), 2u);
    EXPECT_EQ(v.find("id")->asNumber().integer, 2);
}

TEST(JsonParse, SkipsALeadingByteOrderMark) {
    // The bytes EF BB BF are the mark in UTF-8. The brace can follow directly in the literal
    // because it is not a hex digit and so ends the last escape.
    json::Value v = parseOk("\xEF\xBB\xBF{\"a\":1}");
    EXPECT_EQ(v.find("a")->asNumber().integer, 1);
}

TEST(JsonParse, RefusesBadTextNamingLineColumnAndReason) {
    struct Case {
        std::string text;
        std::string error;
    };
    // Lines and columns count from 1, and columns count characters, not bytes: in "[1 2]" the 2 is
    // at column 4. Most errors point at the start of the offending item, but "1." points at column
    // 3, where the missing digit should be. The 65th open bracket is refused as soon as it is met,
    // so 65 and 100000 brackets give the same message. The size limit is 4194304 bytes, and the
    // last case is one byte over.
    const Case cases[] = {
        {"{\n  \"a\": 1\n  \"b\": 2\n}", "line 3, column 3: expected ',' or '}', found '\"'"},
        {"[1 2]", "line 1, column 4: expected ',' or ']', found '2'"},
        {"[1,]", "line 1, column 4: expected a value, found ']'"},
        {"", "line 1, column 1: expected a value, found the end of the text"},
        {"  \n ", "line 2, column 2: expected a value, found the end of the text"},
        {"[1", "line 1, column 3: expected ',' or ']', found the end of the text"},
        {"{\"a\" 1}", "line 1, column 6: expected ':', found '1'"},
        {"{1: 2}", "line 1, column 2: expected a key in double quotes, found '1'"},
        {"{\"a\": 1,}", "line 1, column 9: expected a key in double quotes, found '}'"},
        {"tru", "line 1, column 1: expected a value, found 't'"},
        {"nul", "line 1, column 1: expected a value, found 'n'"},
        {"NaN", "line 1, column 1: expected a value, found 'N'"},
        {"+1", "line 1, column 1: expected a value, found '+'"},
        {"01", "line 1, column 1: invalid number: leading zero"},
        {"-", "line 1, column 1: invalid number: expected a digit"},
        {"1.", "line 1, column 3: invalid number: expected a digit after '.'"},
        {"1e+", "line 1, column 4: invalid number: expected a digit in the exponent"},
        {"1e400", "line 1, column 1: number out of range"},
        {"\"abc", "line 1, column 1: string without its closing '\"'"},
        {"\"a\tb\"", "line 1, column 3: control character in a string (it must be escaped)"},
        {"[\"\\x\"]", "line 1, column 3: invalid escape '\\x'"},
        {"\"\\u12G4\"", "line 1, column 2: invalid \\u escape: expected four hex digits"},
        {"\"\\ud800\"", "line 1, column 2: lone surrogate in a \\u escape"},
        {"\"\\udc00\"", "line 1, column 2: lone surrogate in a \\u escape"},
        {"\"\\ud800\\u0041\"", "line 1, column 2: lone surrogate in a \\u escape"},
        {"\"\xC3\"", "line 1, column 2: invalid UTF-8 in a string"},
        {"\"\xC0\xAF\"", "line 1, column 2: invalid UTF-8 in a string"},         // overlong
        {"\"\xED\xA0\x80\"", "line 1, column 2: invalid UTF-8 in a string"},     // encoded surrogate
        {"\"\xF4\x90\x80\x80\"", "line 1, column 2: invalid UTF-8 in a string"}, // above U+10FFFF
        {"\"\x80\"", "line 1, column 2: invalid UTF-8 in a string"},             // stray continuation
        {"[\"\xC3\xA9\", x]", "line 1, column 7: expected a value, found 'x'"},  // columns count characters
        {"{} x", "line 1, column 4: unexpected 'x' after the end of the value"},
        {"[] []", "line 1, column 4: unexpected '[' after the end of the value"},
        {"1 \x01", "line 1, column 3: unexpected byte 0x01 after the end of the value"},
        {std::string(65, '[') + std::string(65, ']'), "line 1, column 65: nesting deeper than 64"},
        {std::string(100000, '['), "line 1, column 65: nesting deeper than 64"},
        {std::string(json::maxTextBytes + 1, ' '), "text larger than 4 MiB (4194305 bytes)"},
    };
    for (const auto& c : cases) {
        // Shortens the trace, since the largest text here is over 4 MiB.
        SCOPED_TRACE(c.text.substr(0, 40));
        json::Result r = json::parse(c.text);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(JsonParse, AcceptsTheLimitsThemselves) {
    // Exactly 64 levels, one fewer than the shortest nesting that the refusal table expects to
    // fail.
    std::string deepest = std::string(64, '[') + std::string(64, ']');
    EXPECT_TRUE(json::parse(deepest).ok());
    // One bracket, maxTextBytes - 2 blanks and one bracket make exactly maxTextBytes, the largest
    // size accepted.
    std::string largest = "[" + std::string(json::maxTextBytes - 2, ' ') + "]";
    EXPECT_TRUE(json::parse(largest).ok());
}

TEST(JsonParse, NeverThrowsOrCrashesOnMangledText) {
    // Holds nesting, escapes, a surrogate pair, an exponent and all the literal words, so that
    // random edits can damage each part of the grammar.
    const std::string seed = R"({"level":[{"row":[{"id":1,"type":"o","visible":true,"events":[]}]}],)"
                             R"("s":"\u00e9\ud83d\ude00","n":-1.5e3,"b":[true,false,null]})";
    // A fixed seed repeats the same texts on each run, so a failure can be reproduced. The
    // standard leaves the distributions' algorithm open, so another standard library may produce
    // different texts.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 3000; ++round) {
        std::string text = seed;
        // One to four edits, while round % 3 picks their kind. As 3 and 4 share no factor, all 12
        // combinations occur, 250 times each in 3000 rounds. Round 5 makes two insertions.
        int edits = 1 + round % 4;
        for (int e = 0; e < edits; ++e) {
            // The range is worked out again for each edit because the length changes. The text
            // cannot become empty, as at most four characters are erased from a much longer seed,
            // so size() - 1 does not wrap around.
            size_t at = std::uniform_int_distribution<size_t>(0, text.size() - 1)(rng);
            switch (round % 3) {
            case 0:
                text[at] = static_cast<char>(byte(rng));
                break;
            case 1:
                text.erase(at, 1);
                break;
            default:
                // The literal has nine characters, and a remainder of 9 picks its closing zero, so
                // zero bytes are inserted as well as punctuation.
                text.insert(at, 1, "[]{}\",:\\u"[static_cast<size_t>(byte(rng)) % 10]);
                break;
            }
        }
        json::Result r = json::parse(text);
        // Exactly one of the two must hold: a value with no error text, or a failure with one. A
        // failure without a message makes both sides false and is caught here.
        EXPECT_NE(r.ok(), !r.error.empty());
    }
}

// Wraps a default value in `depth` one-element lists, from the inside out, so nested(2) is a list
// in a list around that value. It uses a loop and moves, because recursion or copying would not
// suit a depth of 100000.
json::Value nested(size_t depth) {
    json::Value v;
    for (size_t i = 0; i < depth; ++i) {
        json::Array a;
        a.push_back(std::move(v));
        v = json::Value(std::move(a));
    }
    return v;
}

TEST(JsonValue, DeepTreesAreDestroyedWithoutRecursion) {
    // Far deeper than the parser allows; a recursive teardown would overflow the stack here.
    json::Value target = nested(100000);
    target = json::Value(true); // the old tree is dropped by assignment
    EXPECT_TRUE(target.asBool());

    // Repeats the check for a deep tree held under an object's key. The inner block below ends the
    // value's life on that line, so the teardown happens inside the test body.
    json::Object o;
    o.push_back(json::Member{"k", nested(100000)});
    { json::Value object(std::move(o)); }
}

// ---- Record reading ----

namespace records {
// The initial values matter: a field that is absent or null in the text keeps them, and
// AbsentAndNullFieldsLeaveEmptyValues checks for them.
struct Cell {
    int32_t id = 0;
    std::string type;
    bool visible = false;
    std::vector<int32_t> target;
};
struct Row {
    std::vector<Cell> row;
};
// Has a field for each kind the reader tests cover: both integer widths, both decimal widths, a
// flag, text, a nested record, and lists of records and of strings.
struct Doc {
    int32_t count = 0;
    int64_t big = 0;
    double ratio = 0;
    float angle = 0;
    bool flag = false;
    std::string name;
    std::vector<Row> level;
    Cell single;
    std::vector<std::string> words;
};
// The reader finds these overloads through the namespace of their arguments, so each must stay in
// the same namespace as its struct. field() returns the reader, which allows the calls to be
// chained.
void readFields(json::ObjectReader& r, Cell& c) {
    r.field("id", c.id).field("type", c.type).field("visible", c.visible).field("target", c.target);
}
void readFields(json::ObjectReader& r, Row& row) {
    // Reading a list of Cell uses the Cell overload for each element, which is how paths such as
    // level[2].row[0].id come about.
    r.field("row", row.row);
}
void readFields(json::ObjectReader& r, Doc& d) {
    r.field("count", d.count)
        .field("big", d.big)
        .field("ratio", d.ratio)
        .field("angle", d.angle)
        .field("flag", d.flag)
        .field("name", d.name)
        .field("level", d.level)
        .field("single", d.single)
        .field("words", d.words);
}
} // namespace records

records::Doc readDoc(std::string_view text) {
    std::string error;
    auto doc = json::parseInto<records::Doc>(text, error);
    EXPECT_TRUE(doc.has_value()) << error;
    return doc.value_or(records::Doc{});
}

TEST(JsonRead, ReadsFieldsByExactNameAndIgnoresUnknownKeys) {
    // "Count" differs from "count" only in case and comes later, so it would overwrite the value
    // if names were matched loosely. "extra" has no field, and its nested content must be passed
    // over without an error.
    records::Doc d = readDoc(R"({"count": -2147483648, "big": 9223372036854775807, "ratio": 2, "angle": 90.5,
        "flag": true, "name": "n\u00e9", "Count": 5, "extra": {"deep": [1, 2]},
        "level": [{"row": [{"id": 7, "type": "o", "visible": true, "target": [1, 2]}]}, {"row": []}],
        "single": {"id": 2147483647}, "words": ["a", "b"]})");
    // The integers in this text are the extreme values of their types, so reading through a
    // narrower type or a double would change them.
    EXPECT_EQ(d.count, INT32_MIN);
    EXPECT_EQ(d.big, INT64_MAX);
    EXPECT_DOUBLE_EQ(d.ratio, 2.0); // decimals accept integers
    EXPECT_FLOAT_EQ(d.angle, 90.5f);
    EXPECT_TRUE(d.flag);
    EXPECT_EQ(d.name, "n\xC3\xA9");
    ASSERT_EQ(d.level.size(), 2u);
    ASSERT_EQ(d.level[0].row.size(), 1u);
    EXPECT_EQ(d.level[0].row[0].id, 7);
    EXPECT_EQ(d.level[0].row[0].type, "o");
    EXPECT_EQ(d.level[0].row[0].target, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(d.level[1].row.empty());
    EXPECT_EQ(d.single.id, INT32_MAX);
    EXPECT_EQ(d.words, (std::vector<std::string>{"a", "b"}));
}

TEST(JsonRead, AbsentAndNullFieldsLeaveEmptyValues) {
    // A missing key and an explicit null must give the same record. This holds for a field itself;
    // null as an element of a list is refused, as the "words" case in WrongTypesNameTheFieldPath
    // shows.
    for (const char* text :
         {R"({})", R"({"count": null, "big": null, "ratio": null, "flag": null, "name": null,
                                 "level": null, "single": null, "words": null})"}) {
        SCOPED_TRACE(text);
        records::Doc d = readDoc(text);
        EXPECT_EQ(d.count, 0);
        EXPECT_EQ(d.big, 0);
        EXPECT_EQ(d.ratio, 0.0);
        EXPECT_FALSE(d.flag);
        EXPECT_TRUE(d.name.empty());
        EXPECT_TRUE(d.level.empty());
        EXPECT_EQ(d.single.id, 0);
        EXPECT_TRUE(d.single.type.empty());
        EXPECT_TRUE(d.words.empty());
    }
}

TEST(JsonRead, LastOfDuplicateKeysWins) {
    EXPECT_EQ(readDoc(R"({"count": 1, "count": 2})").count, 2);
}

TEST(JsonRead, WrongTypesNameTheFieldPath) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Paths join keys with dots and count list elements from 0, so level[2].row[0].id is the first
    // cell of the third row. An error at the root has no path, and a syntax error keeps the
    // parser's line and column. 1e2 is refused for an integer field although it equals 100.
    // 4294967296 is 2 to the power 32 and would turn into 0 if cut to 32 bits. 1e39 fits a double
    // but not the float field `angle`.
    const Case cases[] = {
        {R"({"level": [{"row": []}, {"row": []}, {"row": [{"id": "x"}]}]})",
         "level[2].row[0].id: expected an integer, found a string"},
        {R"({"count": 1.5})", "count: expected an integer, found a decimal number"},
        {R"({"count": 1e2})", "count: expected an integer, found a decimal number"},
        {R"({"count": 2147483648})", "count: 2147483648 is outside the 32-bit integer range"},
        {R"({"count": -2147483649})", "count: -2147483649 is outside the 32-bit integer range"},
        {R"({"single": {"target": [1, 4294967296]}})",
         "single.target[1]: 4294967296 is outside the 32-bit integer range"},
        {R"({"big": 9223372036854775808})", "big: integer outside the 64-bit range"},
        {R"({"flag": 1})", "flag: expected true or false, found an integer"},
        {R"({"flag": "true"})", "flag: expected true or false, found a string"},
        {R"({"name": 3})", "name: expected a string, found an integer"},
        {R"({"ratio": "1"})", "ratio: expected a number, found a string"},
        {R"({"angle": 1e39})", "angle: 1e+39 is outside the range of a decimal"},
        {R"({"words": "a"})", "words: expected a list, found a string"},
        {R"({"words": ["a", null]})", "words[1]: expected a string, found null"},
        {R"({"level": [[]]})", "level[0]: expected an object, found a list"},
        {R"({"single": []})", "single: expected an object, found a list"},
        {R"({"count": "a", "name": 3})", "count: expected an integer, found a string"}, // the first error
        {R"([])", "expected an object, found a list"},
        {R"({"count": )", "line 1, column 11: expected a value, found the end of the text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Declared inside the loop so that each case starts with an empty text and a message left
        // from the case before cannot match.
        std::string error;
        auto doc = json::parseInto<records::Doc>(c.text, error);
        EXPECT_FALSE(doc.has_value());
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
} // namespace quarro
