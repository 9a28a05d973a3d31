// Input scripts: parsing with line-numbered errors, and how commands play out frame by frame.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/input_script.h"

namespace quarro {
namespace {

TEST(InputScript, ParsesEveryCommand) {
    std::string error;
    auto s = parseInputScript("# a comment\n"
                              "wait 1.5\n"
                              "tap 10 20\n"
                              "down 1 2\r\n"
                              "up 3 4\n"
                              "\n"
                              "swipe 100 100 200 0\n"
                              "key Escape\n"
                              "click Canvas/Menu/Button Music\n"
                              "screenshot shots/a.png\n"
                              "log hello there\n"
                              "quit\n",
                              "s.txt", error);
    // Stops here on a parse error, as everything below reads through s.
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->commands.size(), 10u);
    using K = ScriptCommand::Kind;
    EXPECT_EQ(s->commands[0].kind, K::Wait);
    EXPECT_DOUBLE_EQ(s->commands[0].seconds, 1.5);
    EXPECT_EQ(s->commands[1].from, (Vec2{10, 20}));
    EXPECT_EQ(s->commands[4].to, (Vec2{200, 0}));
    EXPECT_EQ(s->commands[5].key, Key::Escape);
    // The path runs to the end of its line, so an object name may hold spaces; log keeps its text
    // the same way.
    EXPECT_EQ(s->commands[6].text, "Canvas/Menu/Button Music");
    EXPECT_EQ(s->commands[8].text, "hello there");
    EXPECT_EQ(s->commands[9].line, 12);
}

TEST(InputScript, MalformedLinesNameFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"jump 1 2", "s.txt:1: unknown command 'jump'"},
        {"wait\n", "s.txt:1: wait needs SECONDS"},
        {"wait -1", "s.txt:1: wait: '-1'"},
        {"wait soon", "s.txt:1: wait: 'soon'"},
        {"tap 1", "s.txt:1: tap needs X Y"},
        {"tap 1 y", "s.txt:1: tap: 'y' is not a number"},
        {"tap 1 2 3", "s.txt:1: tap needs X Y"},
        {"# fine\n\nswipe 1 2 3", "s.txt:3: swipe needs X1 Y1 X2 Y2"},
        {"key Shift", "s.txt:1: key: unknown key 'Shift'"},
        {"key return", "s.txt:1: key: unknown key 'return'"},
        {"pad", "s.txt:1: pad needs one BUTTON"},
        {"pad C", "s.txt:1: pad: unknown button 'C'"},
        {"pad A B", "s.txt:1: pad needs one BUTTON"},
        {"key", "s.txt:1: key needs one NAME"},
        {"click", "s.txt:1: click needs an object PATH"},
        {"screenshot   ", "s.txt:1: screenshot needs a FILE"},
        {"quit now", "s.txt:1: quit takes nothing after it"},
        {"tap inf 2", "s.txt:1: tap: 'inf'"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseInputScript(c.text, "s.txt", error)) << c.text;
        // rfind from position 0 tests for a prefix, so a row such as "wait: '-1'" leaves the rest
        // of the message's wording open.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
    }
}

TEST(InputScript, MissingFileIsAnError) {
    std::string error;
    EXPECT_FALSE(loadInputScript("/nonexistent/script.txt", error));
    EXPECT_NE(error.find("/nonexistent/script.txt"), std::string::npos);
}

TEST(InputScript, EndlessFileIsRefusedAtTheLimit) {
    // The zero device never ends; it must be refused once 8 MiB have been read, not read without end.
    std::string error;
    EXPECT_FALSE(loadInputScript("/dev/zero", error));
    EXPECT_EQ(error, "/dev/zero: input script larger than 8 MiB");
}

struct ScriptRun : ::testing::Test {
    Engine engine;
    void SetUp() override {
        // A script position of (200, 100) reaches the input as (100, 50).
        engine.screen() = Screen{960, 540}; // half the reference size: script pixels are halved
        engine.scenes().add("t", [](Scene&) {});
        // Makes the empty scene the active one at once, so that a test can add objects to it
        // before any frame has run.
        engine.scenes().loadNow("t");
    }
    ScriptPlayer player(const char* text) {
        std::string error;
        auto s = parseInputScript(text, "s.txt", error);
        EXPECT_TRUE(s) << error;
        return ScriptPlayer(*s);
    }
};

// The order is the one each test here keeps: beforeFrame puts the script's input in, the checks
// read it, and step ends the frame. A tap therefore takes two calls of beforeFrame, and the script
// is finished only with the release.
TEST_F(ScriptRun, TapPressesThenReleasesNextFrameInScreenPixels) {
    auto p = player("tap 200 100");
    p.beforeFrame(engine);
    EXPECT_TRUE(engine.input().pointerWentDown());
    EXPECT_EQ(engine.input().pointerPosition(), (Vec2{100, 50}));
    engine.step(1.0f / 60);
    p.beforeFrame(engine);
    EXPECT_TRUE(engine.input().pointerWentUp());
    EXPECT_FALSE(engine.input().pointerWentDown());
    EXPECT_TRUE(p.finished());
}

TEST_F(ScriptRun, WaitCountsGameSeconds) {
    auto p = player("wait 0.5\nkey Left");
    p.beforeFrame(engine); // the wait starts before the first frame, as in the game
    int frame = 0;
    // Thirty steps of 1/60 s make the half second. The bound of 100 ends the loop if the key never
    // comes, and the count below then fails.
    while (!engine.input().keyWentDown(Key::Left) && frame < 100) {
        engine.step(1.0f / 60);
        ++frame;
        p.beforeFrame(engine);
    }
    EXPECT_EQ(frame, 30) << "the key comes once half a second has passed";
    EXPECT_TRUE(p.finished());
}

// Every key the game reacts to and every pad button can be named, and reaches the frame's input alone.
TEST_F(ScriptRun, EveryKeyAndPadButtonPlaysIntoTheFrame) {
    for (size_t i = 0; i < kKeyCount; ++i) {
        const Key key = static_cast<Key>(i);
        // The command is built from keyName, so each name must also be read back by the parser as
        // the same key. The engine is shared by all rounds: a key left over from one would show up
        // in the next round's check of every key.
        auto p = player(("key " + std::string(keyName(key))).c_str());
        p.beforeFrame(engine);
        for (size_t j = 0; j < kKeyCount; ++j)
            EXPECT_EQ(engine.input().keyWentDown(static_cast<Key>(j)), i == j) << keyName(key);
        engine.step(1.0f / 60);
        EXPECT_FALSE(engine.input().keyWentDown(key)) << keyName(key) << " lasts one frame";
    }
    for (size_t i = 0; i < kPadButtonCount; ++i) {
        const PadButton button = static_cast<PadButton>(i);
        auto p = player(("pad " + std::string(padButtonName(button))).c_str());
        p.beforeFrame(engine);
        for (size_t j = 0; j < kPadButtonCount; ++j)
            EXPECT_EQ(engine.input().padWentDown(static_cast<PadButton>(j)), i == j) << padButtonName(button);
        engine.step(1.0f / 60);
        EXPECT_FALSE(engine.input().padWentDown(button)) << padButtonName(button) << " lasts one frame";
    }
    // The loops above hold for any names that both directions agree on; these literals pin the
    // spelling scripts use.
    for (const char* name : {"Backspace", "R", "Z", "Space", "Tab"}) EXPECT_TRUE(keyFromName(name)) << name;
}

TEST_F(ScriptRun, SwipeMovesAndLiftsAtTheEnd) {
    auto p = player("swipe 0 0 120 120");
    p.beforeFrame(engine);
    EXPECT_TRUE(engine.input().pointerWentDown());
    int frames = 0;
    // The press came before the loop, so frames counts from the press to the release, and the
    // pointer ends at (120, 120) halved.
    while (!engine.input().pointerWentUp()) {
        engine.step(1.0f / 60);
        p.beforeFrame(engine);
        // Ends the test instead of looping forever when the release never comes; kSwipeFrames has
        // to stay below 20 for this to pass.
        ASSERT_LT(++frames, 20);
    }
    EXPECT_EQ(frames, ScriptPlayer::kSwipeFrames);
    EXPECT_EQ(engine.input().pointerPosition(), (Vec2{60, 60}));
}

TEST_F(ScriptRun, ClickPressesTheButtonAtThePath) {
    Scene& scene = *engine.activeScene();
    GameObject& canvas = scene.createObject("Canvas");
    canvas.addComponent<Canvas>();
    GameObject& b = scene.createObject("Play", &canvas);
    b.addComponent<RectTransform>().place({0.25f, 0.25f}, {0, 0}, {200, 100});
    b.addComponent<Image>();
    int clicks = 0;
    b.addComponent<Button>().addOnClick([&] { ++clicks; });
    // The second click finds nothing, which is logged with its script line, 2, and does not stop
    // the script: the log command after it still runs within the four frames.
    auto p = player("click Canvas/Play\nclick Canvas/Missing\nlog done");
    for (int i = 0; i < 4; ++i) {
        p.beforeFrame(engine);
        engine.step(1.0f / 60);
    }
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(engine.log().contains("s.txt:2: no shown button at Canvas/Missing"));
    EXPECT_TRUE(engine.log().contains("done"));
}

} // namespace
} // namespace quarro
