// Shows a part of a window's back buffer and leaves the buffer as it is, where the display allows it.
#pragma once

#include <SDL.h>

#include "platform/frame_cache.h"

namespace quarro {

// In an X11 window drawn through GLX with GLX_MESA_copy_sub_buffer (Mesa's software rasteriser offers
// it), a box of the back buffer is copied to the window and the back buffer keeps its pixels: a frame
// that changed in a small box is then drawn and shown in that box alone.
class PartPresenter {
public:
    PartPresenter();
    ~PartPresenter();
    PartPresenter(const PartPresenter&) = delete;
    PartPresenter& operator=(const PartPresenter&) = delete;
    // False when the window's current context is not a GLX one that can show parts.
    bool open(SDL_Window* window, SDL_GLContext context);
    // Shows `part` of the back buffer (GL's way up: from the lower left corner).
    void show(const PixelBox& part) const;

private:
    struct State;
    State* state_ = nullptr;
};

} // namespace quarro
