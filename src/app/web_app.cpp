// The browser's main loop: one game frame per animation frame, the stores copied into the
// browser's storage after each committed write and when the page is hidden, and a lookup of the
// game's controls for the page's own tests.
#ifdef __EMSCRIPTEN__

#include "app/web_app.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <string>

#include "app/app.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "store/sqlite_file.h"

namespace quarro {

namespace {

App* running = nullptr;
uint64_t syncedCommits = 0;
long framesDrawn = 0;

// Copies the in-memory file system to the browser's storage. The page keeps one copy going at
// a time and repeats it when more was written meanwhile (web/pre.js).
void flushStorage() {
    syncedCommits = sqliteCommitCount();
    EM_ASM({ if (Module.quarroFlushStorage) Module.quarroFlushStorage(); });
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    if (event->hidden) flushStorage();
    return EM_FALSE;
}

void browserFrame(void*) {
    if (!running) return;
    const bool goOn = running->frame();
    if (++framesDrawn == 1) EM_ASM({ Module.quarroFirstFrame = performance.now(); });
    if (sqliteCommitCount() != syncedCommits) flushStorage();
    if (!goOn) {
        emscripten_cancel_main_loop();
        flushStorage();
        const int code = running->exitCode();
        delete running;
        running = nullptr;
        EM_ASM({ if (Module.quarroEnded) Module.quarroEnded($0); }, code);
    }
}

} // namespace

int runInBrowser(std::unique_ptr<App> app) {
    if (std::optional<int> code = app->start()) return *code;
    running = app.release();
    syncedCommits = sqliteCommitCount();
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
    // 0: the browser's own frame rate, which also stops while the page is hidden.
    emscripten_set_main_loop_arg(browserFrame, nullptr, 0, 0);
    return 0;
}

} // namespace quarro

// Frames the game has drawn so far, for the page's frame-rate figure.
extern "C" EMSCRIPTEN_KEEPALIVE long quarro_frame_count() { return quarro::framesDrawn; }

// The game's own clock, which stands still while the page is hidden.
extern "C" EMSCRIPTEN_KEEPALIVE double quarro_game_time() {
    return quarro::running ? static_cast<double>(quarro::running->engine().time().unscaledTime) : -1.0;
}

// The name of the scene being played ("lobby", "game" ...), empty before the first one; lets the
// page's tests tell whether a tap left the lobby.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quarro_scene_name() {
    static std::string answer;
    answer.clear();
    if (quarro::running) {
        if (quarro::Scene* scene = quarro::running->engine().activeScene()) answer = scene->name();
    }
    return answer.c_str();
}

// The centre of the shown button at a scene path, in canvas pixels from the top left, and whether
// it takes a press now (1) or not (0, locked or behind a fade); an empty text when there is no such
// shown button. Lets the page's tests press the game's controls like a player, by position.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quarro_control_at(const char* path) {
    static std::string answer;
    answer.clear();
    using namespace quarro;
    if (!running || !path) return answer.c_str();
    Engine& engine = running->engine();
    Scene* scene = engine.activeScene();
    GameObject* target = scene ? scene->find(path) : nullptr;
    Button* button = target ? target->getComponent<Button>() : nullptr;
    if (!button || !target->activeInHierarchy()) return answer.c_str();
    const Vec2 at = engine.ui().boxOf(*target, engine.screen()).centre();
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %.1f %d", static_cast<double>(at.x),
                  static_cast<double>(static_cast<float>(engine.screen().height) - at.y),
                  button->canTakeInput() ? 1 : 0);
    answer = text;
    return answer.c_str();
}

#endif
