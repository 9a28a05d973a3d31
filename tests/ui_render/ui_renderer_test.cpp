// The interface pass drawn into an offscreen GLES 3.0 framebuffer and read back pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/offscreen_context.h"
#include "platform/text_cache.h"
#include "platform/ui_renderer.h"

namespace quarro {
namespace {

// With the origin in the lower left, a reference position (x, y) about the centre lands at (480 +
// x / 2, 270 + y / 2), and sizes are halved. The screen boxes noted in the tests follow from this:
// a card 300 wide at x = -400 has its centre at 280 and spans 205 to 355.
constexpr int kWidth = 960; // half the reference size, so one reference pixel is half a screen pixel
constexpr int kHeight = 540;
constexpr unsigned kDark = 0x101820;

struct Rgba {
    int r, g, b, a;
};

// One hidden window and GLES 3.0 context for the whole suite; every test draws into its own framebuffer.
class UiRenderTest : public ::testing::Test {
  protected:
    // TextCacheTest inherits these two hooks and the same static pointer, so its suite makes a
    // context anew after the one before was released.
    static void SetUpTestSuite() { context_ = std::make_unique<OffscreenContext>(kWidth, kHeight); }
    static void TearDownTestSuite() { context_.reset(); }

    void SetUp() override {
        // This check comes first because the framebuffer and the renderer below need a working
        // context. A skip here also keeps the test body from running.
        if (!context_->ok()) GTEST_SKIP() << context_->error();
        framebuffer_.emplace(kWidth, kHeight);
        ASSERT_TRUE(framebuffer_->ok()) << framebuffer_->error();
        context_->clear(kBlack);
        // The layout reads the engine's screen while draw() is given kWidth and kHeight. The two
        // must agree, or the boxes would not fall on the pixels the tests read.
        engine_.screen().width = kWidth;
        engine_.screen().height = kHeight;
        std::string error;
        ASSERT_TRUE(renderer_.init(engine_.resources(), error)) << error;
    }

    // Builds the scene, draws its interface once and reads the framebuffer back (row 0 at the bottom).
    void drawScene(const std::function<void(Scene&, GameObject& canvas)>& build) {
        // The builder refers to `build`, which lives only as long as this call, so the scene must
        // be loaded before drawScene returns and not again later.
        engine_.scenes().add("ui", [&](Scene& s) {
            GameObject& canvas = s.createObject("Canvas");
            canvas.addComponent<Canvas>();
            build(s, canvas);
        });
        ASSERT_TRUE(engine_.scenes().loadNow("ui"));
        auto elements = engine_.ui().collect(*engine_.activeScene(), engine_.screen());
        renderer_.draw(engine_, elements, kWidth, kHeight);
        pixels_ = context_->readPixels(0, 0, kWidth, kHeight);
        // Asked for after both the draw and the read-back, so a GL error raised by either one
        // fails the test here.
        ASSERT_EQ(context_->takeError(), "");
    }

    // Valid only after drawScene has filled pixels_. Rows count upward from the bottom with four
    // bytes a pixel: at(1, 2) starts at byte (2 * 960 + 1) * 4 = 7684.
    Rgba at(int x, int y) const {
        const uint8_t* p = &pixels_[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    // An object under `parent` placed about the parent's centre, in reference pixels.
    static GameObject& placed(Scene& s, GameObject& parent, const char* name, Vec2 position, Vec2 size) {
        GameObject& o = s.createObject(name, &parent);
        o.addComponent<RectTransform>().place({0.5f, 0.5f}, position, size);
        return o;
    }
    // Callers make it before their other objects, so that it lies beneath them.
    static void darkBackground(Scene& s, GameObject& canvas) {
        GameObject& bg = s.createObject("Background", &canvas);
        bg.addComponent<RectTransform>().stretch();
        bg.addComponent<Image>().color = Color::rgb(kDark);
    }

    static constexpr Color kBlack = Color::rgb(0);
    // Static, so it outlives the members below: a test's framebuffer and renderer are destroyed at
    // the end of that test, while the context still exists.
    static inline std::unique_ptr<OffscreenContext> context_;
    std::optional<OffscreenFramebuffer> framebuffer_;
    Engine engine_;
    UiRenderer renderer_;
    std::vector<uint8_t> pixels_;
};

bool isRed(Rgba c) {
    return c.r > 200 && c.g < 40 && c.b < 40;
}
// kDark is (16, 24, 32), so each limit leaves a little room above it. Plain black passes as well.
bool isDark(Rgba c) {
    return c.r < 30 && c.g < 40 && c.b < 50;
}
bool isBright(Rgba c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}

TEST_F(UiRenderTest, DrawsARoundedImageAndAText) {
    drawScene([](Scene& s, GameObject& canvas) {
        darkBackground(s, canvas);
        // Screen box (205,195)-(355,345), corner radius 40 px.
        auto& card = placed(s, canvas, "Card", {-400, 0}, {300, 300}).addComponent<Image>();
        card.color = Color::rgb(0xff0000);
        card.cornerRadius = 80;
        // Screen box (480,220)-(880,320).
        auto& title = placed(s, canvas, "Title", {400, 0}, {800, 200}).addComponent<Text>();
        title.text = "Quarro İş";
        title.fontSize = 120;
        title.bold = true;
    });

    EXPECT_TRUE(isRed(at(280, 270))) << "centre of the card";
    // Two pixels inside the left edge at mid height, where a radius that was too large would
    // already have cut the card away.
    EXPECT_TRUE(isRed(at(207, 270))) << "middle of the left edge is not rounded";
    // The lower-left arc has its centre at (245, 235) and a radius of 40. This pixel is about 34
    // away from that centre and so inside; (207, 197) below is about 54 away and so outside.
    EXPECT_TRUE(isRed(at(221, 211))) << "inside the corner arc";
    EXPECT_TRUE(isDark(at(207, 197))) << "the lower-left corner is cut round";
    EXPECT_TRUE(isDark(at(352, 342))) << "the upper-right corner is cut round";
    // The arc edge is soft: some pixel along the diagonal is between red and dark.
    bool soft = false;
    // The walk goes from outside the corner inward and crosses the arc near d = 10, at about (217,
    // 207). The limits 40 and 220 lie between the background's red of 16 and the card's 255, so
    // only a blended pixel counts.
    for (int d = 0; d < 20; ++d) {
        Rgba c = at(207 + d, 197 + d);
        soft = soft || (c.r > 40 && c.r < 220);
    }
    EXPECT_TRUE(soft) << "anti-aliased corner";

    int bright = 0, outside = 0;
    // Each minimum starts at the far end and each maximum at 0, so the first bright pixel sets
    // them all. The red card never counts, since isBright wants green and blue too.
    int minX = kWidth, maxX = 0, minY = kHeight, maxY = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (!isBright(at(x, y))) continue;
            if (x < 480 || x >= 880 || y < 220 || y >= 320) {
                ++outside;
                continue;
            }
            ++bright;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    EXPECT_GT(bright, 1000) << "the title is drawn";
    EXPECT_EQ(outside, 0) << "nothing bright outside the title's box";
    EXPECT_GT(maxX - minX, 200) << "one line, 60 px glyphs";
    EXPECT_LT(maxY - minY, 80) << "one line, not wrapped";
    // The title's centre is at 480 + 400 / 2 = 680 across and 270 up. The tolerances are there
    // because the bright ink of the letters does not fill the laid-out block evenly.
    EXPECT_NEAR((minX + maxX) / 2.0, 680, 20) << "centred across";
    EXPECT_NEAR((minY + maxY) / 2.0, 270, 15) << "centred up and down";
}

// Bright columns of the rows [y0, y1): the leftmost and rightmost, or -1 when the rows are empty.
std::pair<int, int> brightSpan(const std::function<Rgba(int, int)>& pixel, int y0, int y1) {
    // Red alone is enough to find white type on black. Since -1 stands for "nothing yet", `lo`
    // needs its own test, while `hi` can use max because every column is greater than -1.
    int lo = -1, hi = -1;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (pixel(x, y).r > 128) {
                if (lo < 0 || x < lo) lo = x;
                hi = std::max(hi, x);
            }
    return {lo, hi};
}

TEST_F(UiRenderTest, PlacesEveryLineOfAWrappedTextByItsAlignment) {
    struct Case {
        Text::Align align;
        Text::VAlign valign;
    };
    for (auto c :
         {Case{Text::Align::Left, Text::VAlign::Top}, Case{Text::Align::Right, Text::VAlign::Bottom}}) {
        SCOPED_TRACE(c.align == Text::Align::Left ? "left, top" : "right, bottom");
        // SetUp clears only once and drawScene has no clear of its own. Text left from the first
        // case would widen the spans measured in the second.
        context_->clear(kBlack);
        // Screen box (280,195)-(680,345); 30 px type, so the long first line must wrap once.
        drawScene([&](Scene& s, GameObject& canvas) {
            auto& t = placed(s, canvas, "Note", {0, 0}, {800, 300}).addComponent<Text>();
            t.text = "a first line much wider than the box\nend";
            t.fontSize = 60;
            t.align = c.align;
            t.valign = c.valign;
        });
        auto pixel = [this](int x, int y) { return at(x, y); };
        auto all = brightSpan(pixel, 0, kHeight);
        // This also stops the test when nothing was drawn, because the span is then (-1, -1).
        ASSERT_GE(all.first, 280);
        ASSERT_LE(all.second, 680);
        int top = -1, bottom = kHeight;
        // Looks at one row at a time. With y upward, the top of the text is the highest row that
        // has ink and the bottom the lowest.
        for (int y = 0; y < kHeight; ++y)
            if (brightSpan(pixel, y, y + 1).first >= 0) top = std::max(top, y), bottom = std::min(bottom, y);
        EXPECT_GT(top - bottom, 3 * 30) << "three lines";
        if (c.valign == Text::VAlign::Top)
            EXPECT_NEAR(top, 345, 12);
        else
            EXPECT_NEAR(bottom, 195, 12);
        // Each line, taken alone, hugs the same side of the box.
        for (int line = 0; line < 3; ++line) {
            // Takes the lines to be about 35 px apart and looks at 20 rows of each, leaving a gap
            // so that a neighbouring line stays out. With top at 340, the bands are [320, 340),
            // [285, 305) and [250, 270).
            int y1 = top - line * 35, y0 = y1 - 20;
            auto span = brightSpan(pixel, y0, y1);
            // An empty band gives -1, which would otherwise be compared with the box's side as if
            // it were a column.
            ASSERT_GE(span.first, 0) << "line " << line;
            if (c.align == Text::Align::Left)
                EXPECT_NEAR(span.first, 280, 6) << "line " << line;
            else
                EXPECT_NEAR(span.second, 680, 6) << "line " << line;
        }
    }
}

TEST_F(UiRenderTest, MultipliesColourTintAndGroupAlpha) {
    drawScene([](Scene& s, GameObject& canvas) {
        // The panel has no image and adds no colour itself; its alpha has to reach the swatch
        // through the hierarchy.
        GameObject& panel = placed(s, canvas, "Panel", {0, 0}, {1920, 1080});
        panel.addComponent<CanvasGroup>().alpha = 0.5f;
        auto& img = placed(s, panel, "Swatch", {0, 0}, {400, 400}).addComponent<Image>();
        img.color = Color{1, 1, 1, 0.8f};
        img.tint = Color{1, 0.5f, 0, 1};
    });
    // 0.5 x 0.8 = 0.4 coverage of (255, 128, 0) over black.
    Rgba c = at(480, 270);
    // 255 * 0.4 = 102 and 128 * 0.4 = 51. The tolerance covers rounding to whole colour steps.
    EXPECT_NEAR(c.r, 102, 3);
    EXPECT_NEAR(c.g, 51, 3);
    EXPECT_NEAR(c.b, 0, 2);
}

TEST_F(UiRenderTest, ScrollViewsClipTheirContent) {
    drawScene([](Scene& s, GameObject& canvas) {
        // Screen box (380,220)-(580,320).
        GameObject& view = placed(s, canvas, "View", {0, 0}, {400, 200});
        view.addComponent<ScrollView>();
        // Unclipped, the content would cover (180,170)-(780,370). Every point sampled outside the
        // view below lies within that area, so green there means that the clip failed.
        auto& wide = placed(s, view, "Content", {0, 0}, {1200, 400}).addComponent<Image>();
        wide.color = Color::rgb(0x00ff00);
    });
    EXPECT_GT(at(480, 270).g, 200) << "inside the view";
    EXPECT_GT(at(381, 221).g, 200) << "inside the view's corner";
    for (auto [x, y] : {std::pair{378, 270}, {582, 270}, {480, 218}, {480, 322}, {300, 300}})
        EXPECT_LT(at(x, y).g, 10) << "outside the view at " << x << "," << y;
}

TEST_F(UiRenderTest, SpritesKeepTheirTopRowAtTheTopAndTheirAspect) {
    auto sprite = std::make_shared<Sprite>();
    sprite->name = "two rows";
    sprite->width = 1;
    sprite->height = 2;
    // Sprite rows run from the top down while the framebuffer's run from the bottom up, so a
    // picture drawn without turning it over would show blue at y = 355.
    sprite->rgba = {255, 0, 0, 255, /* bottom */ 0, 0, 255, 255};
    drawScene([&](Scene& s, GameObject& canvas) {
        darkBackground(s, canvas);
        // Screen box (380,170)-(580,370); one wide by two high leaves (430,170)-(530,370).
        auto& img = placed(s, canvas, "Picture", {0, 0}, {400, 400}).addComponent<Image>();
        img.sprite = sprite;
        img.preserveAspect = true;
    });
    // This sample and the one for the bottom lie 15 px from the ends, well away from the middle,
    // where the two rows may blend.
    EXPECT_TRUE(isRed(at(480, 355))) << "the first row is the top";
    Rgba bottom = at(480, 185);
    EXPECT_TRUE(bottom.b > 200 && bottom.r < 40) << "the second row is the bottom";
    // x = 400 is inside the image's box, which starts at 380, but left of the picture, which
    // starts at 430. A stretched picture would cover it.
    EXPECT_TRUE(isDark(at(400, 270))) << "left of the letterboxed picture";
    EXPECT_TRUE(isDark(at(560, 270))) << "right of the letterboxed picture";
}

TEST_F(UiRenderTest, ReportsABrokenSpriteAndDrawsTheRest) {
    auto broken = std::make_shared<Sprite>();
    broken->name = "short";
    broken->width = 4;
    broken->height = 4;
    // Four by four pixels need 64 bytes and only 10 are given. They are all 255, so anything drawn
    // from them would show as bright over the black.
    broken->rgba.assign(10, 255);
    drawScene([&](Scene& s, GameObject& canvas) {
        // Made before the fine image, so that the red square also shows that drawing went on past
        // the failure.
        placed(s, canvas, "Broken", {-300, 0}, {200, 200}).addComponent<Image>().sprite = broken;
        placed(s, canvas, "Fine", {300, 0}, {200, 200}).addComponent<Image>().color = Color::rgb(0xff0000);
    });
    EXPECT_TRUE(engine_.log().contains("short")) << "the broken sprite is named in the log";
    EXPECT_LT(at(330, 270).r + at(330, 270).g, 10) << "nothing drawn for it";
    EXPECT_TRUE(isRed(at(630, 270)));
}

// --- The text cache ----------------------------------------------------------

class TextCacheTest : public UiRenderTest {
  protected:
    void SetUp() override {
        UiRenderTest::SetUp();
        // A skip in the base SetUp returns only from that function. Without this check, the cache
        // would be set up with no context behind it.
        if (IsSkipped()) return;
        std::filesystem::path fonts = engine_.resources().root() / "Fonts";
        std::string error;
        ASSERT_TRUE(cache_.init(fonts / "DejaVuSans.ttf", fonts / "DejaVuSans-Bold.ttf", error)) << error;
    }
    // Room for two textures, so that a third key already forces one out.
    TextCache cache_{2};
};

TEST_F(TextCacheTest, RendersEachKeyOnceAndForgetsTheLeastRecentlyUsed) {
    const TextTexture* a = cache_.get("Play", 20, false, 0, Text::Align::Center);
    ASSERT_NE(a, nullptr);
    // The texture is copied out, so the comparison does not depend on how long the returned
    // pointer stays good.
    auto first = a->texture;
    EXPECT_EQ(cache_.get("Play", 20, false, 0, Text::Align::Center)->texture, first);
    EXPECT_EQ(cache_.renders(), 1u);
    cache_.get("Play", 21, false, 0, Text::Align::Center);
    EXPECT_EQ(cache_.renders(), 2u) << "another size is another texture";
    cache_.get("Play", 20, false, 0, Text::Align::Center); // now the most recent
    cache_.get("Play", 20, true, 0, Text::Align::Center);  // evicts size 21
    EXPECT_EQ(cache_.renders(), 3u);
    EXPECT_EQ(cache_.size(), 2u);
    // The bold text pushed out size 21 because size 20 had been asked for just before it, so this
    // is a hit. The next call brings size 21 back and makes the fourth render.
    cache_.get("Play", 20, false, 0, Text::Align::Center);
    EXPECT_EQ(cache_.renders(), 3u) << "kept: it was used last";
    cache_.get("Play", 21, false, 0, Text::Align::Center);
    EXPECT_EQ(cache_.renders(), 4u) << "rendered again after eviction";
    EXPECT_EQ(cache_.get("", 20, false, 0, Text::Align::Center), nullptr);
}

TEST_F(TextCacheTest, WrapsToTheWidthInRealFonts) {
    const TextTexture* line = cache_.get("one two three four five six", 20, false, 0, Text::Align::Left);
    ASSERT_NE(line, nullptr);
    // Copied before the next get(), which may change what the cache holds.
    int oneLineHeight = line->height;
    int oneLineWidth = line->width;
    const TextTexture* wrapped = cache_.get("one two three four five six", 20, false, 100, Text::Align::Left);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_LE(wrapped->width, 100);
    EXPECT_GT(oneLineWidth, 200);
    // A line wider than 200 px cannot fit into two lines of at most 100. The 10 px of slack allow
    // for a line step that differs from the height of a single line.
    EXPECT_GE(wrapped->height, 3 * oneLineHeight - 10) << "at least three lines";
}

TEST_F(TextCacheTest, ReadsTurkishAndCyrillicAsUtf8) {
    // Same advance for the dotted and dotless forms: a byte-wise reading would draw two glyphs.
    struct Pair {
        const char* plain;
        const char* marked;
    };
    for (auto [plain, marked] : {Pair{"I", "İ"}, Pair{"i", "ı"}, Pair{"s", "ş"}, Pair{"g", "ğ"}}) {
        const TextTexture* p = cache_.get(plain, 40, false, 0, Text::Align::Left);
        ASSERT_NE(p, nullptr);
        int plainWidth = p->width;
        const TextTexture* m = cache_.get(marked, 40, false, 0, Text::Align::Left);
        ASSERT_NE(m, nullptr);
        EXPECT_NEAR(m->width, plainWidth, 3) << marked;
    }
    for (bool bold : {false, true}) {
        // The four Turkish letters ş, ğ, ı and İ, then the six letters of "Привет", each looked up
        // in both faces.
        for (uint32_t cp : {0x15Fu, 0x11Fu, 0x131u, 0x130u, 0x41Fu, 0x440u, 0x438u, 0x432u, 0x435u, 0x442u})
            EXPECT_TRUE(cache_.hasGlyph(bold, cp)) << "U+" << std::hex << cp << (bold ? " bold" : "");
        // A lookup that said yes to everything would pass the loop above; a character the face
        // lacks rules that out.
        EXPECT_FALSE(cache_.hasGlyph(bold, 0x4E2Du)) << "no CJK in this face";
    }
    const TextTexture* hello = cache_.get("Привет", 40, false, 0, Text::Align::Left);
    ASSERT_NE(hello, nullptr);
    EXPECT_GT(hello->width, 100);
}

// --- Start-up failures (no GL needed) -------------------------------------------

TEST(UiRendererInit, NamesTheFontFileThatFails) {
    namespace fs = std::filesystem;
    fs::path shipped = Resources().root() / "Fonts";
    struct Case {
        const char* name;
        bool regularBroken, boldBroken, folderMissing;
        const char* mentions;
    };
    const Case cases[] = {
        {"no font folder", false, false, true, "DejaVuSans.ttf"},
        {"damaged regular face", true, false, false, "DejaVuSans.ttf"},
        {"damaged bold face", false, true, false, "DejaVuSans-Bold.ttf"},
    };
    for (const auto& c : cases) {
        // The case's index in the array gives each case a folder of its own, and whatever an
        // earlier run left there is removed first.
        fs::path root =
            fs::path(::testing::TempDir()) / (std::string("quarro_fonts_") + std::to_string(&c - cases));
        fs::remove_all(root);
        fs::create_directories(root);
        if (!c.folderMissing) {
            fs::create_directories(root / "Fonts");
            for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
                // One face at most is damaged and the other is a good copy, so the error can only
                // come from the face under test. With no folder both are missing, and the regular
                // face is the one expected in the message.
                bool broken = std::string(file) == "DejaVuSans.ttf" ? c.regularBroken : c.boldBroken;
                if (broken)
                    std::ofstream(root / "Fonts" / file) << "not a font at all";
                else
                    fs::copy_file(shipped / file, root / "Fonts" / file);
            }
        }
        UiRenderer renderer;
        std::string error;
        EXPECT_FALSE(renderer.init(Resources(root), error)) << c.name;
        // Looks for the whole path. "DejaVuSans.ttf" is not part of "DejaVuSans-Bold.ttf", so a
        // message that names the wrong face does not pass.
        EXPECT_NE(error.find((root / "Fonts" / c.mentions).string()), std::string::npos)
            << c.name << ": " << error;
        fs::remove_all(root);
    }
}

} // namespace
} // namespace quarro

// The suite runs on a thread of its own, so that the GL driver's per-thread state is gone before the
// leak checker looks at what is left at exit.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The suite hooks that create and release the GL context run inside RUN_ALL_TESTS and
    // therefore on that thread too. The result of the tests becomes the exit status.
    return quarro::runOnOwnThread([] { return RUN_ALL_TESTS(); });
}
