// Intro clips: frames decoded from a shipped clip, damaged files refused with their name, and the overlay's
// cover fades, play and pause, closing during the opening, reopening from the start, a missing clip, and a
// clip fetched while the overlay opens.
#include "../support/scratch.h"

#include "engine/engine.h"
#include "engine/ui.h"
#include "presentation/clip_player.h"
#include "presentation/intro_video_player.h"
#include "video/theora_clip.h"
#include "video/theora_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quarro {
namespace {

// At 60 frames a second, a cover fade gaining 0.7 alpha a second ends in its 86th frame (1 / 0.7 =
// 1.43 s), which is why the overlay tests wait 88 or 90 frames for one.
constexpr float kDt = 1.0f / 60.0f;

std::filesystem::path shippedClip(int level) {
    return std::filesystem::path(QUARRO_ASSETS_DIR) / "Videos" / (std::to_string(level) + ".ogv");
}

// Mean and spread of the brightness (the mean of red, green and blue) inside a rectangle of an RGBA picture.
struct Region {
    // The spread is the standard deviation, so a flat area gives about 0.
    double mean = 0, spread = 0;
};
// The width is the picture's row length, not the rectangle's. Nothing is bounds-checked: the
// rectangle must be non-empty and lie inside the picture.
Region region(const std::vector<uint8_t>& rgba, int width, int x0, int y0, int w, int h) {
    double sum = 0, squares = 0;
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            const double v = (p[0] + p[1] + p[2]) / 3.0;
            sum += v;
            squares += v * v;
            ++n;
        }
    const double mean = sum / n;
    // Variance as the mean of the squares less the squared mean: 10 and 20 give 250 - 225 = 25, a
    // spread of 5. On a flat area rounding can push the difference just below zero, and the clamp
    // keeps the root from becoming NaN.
    return {mean, std::sqrt(std::max(0.0, squares / n - mean * mean))};
}

TEST(IntroClip, AShippedClipDecodesEveryPictureWithTheBoardInTheMiddle) {
    std::string error;
    std::unique_ptr<TheoraClip> clip = TheoraClip::open(shippedClip(2), error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->width(), 480);
    EXPECT_EQ(clip->height(), 270);
    EXPECT_DOUBLE_EQ(clip->framesPerSecond(), 15);
    EXPECT_GE(clip->frameCount(), 60);
    // The size limit is 1 MiB, 1,048,576 bytes.
    EXPECT_LT(std::filesystem::file_size(shippedClip(2)), 1u << 20);
    std::vector<uint8_t> first, picture;
    int decoded = 0;
    // A false return ends the loop both at the clip's end and on a failure, so the error text and
    // the count are checked afterwards. The picture buffer is read again below and must still hold
    // the last decoded picture after that false return.
    while (clip->nextFrame(picture, &error)) {
        if (decoded == 0) first = picture;
        ++decoded;
    }
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(decoded, clip->frameCount());
    // Asserted before measuring, because region() indexes the buffer by these dimensions: 518,400
    // bytes at four per pixel.
    ASSERT_EQ(first.size(), 480u * 270u * 4u);
    // The middle holds the board: pieces of several colours, not a flat sky; the top corner is sky.
    const Region middle = region(first, 480, 160, 80, 160, 110);
    const Region sky = region(first, 480, 0, 0, 60, 30);
    EXPECT_GT(middle.spread, 20);
    EXPECT_LT(sky.spread, 10);
    EXPECT_GT(sky.mean, 150);
    // The last picture differs from the first: someone walked.
    EXPECT_NE(region(picture, 480, 160, 80, 160, 110).mean, middle.mean);
    // Rewound, it starts again with the first picture.
    clip->rewind();
    ASSERT_TRUE(clip->nextFrame(picture));
    EXPECT_EQ(picture, first);
}

TEST(IntroClip, WrittenPicturesComeBackClose) {
    testing::ScratchFolder scratch;
    const auto file = scratch.path() / "round.ogv";
    std::string error;
    auto writer = TheoraWriter::create(file, 64, 48, 10, 48, error);
    ASSERT_TRUE(writer) << error;
    std::vector<uint8_t> rgba(64 * 48 * 4);
    for (int i = 0; i < 5; ++i) {
        for (size_t p = 0; p < rgba.size(); p += 4) {
            // p / 4 is the pixel number and its remainder by 64 the column, so columns 0 to 31 are
            // the left half.
            const bool left = (p / 4) % 64 < 32;
            rgba[p] = left ? 230 : 40;
            // Green rises by 40 a picture, from 0 to 160, so the pictures can be told apart by
            // brightness.
            rgba[p + 1] = static_cast<uint8_t>(40 * i);
            rgba[p + 2] = left ? 40 : 200;
            rgba[p + 3] = 255;
        }
        ASSERT_TRUE(writer->addFrame(rgba, error)) << error;
    }
    ASSERT_TRUE(writer->finish(error)) << error;
    auto clip = TheoraClip::open(file, error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->frameCount(), 5);
    std::vector<uint8_t> back;
    // Reading all five leaves the last one in the buffer, the one with green at 160.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(clip->nextFrame(back));
    // The rectangle covers columns 4 to 23, clear of the colour edge at column 32, where lossy
    // compression blurs most. Expected brightness is 430 / 3, about 143.
    EXPECT_NEAR(region(back, 64, 4, 4, 20, 40).mean, (230 + 160 + 40) / 3.0, 12);
    // Blue of the pixel in row 20, column 50, in the right half; the tolerance allows for
    // compression loss.
    EXPECT_NEAR(back[(20 * 64 + 50) * 4 + 2], 200, 16);
}

TEST(IntroClip, DamagedFilesAreRefusedNamingTheFileAndWhy) {
    testing::ScratchFolder scratch;
    std::vector<uint8_t> real;
    {
        std::ifstream in(shippedClip(2), std::ios::binary);
        real.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* why;
    };
    // The first two fail at recognising the container. The third keeps a real Ogg beginning but
    // ends inside the codec headers, so it must fail for that reason instead. It needs a shipped
    // clip of at least 200 bytes.
    const Case cases[] = {
        {"empty.ogv", {}, "not an Ogg file"},
        {"text.ogv", {'h', 'e', 'l', 'l', 'o'}, "not an Ogg file"},
        {"cut.ogv", std::vector<uint8_t>(real.begin(), real.begin() + 200), "headers"},
    };
    for (const Case& c : cases) {
        const auto file = scratch.path() / c.name;
        // Built from iterators rather than a C string, so zero bytes in the clip do not cut it
        // short.
        testing::writeFile(file.string(), std::string(c.bytes.begin(), c.bytes.end()));
        std::string error;
        EXPECT_EQ(TheoraClip::open(file, error), nullptr) << c.name;
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(TheoraClip::open(scratch.path() / "absent.ogv", error), nullptr);
    EXPECT_NE(error.find("absent.ogv"), std::string::npos);
    // A clip cut in the middle of its pictures plays what it has.
    const auto half = scratch.path() / "half.ogv";
    // Half the file still contains the complete headers, so opening succeeds and the loss shows up
    // only as fewer pictures.
    testing::writeFile(half.string(), std::string(real.begin(), real.begin() + static_cast<long>(real.size() / 2)));
    auto clip = TheoraClip::open(half, error);
    ASSERT_TRUE(clip) << error;
    std::vector<uint8_t> picture;
    int shown = 0;
    while (clip->nextFrame(picture))
        ++shown;
    EXPECT_GT(shown, 0);
}

// The overlay alone: its cover, its panel with the picture and the controls, and its player.
class Overlay {
  public:
    explicit Overlay(const std::filesystem::path& assets = QUARRO_ASSETS_DIR) : engine(Resources(assets)) {
        engine.scenes().add("overlay", [this](Scene& scene) {
            GameObject& canvas = scene.createObject("Canvas");
            canvas.addComponent<Canvas>();
            GameObject& root = ui(scene, "IntroVideo", canvas);
            video = &root.addComponent<IntroVideoPlayer>();
            GameObject& panel = ui(scene, "VideoPanel", root);
            video->videoPanel = &panel;
            screen = &ui(scene, "Picture", panel).addComponent<Image>();
            video->renderTexture = screen;
            auto picture = std::make_shared<Sprite>();
            picture->width = picture->height = 1;
            picture->rgba = {1, 2, 3, 255};
            still = picture;
            video->firstFrameTexture = still;
            video->playControl = &ui(scene, "Play", panel);
            video->pauseControl = &ui(scene, "Pause", panel);
            panel.setShown(false);
            GameObject& holder = scene.createObject("VideoPlayer", &root);
            player = &holder.addComponent<ClipPlayer>();
            player->target = screen;
            video->videoPlayerObject = &holder;
            GameObject& cover = ui(scene, "Cover", root);
            video->videoBlock = &cover.addComponent<Image>();
            cover.setShown(false);
            root.setShown(false);
        });
        engine.scenes().loadNow("overlay");
        step();
    }
    static GameObject& ui(Scene& scene, const char* name, GameObject& parent) {
        GameObject& o = scene.createObject(name, &parent);
        o.addComponent<RectTransform>();
        return o;
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine.step(kDt);
    }
    float cover() const { return video->videoBlock->color.a; }
    bool coverShown() const { return video->videoBlock->object().shown(); }
    bool panelShown() const { return video->videoPanel->shown(); }
    bool open() const { return video->object().shown(); }

    Engine engine;
    IntroVideoPlayer* video = nullptr;
    ClipPlayer* player = nullptr;
    Image* screen = nullptr;
    SpriteHandle still;
};

TEST(IntroVideoOverlay, OpensBehindTheCoverPlaysAndClosesBehindItAgain) {
    Overlay o;
    o.video->play(2);
    EXPECT_EQ(o.screen->sprite, o.still);
    EXPECT_TRUE(o.coverShown());
    EXPECT_FLOAT_EQ(o.cover(), 0);
    // Cover in over about 1.43 s; the panel switches while the screen is covered.
    o.step(60);
    EXPECT_NEAR(o.cover(), 0.7f, 0.02f);
    EXPECT_FALSE(o.panelShown());
    EXPECT_TRUE(o.player->isPlaying()) << "the clip plays as soon as it is prepared";
    o.step(28);
    EXPECT_TRUE(o.panelShown());
    o.step(90);
    EXPECT_FALSE(o.coverShown());
    EXPECT_FALSE(o.video->animationPlaying);
    EXPECT_NE(o.screen->sprite, o.still);
    EXPECT_EQ(o.screen->sprite->width, 480);
    // About one picture every four frames at 15 pictures a second.
    const int shown = o.player->framesShown();
    // 178 frames have run since play(): 60 + 28 + 90. Integer division gives 44, plus the picture
    // shown at the start makes 45.
    EXPECT_NEAR(shown, 1 + 178 / 4, 3);
    // Pause holds the picture; play goes on from it.
    o.video->pauseVideo();
    const SpriteHandle held = o.screen->sprite;
    o.step(30);
    EXPECT_EQ(o.screen->sprite, held);
    EXPECT_TRUE(o.video->playControl->shown());
    o.video->playVideo();
    o.step(30);
    EXPECT_NE(o.screen->sprite, held);
    EXPECT_TRUE(o.video->pauseControl->shown());

    // Closing stops the clip at once, but the panel stays until the cover is full and the root
    // until the cover has cleared again, two fades later.
    o.video->closeVideoPanel();
    EXPECT_FALSE(o.player->isPlaying());
    o.step(88);
    EXPECT_FALSE(o.panelShown());
    EXPECT_TRUE(o.open());
    o.step(90);
    EXPECT_FALSE(o.open());
}

TEST(IntroVideoOverlay, CloseDuringTheOpeningFadesInAgainFromNothingAndCloses) {
    Overlay o;
    o.video->play(2);
    o.step(30);
    // 30 frames bring the cover to about 0.35.
    ASSERT_GT(o.cover(), 0.3f);
    o.video->closeVideoPanel();
    EXPECT_FLOAT_EQ(o.cover(), 0);
    o.step(60);
    // Had the fade gone on from 0.35, the cover would be full by now; 0.7 shows that it restarted
    // from zero.
    EXPECT_NEAR(o.cover(), 0.7f, 0.02f);
    EXPECT_FALSE(o.panelShown());
    o.step(28 + 90);
    EXPECT_FALSE(o.open());
    // The interrupted opening must not switch the panel on later either.
    EXPECT_FALSE(o.panelShown());
}

TEST(IntroVideoOverlay, ReopeningPlaysFromTheStartAndAMissingClipKeepsTheStill) {
    Overlay o;
    o.video->play(2);
    o.step(240);
    // Four seconds give about 60 pictures, far enough in for a restart to be told from a resume.
    ASSERT_GT(o.player->framesShown(), 30);
    o.video->closeVideoPanel();
    o.step(200);
    ASSERT_FALSE(o.open());
    o.video->play(2);
    EXPECT_EQ(o.screen->sprite, o.still);
    o.step(3);
    // Three frames are less than one picture's four, so a clip starting over has shown its first
    // picture and at most one more.
    EXPECT_LE(o.player->framesShown(), 2);
    EXPECT_TRUE(o.player->isPlaying());

    Overlay missing;
    missing.video->play(99);
    // Longer than both fades together, about 172 frames: without a clip the overlay still opens
    // fully.
    missing.step(200);
    EXPECT_FALSE(missing.coverShown());
    EXPECT_TRUE(missing.panelShown());
    EXPECT_EQ(missing.screen->sprite, missing.still);
    EXPECT_FALSE(missing.player->isPlaying());
    // Pressing play with no clip loaded must leave the still in place, and closing must work as
    // usual.
    missing.video->playVideo();
    missing.step(10);
    EXPECT_EQ(missing.screen->sprite, missing.still);
    missing.video->closeVideoPanel();
    missing.step(200);
    EXPECT_FALSE(missing.open());
}

// A transport that holds each fetch until the test answers it.
class HeldFetches : public FetchedFiles::Transport {
  public:
    struct Call {
        std::string url;
        std::filesystem::path file;
        std::function<void(std::string)> done;
    };
    explicit HeldFetches(std::vector<Call>& calls) : calls_(calls) {}
    void start(const std::string& url, const std::filesystem::path& file,
               std::function<void(std::string)> done) override {
        calls_.push_back({url, file, std::move(done)});
    }

  private:
    std::vector<Call>& calls_;
};

TEST(IntroVideoOverlay, AClipFetchedLaterPlaysWhenItArrivesAndOneThatCannotBeFetchedIsSkipped) {
    for (const bool arrives : {true, false}) {
        SCOPED_TRACE(arrives ? "arrives" : "cannot be fetched");
        testing::ScratchFolder store;
        std::ofstream(store.path() / FetchedFiles::indexName) << "# fetched when a level needs it\n"
                                                                << "Videos/2.ogv clips/Videos/2.ogv\n";
        Overlay o(store.path());
        std::vector<HeldFetches::Call> calls;
        o.engine.resources().fetched().setTransport(std::make_unique<HeldFetches>(calls));
        o.video->play(2);
        o.step(120);
        // The overlay opened as usual while the clip was on its way: the still shows, nothing plays.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].url, "clips/Videos/2.ogv");
        EXPECT_EQ(calls[0].file, store.path() / "Videos" / "2.ogv");
        EXPECT_TRUE(o.panelShown());
        EXPECT_TRUE(o.player->isFetching());
        EXPECT_FALSE(o.player->isPlaying());
        EXPECT_EQ(o.screen->sprite, o.still);

        if (arrives) {
            std::filesystem::create_directories(calls[0].file.parent_path());
            std::filesystem::copy_file(shippedClip(2), calls[0].file);
            calls[0].done("");
        } else {
            calls[0].done("the server answered 404");
        }
        o.step(30);
        EXPECT_FALSE(o.player->isFetching());
        EXPECT_EQ(o.player->isPlaying(), arrives);
        EXPECT_EQ(o.screen->sprite != o.still, arrives);
        EXPECT_EQ(o.engine.log().contains("video: cannot fetch clips/Videos/2.ogv: the server answered 404; the "
                                          "clip is skipped"),
                  !arrives);

        // Opened again, an arrived clip is read from the store without a second fetch.
        o.video->closeVideoPanel();
        o.step(200);
        o.video->play(2);
        o.step(120);
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_EQ(o.player->isPlaying(), arrives);
    }
}

} // namespace
} // namespace quarro
