// The level preview scene: the board of one level under a camera that keeps the whole board in view.
#include "board/level_create.h"
#include "content/scenes/board_framing.h"
#include "content/scenes/scenes.h"
#include "engine/engine.h"
#include "engine/render.h"

namespace quarro {

// Sets up one level for viewing, with a board builder, a camera and a light; the builder gets its
// platform, level number and file here, and the framing follows the size of whatever level it has
// loaded.
void buildPreviewScene(Scene& scene, int32_t levelNumber, const std::string& levelFile) {
    GameObject& platform = scene.createObject("Platform");

    GameObject& controller = scene.createObject("LevelCreate");
    auto& board = controller.addComponent<LevelCreate>();
    board.platform = &platform;
    board.selectedLevelNumber = levelNumber;
    board.levelFile = levelFile;

    GameObject& cam = scene.createObject("Main Camera");
    auto& camera = cam.addComponent<Camera>();
    auto& framing = cam.addComponent<BoardFraming>();
    framing.camera = &camera;
    framing.board = &platform;
    // Gives an empty size until the level is loaded, so the framing may ask at any time.
    framing.size = [preview = Handle<LevelCreate>(&board)]() -> BoardSize {
        if (!preview || !preview->loadedLevel) return {};
        return {preview->loadedLevel->width, preview->loadedLevel->height};
    };

    scene.createObject("Light").addComponent<Light>().direction = kBoardLightDirection;
}

} // namespace quarro
