// Line breaking and alignment of interface texts, measured with a fixed-width stand-in font.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/text_layout.h"

namespace quarro {
namespace {

// Every character (code point, not byte) is 10 px wide, spaces included.
int tenPerCharacter(std::string_view run) {
    int n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "İş", four bytes long,
    // counts as two characters and measures 20 px.
    for (char c : run)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n * 10;
}

// Cuts each line out of the text by its byte offsets and checks on the way that the reported width
// is that of exactly this piece. A width that still counted a dropped space fails here even when
// the words are right.
std::vector<std::string> linesOf(const std::string& text, int maxWidth) {
    std::vector<std::string> out;
    for (const TextLine& l : breakLines(text, maxWidth, tenPerCharacter)) {
        out.push_back(text.substr(l.begin, l.end - l.begin));
        EXPECT_EQ(l.width, tenPerCharacter(out.back())) << "width of \"" << out.back() << "\"";
    }
    return out;
}

// A maxWidth of 0 turns wrapping off; newlines still end a line.
struct BreakCase {
    const char* name;
    std::string text;
    int maxWidth;
    std::vector<std::string> lines;
};

TEST(TextLayout, BreaksLinesToTheWidth) {
    // At 10 px a character, "one two" takes 70 px and fits a width of 70, because only a wider
    // line breaks. "abcdefghij" at 35 holds three characters a line, since a fourth would reach
    // 40.
    const BreakCase cases[] = {
        {"empty text has no lines", "", 100, {}},
        {"no wrap keeps one line", "one two three four", 0, {"one two three four"}},
        {"no wrap still honours newlines", "one\ntwo", 0, {"one", "two"}},
        {"words go to the next line", "one two three", 70, {"one two", "three"}},
        {"an exact fit does not break", "one two", 70, {"one two"}},
        {"spaces at a break are dropped", "one   two", 40, {"one", "two"}},
        {"trailing spaces are dropped", "hi   ", 100, {"hi"}},
        {"leading spaces stay", "  hi", 100, {"  hi"}},
        {"blank lines stay", "a\n\nb", 100, {"a", "", "b"}},
        {"a newline at the end adds a line", "a\n", 100, {"a", ""}},
        {"carriage returns are not drawn", "a\r\nb", 100, {"a", "b"}},
        {"a long word is cut between characters", "abcdefghij", 35, {"abc", "def", "ghi", "j"}},
        {"a long word after a short one", "ab cdefgh", 40, {"ab", "cdef", "gh"}},
        {"cuts keep multi-byte characters whole", "İşİşİş", 25, {"İş", "İş", "İş"}},
        {"Cyrillic breaks between words", "Привет мир", 60, {"Привет", "мир"}},
        {"narrower than one character still advances", "abc", 5, {"a", "b", "c"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(linesOf(c.text, c.maxWidth), c.lines) << c.name;
}

TEST(TextLayout, LineOffsetsFollowTheAlignment) {
    EXPECT_EQ(lineOffset(Text::Align::Left, 100, 40), 0);
    EXPECT_EQ(lineOffset(Text::Align::Center, 100, 40), 30);
    // 59 px are left over, and half of them, 29.5, is cut down to 29.
    EXPECT_EQ(lineOffset(Text::Align::Center, 100, 41), 29);
    EXPECT_EQ(lineOffset(Text::Align::Right, 100, 40), 60);
}

struct PlaceCase {
    Text::Align align;
    Text::VAlign valign;
    Vec2 min; // expected lower-left corner; y upward
};

TEST(TextLayout, BlocksSitInTheBoxByAlignment) {
    // The box is 200 by 100 and the block 140 by 40, which leaves 60 px each way. The corner
    // therefore moves by 0, 30 or 60, and with y upward the top row of cases lies at 200 + 60 =
    // 260.
    const UiBox box{{100, 200}, {300, 300}};
    const PlaceCase cases[] = {
        {Text::Align::Left, Text::VAlign::Top, {100, 260}},
        {Text::Align::Center, Text::VAlign::Middle, {130, 230}},
        {Text::Align::Right, Text::VAlign::Bottom, {160, 200}},
        {Text::Align::Right, Text::VAlign::Top, {160, 260}},
    };
    for (const auto& c : cases) {
        UiBox r = placeTextBlock(box, 140, 40, c.align, c.valign);
        EXPECT_EQ(r.min, c.min) << int(c.align) << "/" << int(c.valign);
        EXPECT_EQ(r.size(), (Vec2{140, 40}));
    }
    // Blocks land on whole pixels so that the glyphs are not resampled.
    UiBox odd =
        placeTextBlock({{10.3f, 20.6f}, {61.1f, 45.2f}}, 21, 11, Text::Align::Center, Text::VAlign::Middle);
    // Plain centring would put the corner at (25.2, 27.4), so these checks fail unless the result
    // is rounded.
    EXPECT_EQ(odd.min.x, std::round(odd.min.x));
    EXPECT_EQ(odd.min.y, std::round(odd.min.y));
}

} // namespace
} // namespace quarro
