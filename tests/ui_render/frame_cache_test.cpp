// The frame cache: frames that reuse their still layers have the pixels of frames drawn whole.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "platform/frame_cache.h"
#include "platform/gl_util.h"
#include "platform/offscreen_context.h"
#include "platform/sdl_platform.h"

namespace quarro {
namespace {

std::vector<uint8_t> readPixels(const std::filesystem::path& file) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, file.c_str())) return {};
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) return {};
    return rgba;
}

// A board under a panel with a moving badge, some frames still, some with the badge or the box moving:
// each frame's screenshot, and whether present() showed anything new.
struct CachedRun {
    std::vector<std::vector<uint8_t>> shots;
    std::vector<bool> shown;
    // Kept runs: a pixel painted into a corner that no change reaches outlived a frame with a change.
    bool cornerKept = false;
    // The frame after a change to an element under the badge (empty in a kept run that showed no change).
    std::vector<uint8_t> last;
};

// What the bound framebuffer holds, the top row first and opaque, as a screenshot has it.
std::vector<uint8_t> readShown(int w, int h) {
    std::vector<uint8_t> gl(static_cast<size_t>(w) * static_cast<size_t>(h) * 4), rows(gl.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, gl.data());
    const size_t stride = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        for (size_t x = 0; x < stride; ++x)
            rows[stride * static_cast<size_t>(y) + x] =
                x % 4 == 3 ? 255 : gl[stride * static_cast<size_t>(h - 1 - y) + x];
    return rows;
}

// `kept`: the frames are drawn a part at a time into the offscreen surface, which keeps its pixels,
// and what it holds after each frame is read as it is, not drawn again.
CachedRun runFrames(bool frameCache, const std::filesystem::path& shot, bool kept = false) {
    CachedRun out;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowConfig config;
    config.width = 320;
    config.height = 240;
    config.offscreen = true;
    config.sound = false;
    config.vsync = false;
    config.frameCache = frameCache;
    config.partialFrames = kept;
    std::string error;
    auto platform = createSdlPlatform(config, error);
    if (!platform) return out;
    Engine engine;
    GameObject* box = nullptr;
    GameObject* label = nullptr;
    RectTransform* badge = nullptr;
    RectTransform* pip = nullptr;
    engine.scenes().add("cache", [&](Scene& s) {
        auto& cam = s.createObject("Camera");
        cam.localPosition = {0, 3, -5};
        cam.localEuler = {30, 0, 0};
        cam.addComponent<Camera>();
        s.createObject("Light").addComponent<Light>();
        box = &s.createObject("Box");
        auto& b = box->addComponent<MeshRenderer>();
        b.mesh = meshes::bevelledBox({1, 1, 1}, 0.1f);
        b.material = Material::make(Color::rgb(0xdd2222));
        b.castsShadow = true;
        auto& canvas = s.createObject("Canvas");
        canvas.addComponent<Canvas>();
        auto& panel = s.createObject("Panel", &canvas);
        panel.addComponent<RectTransform>().place({0.5f, 0.5f}, {0, 0}, {900, 500});
        auto& card = panel.addComponent<Image>();
        card.color = {1, 1, 1, 0.5f};
        card.cornerRadius = 40;
        label = &s.createObject("Label", &panel);
        label->addComponent<RectTransform>().place({0.5f, 1}, {0, -80}, {800, 120});
        label->addComponent<Text>().text = "Level 7";
        auto& dot = s.createObject("Badge", &canvas);
        badge = &dot.addComponent<RectTransform>();
        badge->place({0.5f, 0.5f}, {0, 0}, {120, 120});
        auto& dotImage = dot.addComponent<Image>();
        dotImage.color = {0.2f, 0.4f, 1, 0.8f};
        dotImage.cornerRadius = 60;
        // Far from the badge, in the top left corner, moving with it: two parts of one frame.
        auto& far = s.createObject("Far", &canvas);
        pip = &far.addComponent<RectTransform>();
        pip->place({0, 1}, {90, -90}, {60, 60});
        auto& pipImage = far.addComponent<Image>();
        pipImage.color = {1, 0.8f, 0.2f, 0.9f};
        pipImage.cornerRadius = 30;
    });
    if (!engine.scenes().loadNow("cache")) return out;
    platform->pollEvents(engine);
    // still, still, badge moves, badge moves, still, box moves, still, still, then the badge creeps
    // by a fifth of a pixel a frame
    const int changes[] = {0, 0, 1, 1, 0, 2, 0, 0, 3, 3, 3};
    for (size_t i = 0; i < std::size(changes); ++i) {
        const int change = changes[i];
        if (change == 1) {
            badge->anchoredPosition.x += 37.5f;
            pip->anchoredPosition.y -= 25;
        }
        if (change == 2) box->localPosition.x += 0.3f;
        if (change == 3) badge->anchoredPosition.x += 0.2f / engine.screen().uiScale();
        engine.step(1.0f / 60);
        out.shown.push_back(platform->present(engine));
        // A screenshot shows the exact state, so it draws the creep afresh: only the last is taken.
        if (change == 3 && i + 1 < std::size(changes)) continue;
        if (kept) {
            if (change != 3) out.shots.push_back(readShown(engine.screen().width, engine.screen().height));
            continue;
        }
        if (!platform->screenshot(engine, shot.string(), error)) return CachedRun{};
        out.shots.push_back(readPixels(shot));
    }
    // What has settled by now goes into the cache with the next change, in a frame drawn whole.
    badge->anchoredPosition.x -= 37.5f;
    engine.step(1.0f / 60);
    platform->present(engine);
    std::vector<uint8_t> after;
    if (kept) {
        // Far from the badge, a mark the frames never draw over stays while the badge moves on.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 2, 2);
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    badge->anchoredPosition.x -= 37.5f;
    engine.step(1.0f / 60);
    const bool shown = platform->present(engine);
    const size_t w = static_cast<size_t>(engine.screen().width), h = static_cast<size_t>(engine.screen().height);
    const size_t corner = (h - 1) * w * 4;
    if (kept) {
        after = readShown(engine.screen().width, engine.screen().height);
        out.cornerKept = shown && after[corner] == 255 && after[corner + 1] == 0 && after[corner + 2] == 255 &&
                         after != out.shots.back();
    }
    // Then the label under the badge, kept in the cache by now, changes. (A screenshot of a kept run
    // would be drawn from its cache too: the frame drawn whole comes from the run without one.)
    label->getComponent<Text>()->text = "Level 8";
    engine.step(1.0f / 60);
    platform->present(engine);
    if (kept) {
        out.last = readShown(engine.screen().width, engine.screen().height);
        if (out.last == after) out.last.clear();
    } else {
        if (!platform->screenshot(engine, shot.string(), error)) return CachedRun{};
        out.last = readPixels(shot);
    }
    // The corner the kept run was painted in is left out.
    for (size_t row = h - 2; row < h && out.last.size() == w * h * 4; ++row)
        for (size_t b = 0; b < 8; ++b) out.last[row * w * 4 + b] = 0;
    return out;
}

TEST(FrameCache, ReusedFramesHaveThePixelsOfFramesDrawnWhole) {
    const auto shot = std::filesystem::temp_directory_path() / ("quarro_cache_" + std::to_string(::getpid()) + ".png");
    const CachedRun cached = runFrames(true, shot);
    const CachedRun whole = runFrames(false, shot);
    std::filesystem::remove(shot);
    if (cached.shots.empty() || whole.shots.empty()) GTEST_SKIP() << "no GLES 3.0 context can be made offscreen here";
    ASSERT_EQ(cached.shots.size(), whole.shots.size());
    for (size_t i = 0; i < cached.shots.size(); ++i) {
        ASSERT_FALSE(cached.shots[i].empty());
        EXPECT_TRUE(cached.shots[i] == whole.shots[i]) << "frame " << i << " differs from the frame drawn whole";
    }
    EXPECT_NE(cached.shots[1], cached.shots[2]) << "the badge's move shows";
    EXPECT_NE(cached.shots[4], cached.shots[5]) << "the box's move shows";
    // A frame in which nothing changed shows nothing new; a creep of a fifth of a pixel shows nothing
    // at first and shows once it has gone far enough to change a pixel (where exactly depends on where
    // in its pixel the badge started, which the layout's scale decides).
    ASSERT_EQ(cached.shown.size(), 11u);
    EXPECT_EQ(std::vector<bool>(cached.shown.begin(), cached.shown.begin() + 9),
              (std::vector<bool>{true, false, true, true, false, true, false, false, false}));
    EXPECT_TRUE(cached.shown[9] || cached.shown[10]) << "the creep shows once it reaches a pixel";
    EXPECT_EQ(whole.shown, std::vector<bool>(11, true)) << "without the cache every frame is drawn";
}

TEST(FrameCache, PartsDrawnIntoAKeptBufferHoldThePixelsOfFramesDrawnWhole) {
    const auto shot = std::filesystem::temp_directory_path() / ("quarro_kept_" + std::to_string(::getpid()) + ".png");
    const CachedRun kept = runFrames(true, shot, true);
    const CachedRun whole = runFrames(false, shot);
    std::filesystem::remove(shot);
    if (kept.shots.empty() || whole.shots.empty()) GTEST_SKIP() << "no GLES 3.0 context can be made offscreen here";
    // The frames before the creep: still, still, the badge twice, still, the box, still, still.
    ASSERT_GE(kept.shots.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_TRUE(kept.shots[i] == whole.shots[i]) << "frame " << i << " differs from the frame drawn whole";
    EXPECT_EQ(std::vector<bool>(kept.shown.begin(), kept.shown.begin() + 9),
              (std::vector<bool>{true, false, true, true, false, true, false, false, false}));
    EXPECT_TRUE(kept.cornerKept) << "a frame in which only the badge moved was drawn beyond the badge";
    EXPECT_FALSE(kept.last.empty()) << "the change under the badge did not show";
    EXPECT_TRUE(kept.last == whole.last) << "a change under the badge, to a kept layer, shows other pixels than a frame drawn whole";
}

// The cache as the still part of a window that keeps its pixels: five small elements, the fourth of
// which glimmers every third frame, over a still scene. What is drawn is only counted.
struct SettleRun {
    FrameCache cache{true};
    std::vector<uint64_t> digests{1, 2, 3, 4, 5};
    std::vector<PixelBox> boxes;
    std::vector<char> crept = std::vector<char>(5, 0);
    int sceneDraws = 0;
    size_t lowestDrawn = 0; // the first element drawn in the last frame that drew any
    size_t mostCached = 0;
    int frame = 0;

    SettleRun() {
        cache.keepBuffer(true);
        for (int i = 0; i < 5; ++i) boxes.push_back({10 + 40 * i, 10, 40 + 40 * i, 40});
    }
    void frames(int n, bool glimmer = true) {
        for (int i = 0; i < n; ++i, ++frame) {
            if (glimmer && frame % 3 == 0) digests[3] += 100;
            FrameBoxes with{&boxes, &crept, true, PixelBox{}};
            cache.draw(7, digests, 320, 240, false, [&] { ++sceneDraws; },
                       [&](size_t first, size_t last, const PixelBox*) {
                           if (first < last) lowestDrawn = first;
                       },
                       with);
            mostCached = std::max(mostCached, cache.cachedElements());
        }
    }
};

TEST(FrameCache, KeepsWhatHasSettledAndRedrawsAKeptElementThatChangesIntoIt) {
    OffscreenContext gl(320, 240);
    if (!gl.ok()) GTEST_SKIP() << gl.error();
    SettleRun run;
    run.frames(60);
    // What lies under the glimmer is kept; the glimmer, which rests two frames in three, never is.
    EXPECT_EQ(run.cache.cachedElements(), 3u);
    EXPECT_EQ(run.mostCached, 3u);
    int sceneDraws = run.sceneDraws;
    run.frames(30);
    EXPECT_EQ(run.sceneDraws, sceneDraws) << "a glimmer over a kept scene draws the scene again";
    EXPECT_EQ(run.lowestDrawn, 3u);

    // A kept element changes once: its part is drawn again, the scene too, and goes into the cache,
    // which goes on holding everything under the glimmer.
    run.digests[1] += 100;
    run.frames(1, false);
    EXPECT_EQ(run.sceneDraws, sceneDraws + 1);
    EXPECT_EQ(run.cache.cachedElements(), 3u);
    sceneDraws = run.sceneDraws;
    run.frames(30);
    EXPECT_EQ(run.sceneDraws, sceneDraws);
    EXPECT_EQ(run.cache.cachedElements(), 3u);
}

} // namespace
} // namespace quarro
