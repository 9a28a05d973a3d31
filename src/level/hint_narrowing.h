// The hint solutions as the player walks them: each move keeps the solutions that start with it.
#pragma once

#include "level/level_data.h"

#include <string>
#include <vector>

namespace quarro {

// "L", "R", "U" or "D".
char hintLetter(Direction direction);

// The texts that begin with the move's letter, each without that letter and trimmed of
// surrounding white space; texts left empty are dropped.
std::vector<std::string> narrowHints(const std::vector<std::string>& hints, Direction moved);

// The distinct first letters of the texts, in first-seen order: the moves a hint offers now.
std::vector<char> offeredHintLetters(const std::vector<std::string>& hints);

} // namespace quarro
