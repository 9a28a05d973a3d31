// A GLES 3.0 context without a screen, for the GPU tests and benchmarks: draw, then read the pixels back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/math.h"

struct SDL_Window;

namespace quarro {

// A hidden window on SDL's offscreen video driver, its GLES 3.0 context current on the creating thread.
// SDL's video and the GL library stay up after it is gone, until the process ends: unloading the
// library would turn the driver's start-up allocations into leak reports against a module that is no
// longer there.
class OffscreenContext {
  public:
    OffscreenContext(int width, int height);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    bool ok() const { return context_ != nullptr; }
    // Why there is no context, worded for a skip message.
    const std::string& error() const { return error_; }

    // Fills the whole of the bound framebuffer with `colour`.
    void clear(Color colour);
    // The RGBA bytes of a rectangle of the bound framebuffer, rows from the bottom up.
    std::vector<uint8_t> readPixels(int x, int y, int width, int height) const;
    // The first GL error since the last call, by name, or empty.
    std::string takeError() const;

  private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::string error_;
};

// An RGBA8 colour framebuffer of its own, so that each drawing starts from known pixels rather than
// whatever the window's surface holds. Needs a current context, and must go before it does.
class OffscreenFramebuffer {
  public:
    // Binds the new framebuffer and points the viewport at the whole of it.
    OffscreenFramebuffer(int width, int height);
    // Frees it, which binds the window's surface again.
    ~OffscreenFramebuffer();
    OffscreenFramebuffer(const OffscreenFramebuffer&) = delete;
    OffscreenFramebuffer& operator=(const OffscreenFramebuffer&) = delete;

    bool ok() const { return error_.empty(); }
    // Why the framebuffer cannot be drawn into, or empty.
    const std::string& error() const { return error_; }

  private:
    unsigned framebuffer_ = 0;
    unsigned colour_ = 0;
    std::string error_;
};

// Waits until the GPU has carried out every command sent on the current context, so that a timed frame
// is its drawing and not only its queueing.
void finishGl();

// Runs `body` on a thread of its own and returns what it returns. The GL driver's thread-local blocks
// then go away with that thread, before the leak checker walks the threads that are left at exit (on
// this toolchain it crashes on them otherwise); SDL's own per-thread error text, which SDL frees only
// on threads it started, is freed here as the thread ends. A GL test program's main() runs its suite so.
int runOnOwnThread(const std::function<int()>& body);

} // namespace quarro
