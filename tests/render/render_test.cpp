// Drawing a small scene offscreen: the box, the ground and the sky land where the camera sees them.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/effects.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "platform/sdl_platform.h"

namespace quarro {
namespace {

// Draws small scenes in a window of its own that is never shown, saves the frame as a PNG, reads
// it back and checks the colour of chosen pixels. A test registers a scene under a name, loads it,
// lets the platform poll, draws and saves through the shared engine, platform and file path, then
// looks up pixels in the decoded picture. World points are turned into pixels with the camera of
// the active scene, so the scene has to be loaded first. Colours are compared with loose limits
// where light falls on a surface and tightly for the bare sky.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // top row first
    // x from the left, y from the top.
    Color at(int x, int y) const {
        // Four bytes per pixel, rows packed without gaps: in a 320 wide picture (160, 120) starts
        // at (120 * 320 + 160) * 4 = 154240. The index is not checked, so the tests assert the
        // picture's size before they look up a pixel.
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, rgba[i + 3] / 255.0f};
    }
};

// Every failure gives an Image of size 0 by 0, which the callers' size assertions catch.
Image readPng(const std::string& file) {
    Image out;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, file.c_str())) return out;
    // The format must be set before the size is computed, since PNG_IMAGE_SIZE depends on it.
    // libpng converts whatever the file holds to 8-bit RGBA, so 320 by 240 takes 307200 bytes.
    png.format = PNG_FORMAT_RGBA;
    out.rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, out.rgba.data(), 0, nullptr)) return Image{};
    // The size is filled in only after the pixels were decoded, so a non-zero size means the
    // pixels are there.
    out.width = static_cast<int>(png.width);
    out.height = static_cast<int>(png.height);
    return out;
}

std::string describe(Color c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Sky, ground and box each have a different strongest channel, so a pixel tells by its colour
// which of them it shows.
constexpr Color kSky = Color::rgb(0x3366cc);
constexpr Color kGround = Color::rgb(0x33cc33);

class OffscreenRender : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL picks its video driver when video is initialised, so this has to come before the
        // platform is created. The last argument replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WindowConfig config;
        // The size is repeated in project() and in the size assertions; change them together.
        config.width = 320;
        config.height = 240;
        config.offscreen = true;
        config.sound = false;
        config.vsync = false;
        std::string error;
        platform = createSdlPlatform(config, error);
        // Skipping in SetUp keeps the test body from running, so the bodies use platform without a
        // null check.
        if (!platform) GTEST_SKIP() << "no GLES 3.0 context can be made offscreen here: " << error;
        // The process id keeps test processes running side by side from writing the same file.
        shot = std::filesystem::temp_directory_path() / ("quarro_render_" + std::to_string(::getpid()) + ".png");
    }
    void TearDown() override { std::filesystem::remove(shot); }

    // A camera above and in front of a red box on a green ground, a plain sky behind.
    void build(Scene& s) {
        auto& cam = s.createObject("Camera");
        // Tilted 30 degrees down from height 3, the middle of the view reaches height 0 after 6
        // units, at z = -5 + 6 * 0.866, about 0.2. That is inside the box, so the centre pixel
        // shows it.
        cam.localPosition = {0, 3, -5};
        cam.localEuler = {30, 0, 0};
        auto& camera = cam.addComponent<Camera>();
        // With one colour for both ends, the sky checks need not care which row they sample.
        camera.skyTop = camera.skyBottom = kSky;
        s.createObject("Light").addComponent<Light>();

        auto& ground = s.createObject("Ground");
        // The ground lies half a unit down, at the foot of the unit box around the origin.
        ground.localPosition = {0, -0.5f, 3};
        auto& g = ground.addComponent<MeshRenderer>();
        g.mesh = meshes::plane(6, 6);
        g.material = Material::make(kGround);

        auto& box = s.createObject("Box");
        auto& b = box.addComponent<MeshRenderer>();
        b.mesh = meshes::bevelledBox({1, 1, 1}, 0.1f);
        b.material = Material::make(Color::rgb(0xdd2222));
        b.castsShadow = true;
        b.shadowRadius = 1.2f;
    }

    // Uses EXPECT because ASSERT cannot return from a function with a result. If a step fails, the
    // picture comes back empty and the caller's size assertion stops the test.
    Image render() {
        engine.scenes().add("render", [this](Scene& s) { build(s); });
        EXPECT_TRUE(engine.scenes().loadNow("render"));
        platform->pollEvents(engine);
        engine.step(1.0f / 60);
        platform->present(engine);
        std::string error;
        EXPECT_TRUE(platform->screenshot(engine, shot.string(), error)) << error;
        return readPng(shot.string());
    }

    // Where a world point lands in the picture, top-left origin.
    std::pair<int, int> project(Vec3 p) {
        Scene& s = *engine.activeScene();
        const Camera& cam = *s.findComponent<Camera>();
        // The aspect ratio must be that of the window, or the points drift sideways from what was
        // drawn.
        const Mat4 vp = cam.projection(320.0f / 240.0f) * cam.view();
        const Vec3 clip = vp.transformPoint(p);
        // The fourth clip coordinate is worked out by hand from the matrix's last row, for the
        // perspective division below. The point has to lie in front of the camera.
        const float w = vp.at(3, 0) * p.x + vp.at(3, 1) * p.y + vp.at(3, 2) * p.z + vp.at(3, 3);
        // Clip space runs from -1 to 1 with y upward, the picture from the top down, hence the
        // flipped sign: y / w = 0.5 gives (0.5 - 0.25) * 240 = row 60. A point on the right or
        // bottom edge would land one past the last pixel.
        return {static_cast<int>((clip.x / w * 0.5f + 0.5f) * 320), static_cast<int>((0.5f - clip.y / w * 0.5f) * 240)};
    }

    // Members are destroyed in reverse order, so the platform goes before the engine it has drawn.
    Engine engine;
    std::unique_ptr<Platform> platform;
    std::filesystem::path shot;
};

TEST_F(OffscreenRender, DrawsTheBoxTheGroundAndTheSky) {
    const Image img = render();
    ASSERT_EQ(img.width, 320);
    ASSERT_EQ(img.height, 240);

    const Color centre = img.at(160, 120);
    // The limits are wide because light and shading change the box's own red.
    EXPECT_GT(centre.r, 0.45f) << describe(centre);
    EXPECT_LT(centre.g, 0.2f) << describe(centre);
    EXPECT_LT(centre.b, 0.2f) << describe(centre);

    // Above the horizon only sky.
    for (auto [x, y] : {std::pair{2, 2}, std::pair{317, 2}}) {
        const Color c = img.at(x, y);
        // 0.02 is about five steps of an 8-bit channel.
        EXPECT_NEAR(c.r, kSky.r, 0.02f) << describe(c);
        EXPECT_NEAR(c.g, kSky.g, 0.02f) << describe(c);
        EXPECT_NEAR(c.b, kSky.b, 0.02f) << describe(c);
    }

    // The ground faces up at the camera: with the wrong winding it would be culled away.
    auto [gx, gy] = project({2.5f, -0.5f, 4.5f});
    const Color ground = img.at(gx, gy);
    EXPECT_GT(ground.g, 0.4f) << describe(ground);
    EXPECT_LT(ground.r, 0.3f) << describe(ground);
}

TEST_F(OffscreenRender, TheBoxCastsASoftShadowOnTheGround) {
    const Image img = render();
    ASSERT_EQ(img.width, 320);
    // Beside the box's foot on the side the light goes to (-x, +z), and far from it.
    auto [nx, ny] = project({-0.7f, -0.5f, 0.3f});
    auto [fx, fy] = project({2.5f, -0.5f, 5.5f});
    const Color near = img.at(nx, ny), far = img.at(fx, fy);
    // Both samples are of the same ground, so only their ratio matters: with 0.6 far away, the
    // shadowed spot must lie between 0.18 and 0.54.
    EXPECT_LT(near.g, far.g * 0.9f) << "near " << describe(near) << " far " << describe(far);
    EXPECT_GT(near.g, far.g * 0.3f) << "a soft shadow, not a hole: " << describe(near);
}

TEST_F(OffscreenRender, ParticlesShowAsSoftSpotsInTheirColour) {
    engine.scenes().add("sparks", [this](Scene& s) {
        build(s);
        auto& sparks = s.createObject("Sparks");
        // Above the box, with sky behind: the line of sight through this point comes down to
        // ground height only at z about 9.6, past the far edge of the ground. The low blue checked
        // below therefore has to come from the particles covering the sky.
        sparks.localPosition = {0, 1.8f, 0};
        auto& fx = sparks.addComponent<ParticleEffect>();
        fx.startColor = fx.endColor = Color::rgb(0xffff00);
        // Without speed or gravity the particles stay where they are born, so the projected point
        // still meets them after the step.
        fx.speed = 0;
        fx.gravity = 0;
        fx.size = 0.3f;
        fx.burst = 4;
        fx.playOnAwake = true;
    });
    ASSERT_TRUE(engine.scenes().loadNow("sparks"));
    platform->pollEvents(engine);
    engine.step(1.0f / 60);
    platform->present(engine);
    std::string error;
    ASSERT_TRUE(platform->screenshot(engine, shot.string(), error)) << error;
    const Image img = readPng(shot.string());
    ASSERT_EQ(img.width, 320);
    auto [px, py] = project({0, 1.8f, 0});
    const Color c = img.at(px, py);
    EXPECT_GT(c.r, 0.8f) << describe(c);
    EXPECT_GT(c.g, 0.8f) << describe(c);
    EXPECT_LT(c.b, 0.4f) << describe(c);
}

// A picture on a plate reads upright from the game's camera: its top row lies toward +z.
TEST_F(OffscreenRender, TexturesTintTheMaterialAndKeepTheirTopAway) {
    auto sprite = std::make_shared<Sprite>();
    sprite->width = 1;
    sprite->height = 4;
    // Two rows of each colour keep the sampled points clear of the border, where texture filtering
    // could mix red and blue.
    sprite->rgba = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255}; // red over blue
    engine.scenes().add("picture", [&](Scene& s) {
        auto& cam = s.createObject("Camera");
        cam.localPosition = {0, 4, 0};
        cam.localEuler = {90, 0, 0};
        cam.addComponent<Camera>();
        auto& plate = s.createObject("Plate").addComponent<MeshRenderer>();
        plate.mesh = meshes::plane(3, 3);
        // White leaves the texture's colours as they are.
        plate.material = Material::make(Color{1, 1, 1, 1});
        plate.material->texture = sprite;
        // Neither texture colour has any green, so the green found in the picture can only come
        // from the emission.
        plate.material->emission = Color{0, 0.5f, 0, 1};
    });
    ASSERT_TRUE(engine.scenes().loadNow("picture"));
    platform->pollEvents(engine);
    platform->present(engine);
    std::string error;
    ASSERT_TRUE(platform->screenshot(engine, shot.string(), error)) << error;
    const Image img = readPng(shot.string());
    ASSERT_EQ(img.height, 240);
    auto [fx, fy] = project({0, 0, 1});
    auto [nx, ny] = project({0, 0, -1});
    const Color far = img.at(fx, fy), near = img.at(nx, ny);
    EXPECT_GT(far.r, 0.5f) << describe(far);
    EXPECT_LT(far.b, 0.25f) << describe(far);
    EXPECT_GT(near.b, 0.5f) << describe(near);
    EXPECT_LT(near.r, 0.25f) << describe(near);
    // The emission adds on top of the texture.
    EXPECT_GT(far.g, 0.45f) << describe(far);
}

TEST_F(OffscreenRender, TheSkyRunsFromItsTopColourToItsBottomColour) {
    const Color top = Color::rgb(0xe08040), bottom = Color::rgb(0x204080);
    engine.scenes().add("sky", [&](Scene& s) {
        auto& camera = s.createObject("Camera").addComponent<Camera>();
        camera.skyTop = top;
        camera.skyBottom = bottom;
    });
    ASSERT_TRUE(engine.scenes().loadNow("sky"));
    platform->pollEvents(engine);
    platform->present(engine);
    std::string error;
    ASSERT_TRUE(platform->screenshot(engine, shot.string(), error)) << error;
    const Image img = readPng(shot.string());
    ASSERT_EQ(img.height, 240);
    // The first and last of the 240 rows, where the blend is closest to its pure end colours.
    for (auto [y, want] : {std::pair{0, top}, std::pair{239, bottom}}) {
        const Color c = img.at(160, y);
        EXPECT_NEAR(c.r, want.r, 0.02f) << "row " << y << " " << describe(c);
        EXPECT_NEAR(c.g, want.g, 0.02f) << "row " << y << " " << describe(c);
        EXPECT_NEAR(c.b, want.b, 0.02f) << "row " << y << " " << describe(c);
    }
}

TEST(ScreenshotFile, AnUnwritablePathIsAnErrorNamingIt) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowConfig config;
    config.width = 64;
    config.height = 48;
    config.offscreen = true;
    config.sound = false;
    std::string error;
    auto platform = createSdlPlatform(config, error);
    if (!platform) GTEST_SKIP() << "no GLES 3.0 context can be made offscreen here: " << error;
    Engine engine;
    // A frame is drawn first, so that the path is what is left to fail.
    platform->pollEvents(engine);
    platform->present(engine);
    const std::string file = "/nonexistent-folder/shot.png";
    EXPECT_FALSE(platform->screenshot(engine, file, error));
    EXPECT_NE(error.find(file), std::string::npos) << error;
}

} // namespace
} // namespace quarro
