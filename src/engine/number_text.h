// Numbers to and from text the same way on every compiler: whole-string parsing and the shortest
// text that reads back as the same double, with no locale involved.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace quarro {

// The whole of `text` as a double in the form [-]digits[.digits][e[+|-]digits] (also "inf" and
// "nan"); nothing else, no blanks, no leading '+'. Out of range is nothing.
std::optional<double> parseDouble(std::string_view text);

// The whole of `text` as a whole number of type T: decimal digits, with a leading '-' for a signed
// type; nothing else, no blanks, no '+'. Out of range is nothing.
template <class T> std::optional<T> parseWhole(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The shortest decimal text that reads back as `value`, fixed or scientific, whichever is shorter
// (fixed on a tie), as the C++ library's shortest form writes it.
std::string formatDouble(double value);

namespace detail {
// The library-independent versions, used where the C++ library has no floating-point charconv;
// compiled everywhere so they can be checked against the library's own.
std::optional<double> parseDoublePortable(std::string_view text);
std::string formatDoublePortable(double value);
} // namespace detail

} // namespace quarro
