// Number text: the library-independent route must read and write exactly what the C++ library's
// charconv does, since the browser build uses it for the simulator's JSON and every option.
#include "engine/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace quarro {
namespace {

TEST(NumberText, ShortestTextMatchesTheLibraryOnRandomAndEdgeValues) {
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 100.0, 1e20, 1e21, 1e22, 123456789012345680.0,
                                  1e-5, 1e-7, 0.001, 1.0 / 3.0, 2.0 / 3.0, 1e300, 5e-324, 2.2250738585072014e-308,
                                  std::numeric_limits<double>::max(), 1234.5, 9.999999999999999e22, 0.3, 65536.0};
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        // Random bit patterns cover every exponent; small decimals cover what the game writes.
        double bits = std::bit_cast<double>(random());
        if (std::isfinite(bits)) values.push_back(bits);
        values.push_back(static_cast<double>(random() % 100000) / 100.0);
        values.push_back(static_cast<float>(static_cast<double>(random() % 1000000) / 1000.0));
    }
    for (double v : values) {
        ASSERT_EQ(detail::formatDoublePortable(v), formatDouble(v)) << "bits " << std::bit_cast<uint64_t>(v);
        ASSERT_EQ(parseDouble(formatDouble(v)), v);
    }
}

TEST(NumberText, ParsingAcceptsAndRefusesWhatTheLibraryDoes) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"0", 0.0},          {"-2.5", -2.5},      {"1e3", 1000.0},     {"1E-2", 0.01},   {"007.50", 7.5},
        {".5", 0.5},         {"5.", 5.0},         {"1e400", {}},       {"", {}},         {"+1", {}},
        {" 1", {}},          {"1 ", {}},          {"1e", {}},          {"e5", {}},       {"-", {}},
        {"0x10", {}},        {"1.2.3", {}},       {"1,5", {}},         {"--1", {}},      {"1e+", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detail::parseDoublePortable(c.text), c.expected) << '"' << c.text << '"';
        EXPECT_EQ(parseDouble(c.text), c.expected) << '"' << c.text << '"';
    }
    // Not finite, but read: the callers decide whether infinity is a value they take.
    for (const char* text : {"inf", "-inf", "INF", "nan"}) {
        EXPECT_TRUE(detail::parseDoublePortable(text).has_value()) << text;
        EXPECT_TRUE(parseDouble(text).has_value()) << text;
    }
}

} // namespace
} // namespace quarro
