// Narrowing of the hint solutions after each move of the followed character.
#include "level/hint_narrowing.h"

#include <algorithm>
#include <string_view>

namespace quarro {

namespace {
// Returns a view into the caller's text, not a copy, so it must not outlive it; text of white
// space alone gives an empty view.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\f\v";
    size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}
} // namespace

char hintLetter(Direction direction) {
    switch (direction) {
    case Direction::UP:
        return 'U';
    case Direction::DOWN:
        return 'D';
    case Direction::LEFT:
        return 'L';
    case Direction::RIGHT:
        return 'R';
    }
    // Reached only by a value outside the four enumerators, which a cast could produce.
    return '?';
}

// The result feeds the next move's call: with RIGHT, "R U D" becomes "U D" and "L U" drops out.
std::vector<std::string> narrowHints(const std::vector<std::string>& hints, Direction moved) {
    const char letter = hintLetter(moved);
    std::vector<std::string> rest;
    for (const auto& hint : hints) {
        // The empty test comes first because front() on an empty string is undefined.
        if (hint.empty() || hint.front() != letter) continue;
        // Trimming puts the next move's letter in front, where this function and
        // offeredHintLetters look for it.
        std::string_view remaining = trimmed(std::string_view(hint).substr(1));
        if (!remaining.empty()) rest.emplace_back(remaining);
    }
    return rest;
}

std::vector<char> offeredHintLetters(const std::vector<std::string>& hints) {
    std::vector<char> letters;
    for (const auto& hint : hints)
        if (!hint.empty() && std::find(letters.begin(), letters.end(), hint.front()) == letters.end())
            letters.push_back(hint.front());
    return letters;
}

} // namespace quarro
