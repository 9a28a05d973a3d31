// Writes RGBA pixels to a PNG file, for screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarro {

// `rgba` holds width x height pixels, the top row first; false with a reason naming the file.
bool writePng(const std::string& file, int width, int height, const std::vector<uint8_t>& rgba, std::string& error);

} // namespace quarro
