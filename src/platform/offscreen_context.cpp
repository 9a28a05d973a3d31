// A GLES 3.0 context without a screen, for the GPU tests and benchmarks: draw, then read the pixels back.
#include "platform/offscreen_context.h"

#include <SDL.h>

#include <thread>
#include <type_traits>

#include "platform/gl_util.h"

namespace quarro {

// Sets up GL without a visible window and reads back what was drawn. An OffscreenContext has to
// come first, because clearing, reading, OffscreenFramebuffer and finishGl() all act on the
// context current on the calling thread. The constructors report failure by leaving a reason in
// error_ and stopping, so ok() is to be asked before drawing.
static_assert(std::is_same_v<GLuint, unsigned>, "the header keeps GL names as unsigned");

OffscreenContext::OffscreenContext(int width, int height) {
    // The hint must be set before video starts, and the override priority lets it win over a
    // driver named in the environment.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = std::string("no SDL video: ") + SDL_GetError();
        return;
    }
    // This reference to the library is never given back (see the header).
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        error_ = std::string("no GL library for the offscreen driver: ") + SDL_GetError();
        return;
    }
    // These attributes are read when the window and context are created, so they have to be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    window_ = SDL_CreateWindow("offscreen", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_) context_ = SDL_GL_CreateContext(window_);
    // Without a window context_ stays null too, so this one test covers both failures.
    if (!context_) error_ = std::string("no GLES 3.0 context on the offscreen driver: ") + SDL_GetError();
}

OffscreenContext::~OffscreenContext() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
}

void OffscreenContext::clear(Color colour) {
    glClearColor(colour.r, colour.g, colour.b, colour.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

std::vector<uint8_t> OffscreenContext::readPixels(int x, int y, int width, int height) const {
    // Four bytes a pixel: a 2 by 3 rectangle takes 24 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::string OffscreenContext::takeError() const {
    return gl::takeError();
}

OffscreenFramebuffer::OffscreenFramebuffer(int width, int height) {
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error_ = "the " + std::to_string(width) + "x" + std::to_string(height) +
                 " framebuffer is incomplete (status " + std::to_string(status) + ")";
        // The new framebuffer stays bound and the viewport untouched; the destructor still frees
        // both names.
        return;
    }
    glViewport(0, 0, width, height);
}

OffscreenFramebuffer::~OffscreenFramebuffer() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (colour_) glDeleteRenderbuffers(1, &colour_);
}

void finishGl() {
    glFinish();
}

int runOnOwnThread(const std::function<int()>& body) {
    int result = 1;
    std::thread worker([&] {
        result = body();
        SDL_TLSCleanup();
    });
    // The worker writes `result` by reference, so it must have ended before the value is read.
    worker.join();
    return result;
}

} // namespace quarro
