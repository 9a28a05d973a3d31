// The browser's main loop: one game frame per animation frame, the stores copied into the
// browser's storage after each committed write and when the page is hidden, and lookups of the
// game's controls for the page (where its own buttons may go) and its tests.
#ifdef __EMSCRIPTEN__

#include "app/web_app.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <SDL.h>

#include <algorithm>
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
    // Keys reach the game only while its canvas has the focus, and the page lets through to the
    // browser the keys the game has no use for (web/index.html); without this SDL would take every
    // key of the whole window and cancel the browser's own (reload, zoom, find).
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    if (std::optional<int> code = app->start()) {
        // The page tells the player that the game could not start (no WebGL 2, for one).
        EM_ASM({ if (Module.quarroEnded) Module.quarroEnded($0); }, *code);
        return *code;
    }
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

// Every shown button of the scene, one line each: "left top width height path" in canvas pixels
// from the top left, the part a scroll view lets show. The page keeps its own buttons off them.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quarro_controls() {
    static std::string answer;
    answer.clear();
    using namespace quarro;
    if (!running) return answer.c_str();
    Engine& engine = running->engine();
    Scene* scene = engine.activeScene();
    if (!scene) return answer.c_str();
    const float height = static_cast<float>(engine.screen().height);
    for (const UiElement& element : engine.ui().collect(*scene, engine.screen())) {
        if (element.alpha < 0.02f || !element.object->getComponent<Button>()) continue;
        UiBox box = element.box;
        if (element.clipped) {
            box.min = {std::max(box.min.x, element.clip.min.x), std::max(box.min.y, element.clip.min.y)};
            box.max = {std::min(box.max.x, element.clip.max.x), std::min(box.max.y, element.clip.max.y)};
        }
        if (box.max.x - box.min.x < 1 || box.max.y - box.min.y < 1) continue;
        std::string path;
        for (GameObject* o = element.object; o; o = o->parent())
            path = o->name() + (path.empty() ? "" : "/" + path);
        char text[96];
        std::snprintf(text, sizeof text, "%.1f %.1f %.1f %.1f ", static_cast<double>(box.min.x),
                      static_cast<double>(height - box.max.y), static_cast<double>(box.max.x - box.min.x),
                      static_cast<double>(box.max.y - box.min.y));
        answer += text;
        answer += path;
        answer += '\n';
    }
    return answer.c_str();
}

// 1 when the object at a scene path is shown, 0 when it is hidden or not there: lets the page's
// tests read a switch's state from its mark (the cross over a switched-off sound).
extern "C" EMSCRIPTEN_KEEPALIVE int quarro_shown(const char* path) {
    using namespace quarro;
    Scene* scene = running && path ? running->engine().activeScene() : nullptr;
    GameObject* target = scene ? scene->find(path) : nullptr;
    return target && target->activeInHierarchy() ? 1 : 0;
}

#endif
