// Line breaking and alignment of interface texts, independent of fonts and GL.
#include "platform/text_layout.h"

#include <cmath>

namespace quarro {

namespace {
// UTF-8 bytes after the first of a character have the form 10xxxxxx, so masking the top two bits
// tells them apart.
bool continuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Needs i < text.size(). From 0 in "é", which is two bytes long, it returns 2, so no cut lands
// inside a character.
size_t nextCodePoint(std::string_view text, size_t i) {
    ++i;
    while (i < text.size() && continuationByte(text[i]))
        ++i;
    return i;
}

// Dropping '\r' as well makes "\r\n" break like "\n".
size_t trimEnd(std::string_view text, size_t begin, size_t end) {
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\r'))
        --end;
    return end;
}

// The longest prefix of [begin, end) that fits, but at least one character so that the text advances.
TextLine fittingPrefix(std::string_view text, size_t begin, size_t end, int maxWidth,
                       const MeasureText& measure) {
    size_t first = begin;
    while (first < end && text[first] == ' ')
        ++first;
    // The caller passes a range holding a word, so `first` stops on a visible character. Leading
    // spaces stay in the piece, but a piece never consists of them alone.
    size_t cut = nextCodePoint(text, first);
    TextLine best{begin, cut, measure(text.substr(begin, cut - begin))};
    while (cut < end) {
        size_t next = nextCodePoint(text, cut);
        // The whole prefix is measured each time, since kerning can make it differ from the sum of
        // its characters.
        int w = measure(text.substr(begin, next - begin));
        if (w > maxWidth) break;
        best = {begin, next, w};
        cut = next;
    }
    return best;
}

// Greedy: with 10 px characters and maxWidth 50, "aa bb cc" accepts "aa" (20) and "aa bb" (50),
// then 80 is too wide, so [0,5) is pushed and "cc" starts the next line at 6.
void breakParagraph(std::string_view text, size_t begin, size_t end, int maxWidth, const MeasureText& measure,
                    std::vector<TextLine>& out) {
    size_t before = out.size();
    size_t lineStart = begin;
    TextLine accepted{begin, begin, 0};
    bool lineHasWord = false;
    size_t i = begin;
    while (i < end) {
        size_t wordStart = i;
        while (wordStart < end && text[wordStart] == ' ')
            ++wordStart;
        if (wordStart == end) break;
        size_t wordEnd = wordStart;
        while (wordEnd < end && text[wordEnd] != ' ')
            ++wordEnd;
        // Measured from the line's start, so the spaces between words and a paragraph's
        // indentation count.
        int w = measure(text.substr(lineStart, wordEnd - lineStart));
        if (w <= maxWidth) {
            accepted = {lineStart, wordEnd, w};
            lineHasWord = true;
            i = wordEnd;
        } else if (lineHasWord) {
            out.push_back(accepted);
            // The spaces at the break belong to neither line; the word is measured again as the
            // first of its line.
            lineStart = i = wordStart;
            lineHasWord = false;
        } else {
            TextLine piece = fittingPrefix(text, lineStart, wordEnd, maxWidth, measure);
            out.push_back(piece);
            // The rest of the split word opens the next line, where later words may join it.
            lineStart = i = piece.end;
        }
    }
    if (lineHasWord) out.push_back(accepted);
    // A paragraph of nothing (or only spaces) still takes a line, as a blank line does.
    if (out.size() == before) out.push_back({begin, begin, 0});
}
} // namespace

std::vector<TextLine> breakLines(std::string_view text, int maxWidth, const MeasureText& measure) {
    std::vector<TextLine> lines;
    if (text.empty()) return lines;
    size_t begin = 0;
    // `<=` gives a text ending in '\n' its last blank line: "a\n" yields [0,1) and [2,2).
    while (begin <= text.size()) {
        size_t nl = text.find('\n', begin);
        size_t end = nl == std::string_view::npos ? text.size() : nl;
        size_t trimmed = trimEnd(text, begin, end);
        if (maxWidth > 0)
            breakParagraph(text, begin, trimmed, maxWidth, measure, lines);
        else {
            int w = trimmed > begin ? measure(text.substr(begin, trimmed - begin)) : 0;
            lines.push_back({begin, trimmed, w});
        }
        if (nl == std::string_view::npos) break;
        begin = nl + 1;
    }
    return lines;
}

int lineOffset(Text::Align align, int width, int lineWidth) {
    switch (align) {
    case Text::Align::Left:
        return 0;
    case Text::Align::Center:
        // Floor also rounds down when the line is wider than the block: -3 gives -2, where integer
        // division would give -1.
        return static_cast<int>(std::floor(static_cast<float>(width - lineWidth) / 2.0f));
    case Text::Align::Right:
        return width - lineWidth;
    }
    return 0;
}

UiBox placeTextBlock(const UiBox& box, int width, int height, Text::Align align, Text::VAlign valign) {
    float w = static_cast<float>(width), h = static_cast<float>(height);
    float x = box.min.x;
    switch (align) {
    case Text::Align::Left:
        x = box.min.x;
        break;
    case Text::Align::Center:
        x = box.centre().x - w / 2;
        break;
    case Text::Align::Right:
        x = box.max.x - w;
        break;
    }
    float y = box.min.y;
    switch (valign) {
    case Text::VAlign::Top:
        // y grows upward, so the block's lower edge lies its height below the box's top.
        y = box.max.y - h;
        break;
    case Text::VAlign::Middle:
        y = box.centre().y - h / 2;
        break;
    case Text::VAlign::Bottom:
        y = box.min.y;
        break;
    }
    // Only the lower-left corner is rounded; adding the whole size keeps the block exactly as
    // large as its texture. A 50 px text centred in 0..101 starts at 25.5 and lands on 26..76.
    Vec2 at{std::round(x), std::round(y)};
    return {at, at + Vec2{w, h}};
}

} // namespace quarro
