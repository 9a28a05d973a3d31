// Tests of the level preview: its board, the level it is told to show, the camera framing and the --preview
// option.
#include "app/options.h"
#include "board/level_create.h"
#include "board/preview_camera.h"
#include "board_harness.h"
#include "content/content.h"
#include "content/scenes/scenes.h"
#include "engine/render.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace quarro::test {
namespace {

// Exercises the level preview from three sides: the board it builds from a level number or file,
// the camera pose that frames a board, and the option and scene choice that open it. Preview makes
// a scene with a LevelCreate and steps one frame, because the board is built when the scene starts
// and not by a call. Framing is checked by projecting world points to normalised device
// coordinates, where the screen ends at -1 and 1. The option tests need no scene and look only at
// parsed values.
struct Preview {
    explicit Preview(int32_t level, std::string file = {})
        : world([this, level, file](Scene& s, GameObject& platform) {
              preview = &s.createObject("LevelCreate").addComponent<LevelCreate>();
              preview->platform = &platform;
              // Both choices are stored while the scene is being set up, ahead of the first frame,
              // which is when they are read.
              preview->selectedLevelNumber = level;
              preview->levelFile = file;
          }) {
        world.step(); // the board is built when the scene starts
    }
    GameObject* piece(int32_t row, int32_t column) { return preview->platformCubes.at(row, column).get(); }

    // Has to come before world, whose construction runs the lambda that assigns it.
    LevelCreate* preview = nullptr;
    BoardWorld world;
};

TEST(LevelPreview, ShowsEveryPieceAsPlainExceptTheKindsWithoutAPlainLook) {
    Preview p(2);
    ASSERT_EQ(p.preview->platformCubes.height(), 3);
    ASSERT_EQ(p.preview->platformCubes.width(), 4);
    EXPECT_TRUE(p.world.engine.log().contains("4--3")) << "width, then height";

    const LevelDO& level = *p.preview->loadedLevel;
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 4; ++c) {
            const std::string& code = level.level[r].row[c].type;
            GameObject* cube = p.piece(r, c);
            // An "e" cell keeps its place in the grid but holds no object.
            if (code == "e") {
                EXPECT_EQ(cube, nullptr);
                continue;
            }
            ASSERT_NE(cube, nullptr) << code;
            // The object's name shows the template used, while cubeInfo below keeps the level's
            // real code. A "d" cell is therefore drawn as "o" and still recorded as "d".
            EXPECT_EQ(cube->name(), code == "i" ? "i" : "o") << code;
            EXPECT_EQ(cube->localPosition, cellPosition(r, c));
            EXPECT_EQ(cube->localEuler, (Vec3{0, code == "i" ? 90.0f : 0.0f, 0})) << "ice faces its route";
            const CubeInfo& info = cube->getComponent<CubeBase>()->cubeInfo;
            EXPECT_EQ(info.cubeCode, code);
            // Health follows the level's code and not the template shown, so a double piece that
            // looks plain still has 2.
            EXPECT_EQ(info.health, code == "d" ? 2 : 1) << code;
        }
    GameObject* hidden = p.piece(1, 0);
    ASSERT_NE(hidden, nullptr);
    // The plain look does not reveal hidden pieces; they are built and stay hidden.
    EXPECT_FALSE(hidden->shown());
    EXPECT_TRUE(p.preview->playerCubes.empty());
    // 12 cells less the empty one. Characters would also hang under the root and raise the number.
    EXPECT_EQ(liveChildren(p.world.platform()).size(), 11u) << "no characters";
}

TEST(LevelPreview, ReadsItsPlainCodeAsAPlainPiece) {
    Preview p(5);
    GameObject* plain = p.piece(0, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->name(), "o");
    EXPECT_EQ(plain->getComponent<CubeBase>()->cubeInfo.cubeCode, "o");
    ASSERT_NE(p.piece(0, 1), nullptr);
    // This kind keeps its own template in the preview instead of the plain one.
    EXPECT_EQ(p.piece(0, 1)->name(), "mr");
}

TEST(LevelPreview, ShowsALevelFileGivenByPath) {
    // A level number is given as well, but the path takes precedence: the size logged is that of
    // the file, 4 wide and 5 high.
    Preview p(1, (boardFixtures() / "every_piece.json").string());
    EXPECT_TRUE(p.world.engine.log().contains("4--5"));
    int made = 0;
    for (int32_t r = 0; r < 5; ++r)
        for (int32_t c = 0; c < 4; ++c)
            made += p.piece(r, c) != nullptr;
    // 4 by 5 is 20 cells, of which one holds no piece.
    EXPECT_EQ(made, 19);
}

TEST(LevelPreview, AFileThatCannotBeUsedIsOneClearLineAndAnEmptyBoard) {
    // Each case pairs a path with the start of the reason that must follow it in the log. A bad
    // piece code is reported with its position in the file; a folder counts as not found even
    // though it exists.
    struct Case {
        std::string file;
        std::string says;
    } cases[] = {
        {(boardFixtures() / "malformed_level.json").string(),
         "level[0].row[1].type: unknown piece code \"zz\""},
        {(boardFixtures() / "no_such_level.json").string(), "not found"},
        {boardFixtures().string(), "not found"}, // a folder
    };
    for (const auto& c : cases) {
        Preview p(1, c.file);
        EXPECT_TRUE(p.world.engine.log().contains("Cannot load " + c.file + ": " + c.says)) << c.file;
        EXPECT_TRUE(p.preview->platformCubes.empty());
        EXPECT_TRUE(liveChildren(p.world.platform()).empty());
        // The size line is still written after a failed load, now for an empty board.
        EXPECT_TRUE(p.world.engine.log().contains("0--0"));
    }
}

// Where a world point lands on screen, in normalised device coordinates; w > 0 when in front.
struct Projected {
    float x, y, w;
};
Projected project(const Camera& camera, float aspect, Vec3 p) {
    // The view turns world space into camera space and the projection turns that into clip space,
    // so the view has to stand on the right.
    Mat4 m = camera.projection(aspect) * camera.view();
    float clip[4];
    // Multiplies by the point with a fourth component of 1, which is why column 3 is added
    // unscaled.
    for (int row = 0; row < 4; ++row)
        clip[row] = m.at(row, 0) * p.x + m.at(row, 1) * p.y + m.at(row, 2) * p.z + m.at(row, 3);
    // Dividing by the clip w gives screen coordinates. w itself is passed on, since a point behind
    // the camera could otherwise divide into a position that looks visible.
    return {clip[0] / clip[3], clip[1] / clip[3], clip[3]};
}

TEST(LevelPreview, TheCameraFramesBoardsOfAnyShapeOnAnyScreen) {
    struct Size {
        // From a single cell to long strips both ways, plus a board without cells, as a failed
        // load leaves behind.
        int32_t width, height;
    } sizes[] = {{1, 1}, {4, 3}, {12, 12}, {20, 3}, {3, 20}, {0, 0}};
    const float aspects[] = {16.0f / 9.0f, 9.0f / 16.0f, 1.0f, 21.0f / 9.0f};
    Engine engine;
    Scene scene(engine, "framing");
    Camera& camera = scene.createObject("Camera").addComponent<Camera>();
    const Vec3 origin{2, 0.5f, -1};
    for (const Size& size : sizes)
        for (float aspect : aspects) {
            // Only the board's place and size, the field of view and the aspect go in. The pose is
            // then put on a real camera, so the test uses the same matrices as drawing does.
            CameraPose pose = frameBoard(origin, size.width, size.height, camera.fieldOfView, aspect);
            camera.object().localPosition = pose.position;
            camera.object().localEuler = pose.euler;
            EXPECT_FLOAT_EQ(pose.euler.x, 50);
            EXPECT_GT(pose.position.y, origin.y) << "the camera looks down on the board";
            float widest = 0;
            // An empty board is measured as one cell. Pieces are centred on their cells, so the
            // corners lie half a unit outside the outer centres: for 4 by 3, x runs from -0.5 to
            // 3.5 and z from 0.5 to -2.5.
            const int32_t w = std::max(size.width, 1), h = std::max(size.height, 1);
            // Pieces reach half a unit below the board, a character about one above it.
            for (float x : {-0.5f, static_cast<float>(w) - 0.5f})
                for (float y : {-0.5f, 1.0f})
                    for (float z : {0.5f, -static_cast<float>(h) + 0.5f}) {
                        Projected s = project(camera, aspect, origin + Vec3{x, y, z});
                        EXPECT_GT(s.w, 0);
                        // The limit is 0.9 with a little room for rounding, so a tenth of each
                        // half of the screen stays free around the board.
                        EXPECT_LE(std::abs(s.x), 0.901f)
                            << size.width << "x" << size.height << " at " << aspect;
                        EXPECT_LE(std::abs(s.y), 0.901f)
                            << size.width << "x" << size.height << " at " << aspect;
                        // Keeps the largest reach over all eight corners and both axes.
                        widest = std::max({widest, std::abs(s.x), std::abs(s.y)});
                    }
            // The lower bound complements the upper one: a camera placed far too high would pass
            // the margin checks but fail here.
            EXPECT_GT(widest, 0.85f) << "the board fills the view up to the margin";

            // The board's axes run diagonally across the screen: along a row (+x) toward the upper
            // right, up the board (+z) toward the upper left.
            const Projected centre = project(camera, aspect, origin);
            // Steps of one unit from the board's origin show only the direction on screen, so just
            // the signs are compared.
            const Projected alongRow = project(camera, aspect, origin + Vec3{1, 0, 0});
            const Projected upBoard = project(camera, aspect, origin + Vec3{0, 0, 1});
            EXPECT_GT(alongRow.x - centre.x, 0);
            EXPECT_GT(alongRow.y - centre.y, 0);
            EXPECT_LT(upBoard.x - centre.x, 0);
            EXPECT_GT(upBoard.y - centre.y, 0);
        }
}

TEST(LevelPreview, ThePreviewSceneKeepsTheWholeBoardInView) {
    Engine engine{Resources(boardFixtures())};
    // A portrait screen, narrower than it is high, set before the scene is loaded and stepped so
    // that the framing can take it into account.
    engine.screen().width = 720;
    engine.screen().height = 1280;
    registerTemplates(engine.templates());
    engine.scenes().add("preview", [](Scene& s) { buildPreviewScene(s, 12, ""); });
    ASSERT_TRUE(engine.scenes().loadNow("preview"));
    // The pieces do not exist until the scene has run its first frame.
    engine.step(kDt);

    Scene& scene = *engine.activeScene();
    const Camera* camera = scene.findComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(scene.findComponent<Light>(), nullptr);
    const LevelCreate* preview = scene.findComponent<LevelCreate>();
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->platformCubes.width(), 12);
    int seen = 0;
    for (int32_t r = 0; r < 12; ++r)
        for (int32_t c = 0; c < 12; ++c)
            if (const GameObject* piece = preview->platformCubes.at(r, c).get()) {
                // The aspect must be that of the screen set above, or the projection would not
                // match the framing.
                Projected s = project(*camera, 720.0f / 1280.0f, piece->worldPosition());
                // Looser than the corner test, since only the pieces' centres are projected here
                // and not their edges.
                EXPECT_LT(std::abs(s.x), 1.0f);
                EXPECT_LT(std::abs(s.y), 1.0f);
                ++seen;
            }
    // Keeps the loop from passing on a nearly bare board: 12 by 12 is 144 cells, and more than 100
    // must hold a piece.
    EXPECT_GT(seen, 100);
}

TEST(PreviewOption, TakesALevelNumberOrAnExistingFile) {
    const std::string file = (boardFixtures() / "every_piece.json").string();
    // The value may follow as a separate argument or after an equals sign; both forms are tried.
    auto byNumber = parseOptions({"--preview", "3"});
    ASSERT_EQ(byNumber.error, "");
    EXPECT_EQ(byNumber.options.previewLevel, 3);
    EXPECT_EQ(byNumber.options.previewFile, "");
    auto byFile = parseOptions({"--preview=" + file});
    ASSERT_EQ(byFile.error, "");
    EXPECT_EQ(byFile.options.previewLevel, std::nullopt);
    EXPECT_EQ(byFile.options.previewFile, file);
    // The later file also clears the level number set earlier, so the two are never both in force.
    EXPECT_EQ(parseOptions({"--preview", "3", "--preview", file}).options.previewLevel, std::nullopt)
        << "the last one counts";

    for (const std::string& bad : {std::string("0"), std::string("-2"), std::string("nowhere.json"),
                                   std::string(), boardFixtures().string()}) {
        auto r = parseOptions({"--preview", bad});
        // The message has to name the option and quote the rejected value, so the user can see
        // which argument was wrong.
        EXPECT_NE(r.error.find("--preview"), std::string::npos) << bad;
        EXPECT_NE(r.error.find("'" + bad + "'"), std::string::npos) << r.error;
    }
}

TEST(PreviewOption, ATargetOpensThePreviewSceneInsteadOfTheLobby) {
    // Either field alone is enough to open the preview. The scene is chosen from the settings
    // only, so x.json need not exist here.
    ContentConfig none, level, file;
    level.previewLevel = 2;
    file.previewFile = "x.json";
    EXPECT_EQ(startSceneName(none), kStartScene);
    EXPECT_EQ(startSceneName(level), "preview");
    EXPECT_EQ(startSceneName(file), "preview");
}

} // namespace
} // namespace quarro::test
