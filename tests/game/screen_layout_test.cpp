// What a player sees of the game scene on screens of every shape: swipes against the diagonal board,
// panels inside the screen, readable button texts, and the level selection's progress marks.
#include "game_harness.h"

#include "content/scenes/ui_parts.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/resources.h"
#include "engine/ui.h"
#include "level/level_controller.h"
#include "presentation/level_button_fade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace quarro::test {
namespace {

struct ScreenSize {
    int width, height;
};
// Three landscape shapes and two portrait ones. Some tests pick entries by index (0, 3 and 4), so
// reordering the list changes what they check.
const ScreenSize kScreens[] = {{1280, 720}, {1024, 768}, {2560, 1080}, {1080, 2340}, {720, 1280}};

std::string named(ScreenSize s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// The game scene over a content folder of its own, on a screen of the given size.
class SizedGameWorld : public GameWorld {
  public:
    // Builds the scene without withoutPrompts(), so buildGameScene's own defaults apply here,
    // unlike in GameWorld's public constructor. The size is set on the engine's screen before the
    // scene is built, so no frame runs at another size.
    SizedGameWorld(const std::filesystem::path& content, ScreenSize size,
                   const std::function<void(const PlayerController&)>& before = {})
        : GameWorld(
              content, before,
              [](Scene& scene, SettingsStore* settings) { buildGameScene(scene, settings, "English"); },
              size.width, size.height) {}

    // A wrong path fails the test by name and yields an empty box, so the caller carries on
    // instead of following a null pointer. EXPECT is used because ASSERT needs a function that
    // returns void.
    UiBox box(const std::string& path) {
        GameObject* o = scene().findAny(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? engine.ui().boxOf(*o, engine.screen()) : UiBox{};
    }
    // Needs a camera in the scene. The screen size is read on each call, so the result fits the
    // screen the world was made with.
    Vec3 onScreen(Vec3 world) {
        const Camera* camera = scene().findComponent<Camera>();
        return camera->worldToScreen(world, static_cast<float>(engine.screen().width),
                                     static_cast<float>(engine.screen().height));
    }
    // Press at `from`, release at `to` a frame later (screen pixels, y upward), then let the walk end.
    void swipe(Vec2 from, Vec2 to) {
        // The step between press and release puts them in different frames. The 60 frames after
        // the release give the walk one second to finish before positions are read.
        engine.input().pressPointer(from);
        step();
        engine.input().releasePointer(to);
        step(60);
    }
};

std::filesystem::path shippedContent() { return QUARRO_ASSETS_DIR; }
std::filesystem::path viewFixtures() { return std::filesystem::path(QUARRO_FIXTURES_DIR) / "view"; }

// ---- The board against the screen ----

TEST(DiagonalView, EachDiagonalSwipeMovesTheCharacterTowardTheCornerItPointsAt) {
    // Every pairing of screen and direction gets a world of its own, so the character starts from
    // the middle piece each time and no earlier swipe shifts the result.
    struct Swipe {
        const char* name;
        float dx, dy; // screen direction of the swipe, y upward
    };
    const Swipe swipes[] = {
        {"upper right", 1, 1}, {"upper left", -1, 1}, {"lower left", -1, -1}, {"lower right", 1, -1}};
    for (ScreenSize size : kScreens)
        for (const Swipe& s : swipes) {
            SCOPED_TRACE(named(size) + " toward the " + s.name);
            // A 3x3 board with Zode on the middle piece: every move has a piece to land on.
            SizedGameWorld world(viewFixtures(), size);
            ASSERT_TRUE(world.startLevel(1));
            GameObject& zode = *world.script().playerCubes.at(0);
            const Vec3 before = world.onScreen(zode.worldPosition());
            ASSERT_GT(before.z, 0);
            const Vec2 centre{static_cast<float>(size.width) / 2, static_cast<float>(size.height) / 2};
            // The swipe scales with the shorter side and so stays on the screen: 72 pixels along
            // each axis at 1280x720, 108 at 1080x2340.
            const float reach = 0.1f * static_cast<float>(std::min(size.width, size.height));
            world.swipe(centre, centre + Vec2{s.dx, s.dy} * reach);
            const Vec3 after = world.onScreen(zode.worldPosition());
            const float movedX = after.x - before.x, movedY = after.y - before.y;
            const float cell = std::hypot(movedX, movedY);
            // The checks after this one compare proportions only, so a tiny drift could pass them.
            // At 1280x720 the character has to travel more than 14.4 pixels.
            EXPECT_GT(cell, 0.02f * static_cast<float>(std::min(size.width, size.height))) << "it moved";
            // Toward the corner: both screen axes the way the swipe went, neither of them much more
            // than the other (a cell seen along the diagonal).
            EXPECT_GT(movedX * s.dx, 0.25f * cell);
            // Multiplying by the swipe's sign makes the wanted direction positive for all four
            // corners. For a lower left swipe, a move of (-60, -40) gives 60 and 40 against a
            // limit of about 18 and passes, while (-97, -24) gives 24 against about 25 and fails
            // as too flat.
            EXPECT_GT(movedY * s.dy, 0.25f * cell);
        }
}

TEST(DiagonalView, InLevelSixASwipeTowardTheUpperRightMovesZodeTowardTheUpperRight) {
    for (ScreenSize size : {kScreens[0], kScreens[3]}) {
        SCOPED_TRACE(named(size));
        // Storing 5 unlocks level 6. With a lower value its button would ignore the click, and
        // startLevel would give up after 15 s.
        SizedGameWorld world(shippedContent(), size, [](const PlayerController& pc) { pc.setLastLevel(5); });
        ASSERT_TRUE(world.startLevel(6));
        // The video panel opens over the board, so it is closed before the swipe. The call also
        // succeeds when no video is open.
        ASSERT_TRUE(world.closeIntroVideo());
        GameObject& zode = *world.script().playerCubes.at(0);
        const Vec3 before = world.onScreen(zode.worldPosition());
        const Vec2 centre{static_cast<float>(size.width) / 2, static_cast<float>(size.height) / 2};
        world.swipe(centre, centre + Vec2{90, 90});
        const Vec3 after = world.onScreen(zode.worldPosition());
        // The 5 pixels of slack keep a rounding difference from counting as a move. The column
        // check below then confirms that it was exactly one cell.
        EXPECT_GT(after.x, before.x + 5);
        EXPECT_GT(after.y, before.y + 5);
        const auto* player = zode.getComponent<PlayerBase>();
        EXPECT_EQ(player->pInfo.y, 1) << "one column along the first row";
    }
}

// The shipped level with the most cells: the board that is hardest to frame.
int32_t largestShippedLevel() {
    const Resources shipped{shippedContent()};
    Log log;
    const LevelController levels{shipped, log};
    int32_t largest = 0;
    size_t mostCells = 0;
    for (const std::string& name : shipped.list("Levels")) {
        // Only names that begin with a digit reach std::stoi, which would throw on a name without
        // a leading number. The cast is needed because std::isdigit is undefined for negative char
        // values.
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name.front()))) continue;
        const int32_t number = std::stoi(name);
        const std::optional<LevelDO> level = levels.LoadLevelData(number);
        // Unreadable and empty levels are passed over, which also makes the front() below valid.
        if (!level || level->level.empty()) continue;
        // Rows times the length of the first row, so gaps in the board count as cells too: 6 rows
        // of 8 give 48.
        const size_t cells = level->level.size() * level->level.front().row.size();
        // The strict comparison keeps the first level listed when two are equally large. If
        // nothing could be read the result stays 0, which the caller checks for.
        if (cells > mostCells) {
            mostCells = cells;
            largest = number;
        }
    }
    return largest;
}

TEST(DiagonalView, TheWholeBoardIsInViewOnEveryScreen) {
    const int32_t largest = largestShippedLevel();
    ASSERT_GT(largest, 0) << "no shipped level could be read";
    for (ScreenSize size : kScreens) {
        SCOPED_TRACE(named(size) + ", level " + std::to_string(largest));
        // Storing the number just below the largest level makes that level the newest open one, so
        // its button takes the click.
        SizedGameWorld world(shippedContent(), size,
                             [largest](const PlayerController& pc) { pc.setLastLevel(largest - 1); });
        ASSERT_TRUE(world.startLevel(largest));
        const auto& grid = world.script().platformCubes;
        int seen = 0;
        for (int32_t r = 0; r < grid.height(); ++r)
            for (int32_t c = 0; c < grid.width(); ++c)
                if (const GameObject* piece = grid.at(r, c).get()) {
                    // Gaps in the grid have been skipped by now. What is tested is the piece's
                    // position, not its outline, so a piece at the rim may still reach over the
                    // screen's edge.
                    const Vec3 p = world.onScreen(piece->worldPosition());
                    EXPECT_GT(p.x, 0);
                    EXPECT_LT(p.x, static_cast<float>(size.width));
                    EXPECT_GT(p.y, 0);
                    EXPECT_LT(p.y, static_cast<float>(size.height));
                    ++seen;
                }
        // Guards against a pass with hardly anything checked, as would happen if the grid were
        // empty or nearly so.
        EXPECT_GT(seen, 4);
    }
}

// ---- Panels on every screen ----

bool isUnder(const GameObject* o, const GameObject* root) {
    // The walk starts at `o` itself, so an object counts as under itself. A null root never
    // matches, because the loop ends before `o` becomes null; expectPanelInside relies on this for
    // panels without a BgCloud child.
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

// Showing the object alone is not enough, since a hidden parent keeps it inactive. Nothing is
// hidden again afterwards, so panels shown for one check stay shown for the following ones in the
// same world.
void showWithParents(GameObject* o) {
    for (; o; o = o->parent())
        o->setShown(true);
}

// Every element of the panel at `path` (shown for the check) lies inside the screen with a margin,
// apart from the veils that cover the whole screen and the cloud backdrop that runs off its edges, both on
// purpose; its words are of a readable size.
void expectPanelInside(SizedGameWorld& world, const std::string& path) {
    SCOPED_TRACE(path);
    GameObject* panel = world.scene().findAny(path);
    // A failure here leaves only this function, so the caller still goes on to the remaining
    // panels.
    ASSERT_NE(panel, nullptr);
    showWithParents(panel);
    const Screen& screen = world.engine.screen();
    // Two percent of the shorter side: 14.4 pixels at 1280x720, 21.6 at 1080x2340.
    const float margin = 0.02f * static_cast<float>(std::min(screen.width, screen.height));
    const auto w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
    int checked = 0;
    for (const UiElement& e : world.engine.ui().collect(world.scene(), screen)) {
        // The collection covers the whole scene, including panels left shown by earlier checks, so
        // it is narrowed to this panel. Clipped elements are left out because their boxes may lie
        // beyond the edge that cuts them.
        if (!isUnder(e.object, panel) || e.clipped || isUnder(e.object, panel->child("BgCloud"))) continue;
        // An element is exempt only if it covers the screen in both directions. A strip as wide as
        // the screen but not as high is still checked, and fails the side margins.
        const bool wholeScreen = e.box.min.x <= 0 && e.box.min.y <= 0 && e.box.max.x >= w && e.box.max.y >= h;
        if (wholeScreen) continue;
        const std::string name = e.object->name();
        EXPECT_GE(e.box.min.x, margin) << name;
        EXPECT_GE(e.box.min.y, margin) << name;
        EXPECT_LE(e.box.max.x, w - margin) << name;
        EXPECT_LE(e.box.max.y, h - margin) << name;
        // Compares the size set on the text component, which is not converted to pixels of the
        // current screen.
        if (const auto* text = e.object->getComponent<Text>(); text && !text->text.empty()) {
            EXPECT_GE(text->fontSize, 40) << name << " \"" << text->text << "\" is too small to read";
        }
        ++checked;
    }
    // Without this, a panel whose elements were all clipped or screen-filling would pass with
    // nothing checked.
    EXPECT_GT(checked, 0);
}

TEST(ScreenLayout, EveryPanelFitsInsideTheScreenWithMargins) {
    const char* panels[] = {
        "Canvas/GamePanel/Introduction/IntroCard",
        "Canvas/GamePanel/Introduction/PlayButton",
        "Canvas/Menu/MainMenu",
        "Canvas/Menu/Settings",
        "Canvas/Menu/Shop",
        "Canvas/Menu/MainMenu/RestartQuestion",
        "Canvas/Menu/MainMenu/QuitQuestion",
        "Canvas/HintPanels/BuyHintQuestionPanel",
        "Canvas/HintPanels/NoHintPanel",
        "Canvas/GSConnectionTestPanel",
        "Canvas/GamePanel/LevelBadge",
        "Canvas/GamePanel/HintButton",
        "Canvas/GamePanel/MenuButton",
        "Canvas/GamePanel/RecordPanel",
        "Canvas/GamePanel/IntroVideoPanel",
        "Canvas/GamePanel/Joystick",
        "Canvas/GamePanel/GameOver",
        "Canvas/LevelSelection/Title",
        "Canvas/LevelSelection/LevelScroll",
        "Canvas/LevelSelection/ScrollLeft",
        "Canvas/LevelSelection/ScrollRight",
        "Canvas/LevelSelection/TutorialButton",
        "Canvas/LevelSelection/MenuButton",
    };
    for (ScreenSize size : kScreens) {
        SCOPED_TRACE(named(size));
        SizedGameWorld world(shippedContent(), size);
        ASSERT_TRUE(world.settle());
        for (const char* panel : panels)
            expectPanelInside(world, panel);
    }
}

// The comparisons are strict, so boxes that only share an edge do not overlap: one ending at x =
// 100 and another starting there are fine.
bool overlap(const UiBox& a, const UiBox& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

TEST(ScreenLayout, TheGamePanelsControlsDoNotCoverEachOther) {
    const std::string controls[] = {"LevelBadge",      "HintButton", "MenuButton",    "RecordPanel",
                                    "IntroVideoPanel", "Joystick",   "UndoButton",    "RestartButton",
                                    "InfoButton"};
    for (ScreenSize size : kScreens) {
        SCOPED_TRACE(named(size));
        SizedGameWorld world(shippedContent(), size);
        ASSERT_TRUE(world.settle());
        std::vector<UiBox> boxes;
        for (const std::string& c : controls) {
            showWithParents(world.scene().findAny("Canvas/GamePanel/" + c));
            boxes.push_back(world.box("Canvas/GamePanel/" + c));
        }
        // Starting `j` after `i` compares each pair once and never a box with itself: 36 pairs for
        // the nine controls.
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(overlap(boxes[i], boxes[j])) << controls[i] << " and " << controls[j];
    }
}

TEST(ScreenLayout, AtLeastSixLevelButtonsShowAtATime) {
    for (ScreenSize size : kScreens) {
        SCOPED_TRACE(named(size));
        // Some levels won, so the row starts scrolled with its arrows out.
        SizedGameWorld world(shippedContent(), size, [](const PlayerController& pc) { pc.setLastLevel(8); });
        ASSERT_TRUE(world.settle());
        const UiBox view = world.box("Canvas/LevelSelection/LevelScroll");
        int whole = 0;
        // box() fails the test for a path it cannot find, so the shipped content must have at
        // least 20 levels.
        for (int32_t level = 1; level <= 20; ++level) {
            const std::string path = "Canvas/LevelSelection/LevelScroll/Levels/Level" + std::to_string(level);
            const UiBox b = world.box(path);
            // Only buttons that lie wholly in view count towards the six. The row scrolls
            // sideways, so the horizontal edges decide.
            if (b.min.x < view.min.x || b.max.x > view.max.x) continue;
            ++whole;
            // Nothing lies over a button in view: a tap on it reaches it.
            const GameObject* hit = world.engine.ui().hit(world.scene(), world.engine.screen(), b.centre());
            // The hit must be the button's own object. A label or padlock on top that took the tap
            // itself would fail here.
            EXPECT_EQ(hit, world.scene().findAny(path)) << path << " is covered by " << (hit ? hit->path() : "nothing");
        }
        EXPECT_GE(whole, 6);
    }
}

// ---- Readable button texts ----

// What shows behind `o`: its own picture and those of its parents, laid over each other from the first
// opaque one up.
Color backgroundOf(const GameObject* o) {
    // Pictures are gathered from the inside outwards and stop at the first opaque one, since
    // nothing further out can show through it.
    std::vector<Color> layers;
    for (; o; o = o->parent())
        if (const auto* image = o->getComponent<Image>()) {
            layers.push_back(image->color);
            if (image->color.a >= 1) break;
        }
    // The cream colour is the base for when no opaque picture was found. Blending runs from the
    // outermost layer inwards: for a half-transparent button on an opaque card, the card replaces
    // the cream and the button is then mixed over the card.
    Color seen = ui::kCreamColour;
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        seen = over(*it, seen);
    return seen;
}

void collectButtonTexts(const GameObject& o, bool underButton, std::vector<const Text*>& out) {
    // The flag is handed down the recursion, so text at any depth below a button is collected, as
    // is text on the button object itself. Hidden objects are not filtered out, so texts in closed
    // panels are judged too.
    underButton = underButton || o.getComponent<Button>() != nullptr;
    if (const auto* text = o.getComponent<Text>(); text && underButton && !text->text.empty())
        out.push_back(text);
    for (const GameObject* child : o.children())
        collectButtonTexts(*child, underButton, out);
}

TEST(Readability, EveryButtonTextStandsOutFromItsButton) {
    SizedGameWorld world(shippedContent(), kScreens[0]);
    ASSERT_TRUE(world.settle());
    // The level buttons draw themselves in one after another, so the more levels there are, the
    // longer after the fade the last one is whole: the writing is judged on the whole buttons. The
    // buttons of the chapters not shown are not drawn, so not waited for.
    ASSERT_TRUE(world.runUntil([&world] {
        for (const LevelButtonFade* fade : world.scene().findComponents<LevelButtonFade>())
            if (fade->object().activeInHierarchy() && fade->currentColor.a < 1) return false;
        return true;
    }));
    std::vector<const Text*> texts;
    for (const GameObject* root : world.scene().roots())
        collectButtonTexts(*root, false, texts);
    ASSERT_GT(texts.size(), 30u);
    for (const Text* text : texts) {
        const Color background = backgroundOf(text->object().parent());
        EXPECT_GE(contrastRatio(text->color, background), 4.5f)
            << text->object().path() << " \"" << text->text << "\"";
    }
}

// The grey 0x777777 on white gives 4.48, just short of the 4.5 asked of button texts. The last
// case shows that contrastRatio ignores alpha: half-transparent white on black still counts as 21,
// so a see-through colour has to be blended before it is measured.
TEST(Readability, ContrastIsMeasuredAsOnTheScreen) {
    struct Case {
        Color a, b;
        float ratio;
    };
    const Case cases[] = {
        {Color::rgb(0x000000), Color::rgb(0xFFFFFF), 21},
        {Color::rgb(0x777777), Color::rgb(0xFFFFFF), 4.48f},
        {Color::rgb(0xFFFFFF), Color::rgb(0xFFFFFF), 1},
        {Color::rgb(0xFFFFFF, 0.5f), Color::rgb(0x000000), 21}, // alpha is laid over first, with over()
    };
    for (const Case& c : cases)
        EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.02f);
    // Half white over black: 1 × 0.5 + 0 × 0.5 = 0.5, and the result is opaque because the lower
    // colour is.
    const Color half = over(Color::rgb(0xFFFFFF, 0.5f), Color::rgb(0x000000));
    EXPECT_NEAR(half.r, 0.5f, 1e-5f);
    EXPECT_EQ(half.a, 1);
}

// ---- Progress on the level selection ----

TEST(LevelProgress, WonLevelsAreMarkedTheNextStandsOutAndLockedOnesKeepThePadlock) {
    struct Case {
        int32_t stored;
        const char* marks; // per level: 'd' won, 'n' next, 'l' locked
    };
    // Each string has one letter per fixture level. With 1 stored, "dnl" means level 1 is won,
    // level 2 is next and level 3 is locked; with 3 stored, no level is left to be next.
    const Case cases[] = {{0, "nll"}, {1, "dnl"}, {2, "ddn"}, {3, "ddd"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stored last level " + std::to_string(c.stored));
        GameWorld world(c.stored);
        ASSERT_TRUE(world.settle());
        for (int32_t level = 1; level <= 3; ++level) {
            SCOPED_TRACE("level " + std::to_string(level));
            const char mark = c.marks[level - 1];
            const std::string button = "Canvas/LevelSelection/LevelScroll/Levels/Level" + std::to_string(level);
            // All three marks are checked for every level, so a mark that stays on beside the
            // right one fails as well.
            EXPECT_EQ(world.shown(button + "/Done"), mark == 'd');
            EXPECT_EQ(world.shown(button + "/Next"), mark == 'n');
            EXPECT_EQ(world.shown(button + "/Lock"), mark == 'l');
        }
    }
}

TEST(LevelProgress, AWinMovesTheMarksOn) {
    GameWorld world(0);
    ASSERT_TRUE(world.startLevel(1));
    world.playKeys("RRDLL");
    // The win leads on to level 2 by itself, so the test waits for that change before asking to go
    // back to the level selection.
    ASSERT_TRUE(world.runUntil([&] { return world.script().selectedLevel == 2; }));
    world.script().goGameToLevel(0);
    ASSERT_TRUE(world.runUntil([&] { return world.shown("Canvas/LevelSelection"); }));
    const std::string row = "Canvas/LevelSelection/LevelScroll/Levels/";
    EXPECT_TRUE(world.shown(row + "Level1/Done"));
    EXPECT_FALSE(world.shown(row + "Level1/Next"));
    EXPECT_TRUE(world.shown(row + "Level2/Next"));
    EXPECT_FALSE(world.shown(row + "Level2/Lock"));
    EXPECT_TRUE(world.shown(row + "Level3/Lock"));
}

TEST(LevelProgress, TheNewestOpenLevelIsInViewOnOpeningAndOnReturning) {
    for (ScreenSize size : {kScreens[3], kScreens[4], kScreens[0]}) {
        SCOPED_TRACE(named(size));
        // Level 17 is the newest open one; level 8 is played again and left.
        SizedGameWorld world(shippedContent(), size, [](const PlayerController& pc) { pc.setLastLevel(16); });
        const std::string row = "Canvas/LevelSelection/LevelScroll/Levels/";
        // Both boxes are read afresh on each call, because the row may have scrolled between
        // opening and returning.
        const auto newestInView = [&] {
            const UiBox view = world.box("Canvas/LevelSelection/LevelScroll");
            const UiBox newest = world.box(row + "Level17");
            return newest.min.x >= view.min.x && newest.max.x <= view.max.x;
        };
        ASSERT_TRUE(world.settle());
        EXPECT_TRUE(newestInView()) << "on opening";
        EXPECT_TRUE(world.shown("Canvas/LevelSelection/ScrollLeft"))
            << "earlier levels lie to the left";

        // The button is clicked through its handler, so level 8 starts even if it is scrolled out
        // of view.
        ASSERT_TRUE(world.startLevel(8));
        world.script().goGameToLevel(0);
        ASSERT_TRUE(world.runUntil([&] { return world.shown("Canvas/LevelSelection"); }));
        // The selection already counts as shown while its fade is still running, so the row's
        // position is judged only after the fade has ended.
        ASSERT_TRUE(world.settle());
        EXPECT_TRUE(newestInView()) << "on returning from level 8";
    }
}

// With nothing stored, level 1 is the newest open level and the row starts at its left end. The
// narrow 720x1280 screen leaves levels beyond the right edge to scroll to.
TEST(LevelProgress, TheArrowsShowWhichWayTheRowScrollsAndPageAlongIt) {
    SizedGameWorld world(shippedContent(), kScreens[4]);
    ASSERT_TRUE(world.settle());
    const std::string scroll = "Canvas/LevelSelection/LevelScroll/";
    const std::string panel = "Canvas/LevelSelection/";
    EXPECT_FALSE(world.shown(panel + "ScrollLeft")) << "the row starts at level 1";
    ASSERT_TRUE(world.shown(panel + "ScrollRight"));
    // Drawn whole: nothing clips it away.
    bool drawn = false;
    // `drawn` stays false if the arrow is not among the collected elements at all, so both a
    // missing and a clipped arrow fail.
    for (const UiElement& e : world.engine.ui().collect(world.scene(), world.engine.screen()))
        if (e.object == world.scene().findAny(panel + "ScrollRight")) drawn = !e.clipped;
    EXPECT_TRUE(drawn);
    const float before = world.box(scroll + "Levels/Level1").min.x;
    world.scene().findAny(panel + "ScrollRight")->getComponent<Button>()->click();
    world.step();
    // Paging to the right moves the row to the left, so the left edge of level 1 must drop.
    // Earlier levels are then out of view, which brings out the left arrow.
    EXPECT_LT(world.box(scroll + "Levels/Level1").min.x, before);
    EXPECT_TRUE(world.shown(panel + "ScrollLeft"));
}

} // namespace
} // namespace quarro::test
