// Showing a part of the back buffer through GLX_MESA_copy_sub_buffer.
#include "platform/part_presenter.h"

#include <string>

#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
#include <SDL_syswm.h>
#include <dlfcn.h>
#if defined(SDL_VIDEO_DRIVER_X11)
// Copies a box of the back buffer to an X11 window through a GLX function looked up at run time.
// open() checks the window, the current context and the extension list, and fills state_ once all
// have passed; show() then works from that stored state and does nothing while it holds no
// function. Without this macro open() returns false and show() has no effect.
#define QUARRO_GLX_PARTS 1
#endif
#endif

namespace quarro {

struct PartPresenter::State {
#ifdef QUARRO_GLX_PARTS
    using Copy = void (*)(Display*, ::Window, int, int, int, int);
    Copy copy = nullptr;
    Display* display = nullptr;
    ::Window window = 0;
#endif
};

PartPresenter::PartPresenter() : state_(new State) {}
PartPresenter::~PartPresenter() { delete state_; }

bool PartPresenter::open(SDL_Window* window, SDL_GLContext context) {
#ifdef QUARRO_GLX_PARTS
    SDL_SysWMinfo info;
    // SDL reads the version from the struct to know its layout, so it must be filled in before the
    // query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // SDL draws into an X11 window through GLX or through EGL: only when the current GLX context is
    // the window's own is GLX asked further.
    void* glx = dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    // RTLD_NOLOAD finds a library only if the process already has it, so asking does not bring GLX
    // into a process that runs without it.
    if (!glx) glx = dlopen("libGLX.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!glx) return false;
    using Current = void* (*)();
    using Query = const char* (*)(Display*, int);
    using Address = void* (*)(const unsigned char*);
    auto current = reinterpret_cast<Current>(dlsym(glx, "glXGetCurrentContext"));
    auto query = reinterpret_cast<Query>(dlsym(glx, "glXQueryExtensionsString"));
    auto address = reinterpret_cast<Address>(dlsym(glx, "glXGetProcAddressARB"));
    State::Copy copy = nullptr;
    if (current && query && address && current() == context) {
        const char* names = query(info.info.x11.display, DefaultScreen(info.info.x11.display));
        // The added spaces make this a whole-word match, even at either end of the list: a longer
        // name that starts the same does not count.
        if (names && (" " + std::string(names) + " ").find(" GLX_MESA_copy_sub_buffer ") != std::string::npos)
            copy = reinterpret_cast<State::Copy>(address(reinterpret_cast<const unsigned char*>("glXCopySubBufferMESA")));
    }
    // Gives back just the reference taken above; the library was loaded before, so `copy` stays
    // usable.
    dlclose(glx);
    if (!copy) return false;
    state_->copy = copy;
    state_->display = info.info.x11.display;
    state_->window = info.info.x11.window;
    return true;
#else
    (void)window;
    (void)context;
    return false;
#endif
}

void PartPresenter::show(const PixelBox& part) const {
#ifdef QUARRO_GLX_PARTS
    // The box's upper edges are exclusive, so x0 = 10 and x1 = 30 copy 20 columns.
    if (state_->copy && !part.empty())
        state_->copy(state_->display, state_->window, part.x0, part.y0, part.x1 - part.x0, part.y1 - part.y0);
#else
    (void)part;
#endif
}

} // namespace quarro
