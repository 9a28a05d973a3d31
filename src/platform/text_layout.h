// Where the words of an interface text go: line breaks to a width and alignment in a box.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "engine/ui.h"

namespace quarro {

// One line of a laid-out text: a byte range of the source string (trailing spaces dropped).
struct TextLine {
    size_t begin = 0;
    size_t end = 0;
    int width = 0; // pixels, as the measure said
};

// The pixel width of a run of UTF-8 text in the font being laid out.
using MeasureText = std::function<int(std::string_view)>;

// Breaks at '\n' always and, when maxWidth > 0, between words so that each line fits; a word
// wider than the whole width is broken between characters. An empty text has no lines.
std::vector<TextLine> breakLines(std::string_view text, int maxWidth, const MeasureText& measure);

// Left edge of a line of `lineWidth` pixels inside `width` pixels, whole pixels so glyphs stay crisp.
int lineOffset(Text::Align align, int width, int lineWidth);

// Where a block of rendered text (size in pixels) sits in a box (y upward); whole-pixel corners.
UiBox placeTextBlock(const UiBox& box, int width, int height, Text::Align align, Text::VAlign valign);

} // namespace quarro
