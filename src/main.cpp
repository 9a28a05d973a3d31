// The game's entry point.
#include "app/app.h"

#if defined(__SANITIZE_ADDRESS__)
// The checked build looks for leaks at exit; these system libraries keep allocations that only
// the process end frees (D-Bus, X11 and Mesa connections opened by SDL).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libX11.so\nleak:libX11-xcb.so\nleak:libEGL_mesa.so\nleak:libGLX_mesa.so\n"
           "leak:_dri.so\nleak:libasound.so\n";
}
#endif

int main(int argc, char** argv) { return quarro::runApp(argc, argv); }
