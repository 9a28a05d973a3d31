// The SDL2 platform: a window (or an offscreen surface) with a GLES 3.0 context, input and sound.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace quarro {

struct WindowConfig {
    int width = 1280;
    int height = 720;
    // Draw into an offscreen surface (SDL's offscreen video driver) instead of a visible window.
    bool offscreen = false;
    bool vsync = true;
    // Keep the still layers of the frame in a texture and skip frames in which nothing changed.
    bool frameCache = true;
    // Draw only the changed part of a frame into a back buffer that keeps its pixels: in a window,
    // when the display can show a part of it (a software-drawn X11 window without vsync); offscreen
    // always, since that surface is never swapped. False: every frame is composed whole.
    bool partialFrames = true;
    bool sound = true;
    std::string title = "Quarro";
};

// Null with `error` set when no window or GL context can be made.
std::unique_ptr<Platform> createSdlPlatform(const WindowConfig& config, std::string& error);

} // namespace quarro
