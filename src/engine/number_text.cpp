// Numbers to and from text: the C++ library's charconv where it has floating-point support, a
// checked strtod/snprintf route where it does not (the browser build's library).
#include "engine/number_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quarro {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True when `text` has exactly the shape from_chars accepts in its general format.
bool wellFormed(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    std::string rest(text.substr(i));
    for (char& c : rest) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (rest == "inf" || rest == "infinity" || rest == "nan") return true;
    size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < text.size() && isDigit(text[i])) ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == text.size();
}

} // namespace

namespace detail {

std::optional<double> parseDoublePortable(std::string_view text) {
    if (text.empty() || text.size() > 4096 || !wellFormed(text)) return std::nullopt;
    const std::string copy(text);
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    // Like from_chars: a value too large or too small for a double is refused, not rounded.
    if (errno == ERANGE) return std::nullopt;
    return value;
}

std::string formatDoublePortable(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    std::string sign = std::signbit(value) ? "-" : "";
    if (value == 0) return sign + "0";
    const double magnitude = std::fabs(value);

    // The fewest significant digits that read back exactly.
    char buffer[40];
    int precision = 1;
    for (; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, magnitude);
        if (std::strtod(buffer, nullptr) == magnitude) break;
    }
    const char* e = std::strchr(buffer, 'e');
    std::string digits;
    for (const char* p = buffer; p < e; ++p)
        if (isDigit(*p)) digits += *p;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int exponent = std::atoi(e + 1);

    std::string scientific = digits.substr(0, 1);
    if (digits.size() > 1) scientific += "." + digits.substr(1);
    char expText[16];
    std::snprintf(expText, sizeof expText, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += expText;

    std::string fixed;
    const int count = static_cast<int>(digits.size());
    if (exponent >= 0) {
        if (count <= exponent + 1) {
            // A whole number is written with its exact digits, which only differ from the shortest
            // ones past the 17th.
            char whole[400];
            std::snprintf(whole, sizeof whole, "%.0f", magnitude);
            fixed = whole;
        } else {
            fixed = digits.substr(0, static_cast<size_t>(exponent + 1)) + "." +
                    digits.substr(static_cast<size_t>(exponent + 1));
        }
    } else {
        fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
}

} // namespace detail

#if defined(_LIBCPP_VERSION)

std::optional<double> parseDouble(std::string_view text) { return detail::parseDoublePortable(text); }
std::string formatDouble(double value) { return detail::formatDoublePortable(value); }

#else

std::optional<double> parseDouble(std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string formatDouble(double value) {
    char buffer[40];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

#endif

} // namespace quarro
