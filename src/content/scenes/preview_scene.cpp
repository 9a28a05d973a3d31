// The level preview scene: the board of one level under a camera that keeps the whole board in view.
#include "board/level_create.h"
#include "board/preview_camera.h"
#include "content/scenes/scenes.h"
#include "engine/engine.h"
#include "engine/render.h"

#include <algorithm>

namespace quarro {

namespace {

// Keeps the camera on its object framed on the preview's board; the board's size is known only
// once the level is read, and the window may change shape while it is shown.
class PreviewFraming : public Component {
  public:
    Handle<Camera> camera;
    Handle<LevelCreate> board;

    void update(float) override {
        if (!camera || !board) return;
        const Screen& screen = engine().screen();
        const float aspect =
            screen.height > 0 ? static_cast<float>(screen.width) / static_cast<float>(screen.height) : 1;
        const LevelDO& level = *board->loadedLevel;
        const Vec3 origin = board->platform ? board->platform->worldPosition() : Vec3{};
        CameraPose pose = frameBoard(origin, level.width, level.height, camera->fieldOfView, aspect);
        GameObject& o = camera->object();
        o.localPosition = pose.position;
        o.localEuler = pose.euler;
        camera->farClip = std::max(camera->farClip, pose.distance * 3);
    }
};

} // namespace

void buildPreviewScene(Scene& scene, int32_t levelNumber, const std::string& levelFile) {
    GameObject& platform = scene.createObject("Platform");

    GameObject& controller = scene.createObject("LevelCreate");
    auto& board = controller.addComponent<LevelCreate>();
    board.platform = &platform;
    board.selectedLevelNumber = levelNumber;
    board.levelFile = levelFile;

    GameObject& cam = scene.createObject("Main Camera");
    auto& camera = cam.addComponent<Camera>();
    auto& framing = cam.addComponent<PreviewFraming>();
    framing.camera = &camera;
    framing.board = &board;

    scene.createObject("Light").addComponent<Light>();
}

} // namespace quarro
