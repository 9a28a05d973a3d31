// The SDL2 platform: window and GLES 3.0 context, pointer/touch/key input, drawing, sound and screenshots.
#include "platform/sdl_platform.h"

#include <SDL.h>

#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#include <link.h>
#define QUARRO_PIN_GL_MODULES 1
#endif

#include <algorithm>
#include <vector>

#include "engine/engine.h"
#include "platform/audio_mixer.h"
#include "platform/frame_cache.h"
#include "platform/gamepads.h"
#include "platform/gl_util.h"
#include "platform/part_presenter.h"
#include "platform/png_writer.h"
#include "platform/scene_renderer.h"
#include "platform/ui_renderer.h"

namespace quarro {

namespace {

std::string sdlError(const std::string& what) { return what + ": " + SDL_GetError(); }

// The GL driver's modules keep their start-up allocations in their own globals. Shutting SDL down
// unloads them, which turns those allocations into leak reports in the checked build, so every
// module loaded once the context exists stays resident until the process ends.
void keepGlModulesLoaded() {
#ifdef QUARRO_PIN_GL_MODULES
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
#endif
}

class SdlPlatform : public Platform {
public:
    ~SdlPlatform() override;
    bool open(const WindowConfig& config, std::string& error);

    bool pollEvents(Engine& engine) override;
    // The controllers and the sound device: in a window they wait until the first frame has been
    // shown (they start with the next frame's events), which they would otherwise hold up.
    void startDeviceParts();
    bool present(Engine& engine) override;
    bool screenshot(Engine& engine, const std::string& file, std::string& error) override;
    bool capture(Engine& engine, std::vector<uint8_t>& rgba, int& width, int& height,
                 std::string& error) override;
    bool suspended() const override { return focusLost_ || minimised_ || hidden_; }
    double seconds() const override;
#ifdef __EMSCRIPTEN__
    // The browser stops the frames of a hidden page itself; waiting here would block the page.
    void idle() override {}
#else
    void idle() override { SDL_WaitEventTimeout(nullptr, 100); }
#endif
    int refreshRate() const override { return refreshRate_; }
    bool vsync() const override { return vsync_; }
    bool windowed() const override { return !offscreen_; }

private:
    // Leaves the frame in the back buffer; false when it would show nothing new (unless `force`).
    bool drawFrame(Engine& engine, bool force);
    void readSizes();
    void handleWindowEvent(const SDL_WindowEvent& e);
    // SDL gives window coordinates with y downward; the engine wants drawable pixels with y upward.
    Vec2 fromWindow(int x, int y) const;
    Vec2 fromFinger(float x, float y) const;

    bool sdlStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<UiRenderer> ui_;
    std::unique_ptr<AudioMixer> audio_;
    std::unique_ptr<FrameCache> frameCache_;
    // Set while frames are shown a part at a time from a back buffer that keeps its pixels.
    std::unique_ptr<PartPresenter> parts_;
    bool uiTried_ = false, uiReady_ = false;
    bool wantSound_ = false, devicePartsStarted_ = false, presented_ = false;
    bool offscreen_ = false, vsync_ = false;
    int refreshRate_ = 0;
    // The window's pixels were lost or resized: the next frame is drawn even if nothing changed.
    bool redraw_ = true;
    // Lines from before the engine existed, written to its log on the first poll.
    std::vector<std::string> pendingLog_;
    int windowWidth_ = 0, windowHeight_ = 0;
    int drawableWidth_ = 0, drawableHeight_ = 0;
    bool focusLost_ = false, minimised_ = false, hidden_ = false;
    bool touchActive_ = false;
    SDL_FingerID finger_ = 0;
    std::vector<uint8_t> pixels_;
    std::unique_ptr<Gamepads> gamepads_;
};

SdlPlatform::~SdlPlatform() {
    // GL objects go while their context is still current, the mixer before SDL shuts down.
    frameCache_.reset();
    ui_.reset();
    scene_.reset();
    gamepads_.reset();
    if (audio_) audio_->close();
    audio_.reset();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_Quit();
}

bool SdlPlatform::open(const WindowConfig& config, std::string& error) {
    // The offscreen driver makes an EGL pbuffer: pixels without a display, for screenshots and tests.
    if (config.offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    // Touch is read as fingers; mouse events copied from it would press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = sdlError("cannot start SDL video");
        return false;
    }
    sdlStarted_ = true;

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!config.offscreen) flags |= SDL_WINDOW_RESIZABLE;
    window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                               config.height, flags);
    if (!window_) {
        error = sdlError(std::string("cannot open a ") + std::to_string(config.width) + "x" +
                         std::to_string(config.height) + " window on the " +
                         (SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "unknown") + " video driver");
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = sdlError("cannot make an OpenGL ES 3.0 context");
        return false;
    }
    keepGlModulesLoaded();
    // SDL_VIDEODRIVER=offscreen set by hand draws offscreen as well.
    const char* driver = SDL_GetCurrentVideoDriver();
    offscreen_ = config.offscreen || (driver && std::string(driver) == "offscreen");
    if (SDL_GL_SetSwapInterval(config.vsync ? 1 : 0) == 0) vsync_ = config.vsync;
    else if (config.vsync)
        pendingLog_.push_back("no vsync on this display (frames are paced by sleeping): " +
                              std::string(SDL_GetError()));
    SDL_DisplayMode mode;
    if (!offscreen_ && SDL_GetCurrentDisplayMode(std::max(SDL_GetWindowDisplayIndex(window_), 0), &mode) == 0)
        refreshRate_ = mode.refresh_rate;
    readSizes();

    scene_ = std::make_unique<SceneRenderer>();
    if (!scene_->init(error)) {
        error = "cannot set up the scene renderer: " + error;
        return false;
    }
    ui_ = std::make_unique<UiRenderer>();
    frameCache_ = std::make_unique<FrameCache>(config.frameCache);
    if (config.frameCache && config.partialFrames) {
        // An offscreen surface is never swapped, so it keeps its pixels by itself.
        if (offscreen_) {
            frameCache_->keepBuffer(true);
        } else if (!vsync_) {
            auto parts = std::make_unique<PartPresenter>();
            if (parts->open(window_, context_)) {
                parts_ = std::move(parts);
                frameCache_->keepBuffer(true);
            }
        }
    }

    wantSound_ = config.sound;
    // An offscreen run shows no first frame to a player: it starts all at once.
    if (offscreen_) startDeviceParts();
    return true;
}

void SdlPlatform::startDeviceParts() {
    if (devicePartsStarted_) return;
    devicePartsStarted_ = true;
    // Controllers are a bonus: without the subsystem the game plays on with keys and touch. Those
    // plugged in already arrive as "added" events like the ones plugged in later.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
        gamepads_ = std::make_unique<Gamepads>();
    else
        pendingLog_.push_back(sdlError("game controllers are not read"));
    if (wantSound_) {
        audio_ = std::make_unique<AudioMixer>();
        std::string audioError;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            pendingLog_.push_back("no sound: " + std::string(SDL_GetError()));
            audio_.reset();
        } else if (!audio_->open(audioError)) {
            pendingLog_.push_back("no sound: " + audioError);
            audio_.reset();
        }
    }
}

void SdlPlatform::readSizes() {
    SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
    SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
}

Vec2 SdlPlatform::fromWindow(int x, int y) const {
    const float sx = windowWidth_ > 0 ? static_cast<float>(drawableWidth_) / static_cast<float>(windowWidth_) : 1.0f;
    const float sy = windowHeight_ > 0 ? static_cast<float>(drawableHeight_) / static_cast<float>(windowHeight_) : 1.0f;
    return {static_cast<float>(x) * sx, static_cast<float>(drawableHeight_) - static_cast<float>(y) * sy};
}

Vec2 SdlPlatform::fromFinger(float x, float y) const {
    // Finger positions are shares of the window, 0..1 from the top left.
    return {x * static_cast<float>(drawableWidth_), (1.0f - y) * static_cast<float>(drawableHeight_)};
}

void SdlPlatform::handleWindowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST: focusLost_ = true; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: focusLost_ = false; break;
    case SDL_WINDOWEVENT_MINIMIZED: minimised_ = true; break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        minimised_ = false;
        redraw_ = true;
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        readSizes();
        redraw_ = true;
        break;
    case SDL_WINDOWEVENT_EXPOSED: redraw_ = true; break;
    // A browser tab in the background.
    case SDL_WINDOWEVENT_HIDDEN: hidden_ = true; break;
    case SDL_WINDOWEVENT_SHOWN:
        hidden_ = false;
        redraw_ = true;
        break;
    default: break;
    }
}

bool SdlPlatform::pollEvents(Engine& engine) {
    if (presented_) startDeviceParts();
    for (const auto& line : pendingLog_) engine.log().write(line);
    pendingLog_.clear();
    Input& input = engine.input();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (gamepads_ && gamepads_->handle(e, input)) continue;
        switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_WINDOWEVENT: handleWindowEvent(e.window); break;
        // Phones send the game to the background without a window event.
        case SDL_APP_WILLENTERBACKGROUND: minimised_ = true; break;
        case SDL_APP_DIDENTERFOREGROUND: minimised_ = false; break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                input.pressPointer(fromWindow(e.button.x, e.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                input.releasePointer(fromWindow(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID) input.movePointer(fromWindow(e.motion.x, e.motion.y));
            break;
        // The first finger down is the pointer until it lifts; other fingers are ignored.
        case SDL_FINGERDOWN:
            if (!touchActive_) {
                touchActive_ = true;
                finger_ = e.tfinger.fingerId;
                input.pressPointer(fromFinger(e.tfinger.x, e.tfinger.y));
            }
            break;
        case SDL_FINGERMOTION:
            if (touchActive_ && e.tfinger.fingerId == finger_) input.movePointer(fromFinger(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERUP:
            if (touchActive_ && e.tfinger.fingerId == finger_) {
                touchActive_ = false;
                input.releasePointer(fromFinger(e.tfinger.x, e.tfinger.y));
            }
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat) break;
            switch (e.key.keysym.sym) {
            case SDLK_LEFT: input.pressKey(Key::Left); break;
            case SDLK_RIGHT: input.pressKey(Key::Right); break;
            case SDLK_UP: input.pressKey(Key::Up); break;
            case SDLK_DOWN: input.pressKey(Key::Down); break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER: input.pressKey(Key::Return); break;
            case SDLK_ESCAPE:
            case SDLK_AC_BACK: input.pressKey(Key::Escape); break;
            case SDLK_BACKSPACE: input.pressKey(Key::Backspace); break;
            case SDLK_r: input.pressKey(Key::R); break;
            case SDLK_z: input.pressKey(Key::Z); break;
            case SDLK_SPACE: input.pressKey(Key::Space); break;
            case SDLK_TAB: input.pressKey(Key::Tab); break;
            default: input.pressOtherKey(); break;
            }
            break;
        default: break;
        }
    }
    if (gamepads_)
        for (const auto& line : gamepads_->takeLog()) engine.log().write(line);
    readSizes();
    engine.screen().width = drawableWidth_;
    engine.screen().height = drawableHeight_;
    // The frame clock stands still while the game is away; so does what it is playing.
    if (audio_) audio_->setPaused(suspended());
    return true;
}

bool SdlPlatform::drawFrame(Engine& engine, bool force) {
    Scene* scene = engine.activeScene();
    if (!scene) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, drawableWidth_, drawableHeight_);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return true;
    }
    if (!uiTried_) {
        // The fonts come from the engine's resources, which exist only once the game runs.
        uiTried_ = true;
        std::string error;
        uiReady_ = ui_->init(engine.resources(), error);
        if (!uiReady_) engine.log().write("the interface cannot be drawn: " + error);
    }
    static const std::vector<uint64_t> noElements;
    // A forced frame (a screenshot, a window that lost its pixels) shows the state exactly as it is.
    const uint64_t sceneDigest = scene_->prepare(*scene, drawableWidth_, drawableHeight_, force);
    const std::vector<uint64_t>& elements =
        uiReady_ ? ui_->prepare(engine, engine.ui().collect(*scene, engine.screen()), drawableWidth_, drawableHeight_,
                                force)
                 : noElements;
    auto drawScene = [this] { scene_->render(); };
    auto drawElements = [this](size_t first, size_t last, const PixelBox* limit) { ui_->render(first, last, limit); };
    FrameCache::ElementBoxes boxes;
    if (uiReady_) {
        boxes.boxes = &ui_->boxes();
        boxes.crept = &ui_->crept();
    }
    if (frameCache_->keepsBuffer()) boxes.sceneKnown = scene_->changedPart(boxes.scene);
    return frameCache_->draw(sceneDigest, elements, drawableWidth_, drawableHeight_, force, drawScene, drawElements,
                             boxes);
}

bool SdlPlatform::present(Engine& engine) {
    const bool drawn = drawFrame(engine, redraw_);
    redraw_ = false;
    presented_ = true;
    if (audio_) audio_->follow(engine);
    if (!drawn) return false;
    // An offscreen surface is never shown, so its swap hands nothing to the driver: without waiting
    // for the frame here the driver would keep every frame's commands queued, and memory would grow.
    if (offscreen_) glFinish();
    if (parts_)
        for (const PixelBox& part : frameCache_->damage()) parts_->show(part);
    else SDL_GL_SwapWindow(window_);
    return true;
}

bool SdlPlatform::screenshot(Engine& engine, const std::string& file, std::string& error) {
    std::vector<uint8_t> image;
    int w = 0, h = 0;
    if (!capture(engine, image, w, h, error)) {
        error = "cannot read the frame for " + file + ": " + error;
        return false;
    }
    return writePng(file, w, h, image, error);
}

bool SdlPlatform::capture(Engine& engine, std::vector<uint8_t>& image, int& w, int& h, std::string& error) {
    // After a swap the back buffer's content is undefined, so the frame is drawn again: drawing is a
    // function of the engine's state alone, which has not moved since present().
    drawFrame(engine, true);
    // A kept buffer now holds the exact state, which the window may not show yet: the next frame is
    // drawn and shown whole.
    if (frameCache_->keepsBuffer()) redraw_ = true;
    w = drawableWidth_;
    h = drawableHeight_;
    const size_t stride = static_cast<size_t>(w) * 4;
    pixels_.resize(stride * static_cast<size_t>(h));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    const std::string glError = gl::takeError();
    if (!glError.empty()) {
        error = glError;
        return false;
    }
    // GL's rows start at the bottom; the picture's at the top. The window has no alpha of its own.
    image.resize(pixels_.size());
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = pixels_.data() + stride * static_cast<size_t>(h - 1 - y);
        uint8_t* dst = image.data() + stride * static_cast<size_t>(y);
        for (size_t x = 0; x < stride; x += 4) {
            dst[x] = src[x];
            dst[x + 1] = src[x + 1];
            dst[x + 2] = src[x + 2];
            dst[x + 3] = 255;
        }
    }
    return true;
}

double SdlPlatform::seconds() const {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

} // namespace

std::unique_ptr<Platform> createSdlPlatform(const WindowConfig& config, std::string& error) {
    auto platform = std::make_unique<SdlPlatform>();
    if (!platform->open(config, error)) return nullptr;
    return platform;
}

} // namespace quarro
