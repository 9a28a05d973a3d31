// Swipes, arrow keys and the joystick: the thresholds, the diagonal mapping, and what refuses each of them.
#include "play/joystick.h"
#include "play/joystick_visibility.h"
#include "play_harness.h"

#include <functional>

namespace quarro::playtest {
namespace {

// Pointer swipes, arrow keys and joystick buttons are turned into steps of the characters in a
// small fixture level. Pointer and key input takes effect when a frame is stepped, and by the end
// of that frame an accepted step has left moveQueue and shows as walking. Joystick presses reach
// the characters at once, so those tests read moveQueue without stepping a frame.
TEST(Swipe, ThresholdsAndDiagonalMapping) {
    struct Case {
        float dx, dy;
        Vec3 expected;
    };
    // Both axes must exceed 10 pixels, and then the signs alone choose: up-left is up, up-right is
    // right, down-left is left, down-right is down. {15, -30} is down although it is not an even
    // diagonal. An empty Vec3 means no direction.
    const Case cases[] = {
        {-200, 5, {}},                 // horizontal, however long
        {0, 300, {}},                  // vertical
        {-11, 11, directions::up},     // just over the tolerance on both axes
        {-10, 11, {}},                 // exactly 10 is not enough
        {11, -10, {}},
        {-20, -20, directions::left},
        {20, 20, directions::right},
        {11, -11, directions::down},   // equal travel down and to the right
        {0.5f, -40, {}},
        {20, 0, {}},
        {15, -30, directions::down},
        {-15, 0.25f, {}},
    };
    PlayWorld<> world("p_one_walker");
    PlayerBase& zode = world.player(0);
    for (const Case& c : cases) {
        zode.startPosition = {400, 300, 0};
        zode.endPosition = {400 + c.dx, 300 + c.dy, 0};
        EXPECT_EQ(zode.recognizeDirection(), c.expected) << c.dx << ", " << c.dy;
    }
}

// A press in one frame and a release in the next; screen pixels, y upward.
template <class World> void swipe(World& world, Vec2 from, Vec2 to) {
    world.engine.input().pressPointer(from);
    // The characters take the start position during this frame, so the release needs a frame of
    // its own.
    world.step();
    world.engine.input().releasePointer(to);
    world.step();
}

TEST(Swipe, MovesEveryCharacterAndResetsItsPositions) {
    PlayWorld<> world("p_two_walkers");
    swipe(world, {500, 300}, {560, 360}); // up and to the right: right
    // Zode would walk into Vessa; Vessa goes.
    EXPECT_FALSE(world.player(0).walking);
    EXPECT_TRUE(world.player(1).walking);
    EXPECT_EQ(world.player(1).object().localEuler.y, 90);
    // Zode's step was refused, yet he too took the direction and cleared his start, so a refused
    // swipe leaves nothing behind for the next release.
    for (size_t i : {0u, 1u}) {
        EXPECT_EQ(world.player(i).startPosition, PlayerBase::unsetPosition);
        EXPECT_EQ(world.player(i).dir, directions::right);
    }
}

TEST(Swipe, ReleaseWithoutADirectionKeepsTheStartForTheNextRelease) {
    PlayWorld<> world("p_one_walker");
    world.markFirstFallSeen();
    PlayerBase& zode = world.player(0);
    swipe(world, {500, 300}, {505, 300});
    EXPECT_EQ(zode.startPosition, (Vec3{500, 300, 0}));
    // A press while locked is not recorded: the next release measures from the last recorded one.
    zode.locked = true;
    world.engine.input().pressPointer({900, 900});
    world.step();
    zode.locked = false;
    // Measured from (500, 300) this is 30 right and 30 up, which turns the character to 90. Had
    // (900, 900) been recorded, the same release would lie down and to the left and give left
    // instead.
    world.engine.input().releasePointer({530, 330});
    world.step();
    EXPECT_TRUE(zode.walking);
    EXPECT_EQ(zode.object().localEuler.y, 90);
}

TEST(Swipe, TheTouchOnTheResumeButtonMovesNobody) {
    PlayWorld<> world("p_one_walker");
    PlayerBase& zode = world.player(0);
    // What the game scene does when it pauses and resumes the game.
    zode.paused = true;
    zode.resetMousePositions();
    world.engine.input().pressPointer({500, 300});
    world.step();
    zode.paused = false;
    // This second reset drops any start the press left behind. With (500, 300) kept, the release
    // would be 60 right and 60 up, a swipe to the right.
    zode.resetMousePositions();
    world.engine.input().releasePointer({560, 360});
    world.step();
    EXPECT_FALSE(zode.walking);
    EXPECT_TRUE(zode.moveQueue.empty());
}

TEST(Keys, EachArrowAsksItsDirectionAndTheFirstOfAFrameWins) {
    struct Case {
        std::vector<Key> keys;
        float facing;
    };
    const Case cases[] = {
        {{Key::Up}, 0}, {{Key::Down}, 180}, {{Key::Left}, -90}, {{Key::Right}, 90},
        // Tested left, right, up, down: the later ones find a step queued.
        {{Key::Down, Key::Right}, 90}, {{Key::Up, Key::Left}, -90},
    };
    for (const Case& c : cases) {
        PlayWorld<> world("p_one_walker");
        // The character stands in column 0, so left leads off the board; without this mark that
        // first attempt would play the demonstration instead of a step.
        world.markFirstFallSeen();
        for (Key key : c.keys) world.engine.input().pressKey(key);
        world.step();
        PlayerBase& zode = world.player(0);
        EXPECT_TRUE(zode.walking);
        EXPECT_EQ(zode.object().localEuler.y, c.facing);
        EXPECT_TRUE(zode.moveQueue.empty());
        // One recorded move together with the empty queue shows that the second key was refused,
        // not kept for later.
        EXPECT_EQ(world.rules->moves.size(), 1u);
    }
}

TEST(Keys, ShownJoystickStopsSwipesButNotKeysOrButtons) {
    PlayWorld<> world("p_one_walker");
    joystickOpened(*world.rules);
    PlayerBase& zode = world.player(0);
    EXPECT_TRUE(zode.joystickVisible);
    swipe(world, {500, 300}, {560, 360});
    EXPECT_FALSE(zode.walking);
    world.engine.input().pressKey(Key::Up);
    world.step();
    EXPECT_TRUE(zode.walking);
    // Lets the walk end, about 0.68 seconds at 60 frames a second, because a press during a walk
    // is refused.
    world.step(41);
    joystickRightPress(*world.rules);
    EXPECT_EQ(zode.moveQueue, std::vector<Vec3>{directions::right});
    joystickClosed(*world.rules);
    EXPECT_FALSE(zode.joystickVisible);
}

TEST(Keys, TheJoystickSettingIsReadWhenTheCharacterIsMade) {
    PlayWorld<> world("p_one_walker");
    PlayerController(*world.store).setJoystickVisible(true);
    // The world was built with a character before the setting changed, so only a reload makes one
    // that reads it. Fetch the player after the reload, not before.
    world.rules->loadLevel(1);
    world.step();
    EXPECT_TRUE(world.player(0).joystickVisible);
}

TEST(Joystick, PressRefusals) {
    struct Case {
        const char* name;
        std::function<void(PlayerBase&)> setup;
        bool moves;
    };
    const Case cases[] = {
        {"free", [](PlayerBase&) {}, true},
        {"falling", [](PlayerBase& p) { p.falling = true; }, false},
        {"locked", [](PlayerBase& p) { p.locked = true; }, false},
        {"finished", [](PlayerBase& p) { p.finished = true; }, false},
        {"intro running", [](PlayerBase& p) { p.introAnimationWaiting = true; }, false},
        {"a piece travels", [](PlayerBase& p) { p.cubeMoving = true; }, false},
        {"walking", [](PlayerBase& p) { p.walking = true; }, false},
        {"paused is not tested", [](PlayerBase& p) { p.paused = true; }, true},
    };
    for (const Case& c : cases) {
        PlayWorld<> world("p_one_walker");
        PlayerBase& zode = world.player(0);
        c.setup(zode);
        // No frame runs between the setup and this press, so the flag under test is still as set,
        // and an accepted step is still in the queue.
        joystickUpPress(*world.rules);
        EXPECT_EQ(zode.moveQueue.size(), c.moves ? 1u : 0u) << c.name;
    }
}

TEST(Joystick, EveryCharacterHearsEveryPress) {
    PlayWorld<> world("p_two_walkers");
    joystickDownPress(*world.rules);
    EXPECT_EQ(world.player(0).moveQueue, std::vector<Vec3>{directions::down});
    EXPECT_EQ(world.player(1).moveQueue, std::vector<Vec3>{directions::down});
    joystickLeftPress(*world.rules);
    // Both moves come from the down press. Each character still has that step queued, so the left
    // press is refused and adds no record.
    EXPECT_EQ(world.rules->moves.size(), 2u);
}

TEST(Joystick, LevelTwoPointerHandLetsOnlyItsButtonMove) {
    struct Case {
        int32_t level;
        bool walkThroughDone;
        bool leftMoves;
    };
    const Case cases[] = {{2, true, false}, {2, false, true}, {3, true, true}};
    for (const Case& c : cases) {
        // Declared before the world so that it outlives the rules, which hold a plain pointer to
        // it.
        RecordingPrompts prompts;
        prompts.pointerHands[Direction::UP] = true;
        prompts.joystickTutorialFinished = c.walkThroughDone;
        PlayWorld<> world("p_two_walkers");
        world.markFirstFallSeen();
        world.rules->selectedLevel = c.level;
        world.rules->prompts = &prompts;
        PlayerBase& zode = world.player(0); // Zode, beside Vessa: left is off the board, which is allowed now
        zode.joystickLeft();
        EXPECT_EQ(zode.moveQueue.size(), c.leftMoves ? 1u : 0u) << c.level << " " << c.walkThroughDone;
        // A left step still queued would make the up request fail for the wrong reason.
        zode.moveQueue.clear();
        zode.joystickUp();
        EXPECT_EQ(zode.moveQueue, std::vector<Vec3>{directions::up});
    }
}

TEST(Joystick, VisibilityFollowsThePanel) {
    PlayWorld<> world("p_one_walker");
    Scene& scene = world.scene();
    GameObject& container = scene.createObject("Joystick");
    container.setShown(false);
    GameObject& panel = scene.createObject("GamePanel");
    // The panel starts hidden so that showing it is a real change, made after the container has
    // been assigned.
    panel.setShown(false);
    panel.addComponent<JoystickVisibility>().joystickContainer = &container;
    panel.setShown(true);
    EXPECT_TRUE(container.shown());
    panel.setShown(false);
    EXPECT_FALSE(container.shown());
    // Without a container the panel changes nothing.
    GameObject& bare = scene.createObject("Bare");
    bare.addComponent<JoystickVisibility>();
    bare.setShown(false);
    EXPECT_FALSE(container.shown());
}

} // namespace
} // namespace quarro::playtest
