// The dead-end notice in the game scene: the note after the move that leaves no way to win, its
// switch and the first levels, its restart button, and the frame loop while the search runs.
//
// Fixture levels 1 to 3 are one board of 3 × 2: Zode starts top left, the finish is top right and the
// cell under it is empty; "DRUR" wins, "R" first cuts the lower row off from the finish without a
// fall. Level 4 is 3 × 3 with the finish in the far corner: "RRDLLDRR" wins, "D" can still win but
// "DR" then leaves the bottom left corner a dead end of its own; "U" first steps off the board.
#include "game_harness.h"

#include "flow/dead_end_notice.h"
#include "play/hint_test.h"
#include "rules/solver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace quarro::test {
namespace {

constexpr const char* kNote = "Canvas/GamePanel/DeadEndNote";

class DeadEndWorld : public GameWorld {
  public:
    // `stored`: the switch's stored value, none for a fresh store. Levels 1 to 4 are open.
    explicit DeadEndWorld(std::optional<int32_t> stored, const std::function<void(DeadEndNotice&)>& tune = {},
                          GameSceneSetup setup = withoutPrompts(), int32_t startLevel = 0)
        : GameWorld(
              std::filesystem::path(QUARRO_FIXTURES_DIR) / "dead_end_game",
              [stored](const PlayerController& pc) {
                  pc.setLastLevel(3);
                  if (stored) pc.setInt(PlayerController::DEAD_END_NOTICE_KEY, *stored);
              },
              [tune, setup, startLevel](Scene& scene, SettingsStore* settings) {
                  buildGameScene(scene, settings, "English", startLevel, setup);
                  if (tune) tune(*scene.findAny("Main Camera")->getComponent<DeadEndNotice>());
              }) {}

    DeadEndNotice& notice() { return *scene().findComponent<DeadEndNotice>(); }
    // Frames until `done`, as the game world's, but with time for the watch's worker between frames
    // while it has a board to decide: on a loaded machine the worker can wait for a core longer than
    // a few hundred frames take, and the frames, not the wall clock, bound the wait.
    bool runUntil(const std::function<bool()>& done, float seconds = 10) {
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
            if (done()) return true;
            step();
            if (DeadEndNotice* n = scene().findComponent<DeadEndNotice>();
                n && n->watching() && n->watch()->busy())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    bool noteShown() { return shown(kNote); }
    // Steps until the board rests and the watch has answered about it, watching the note on the way:
    // `sawNote` is set when it showed at any frame.
    bool answered(bool* sawNote = nullptr) {
        return runUntil(
            [&] {
                if (sawNote && noteShown()) *sawNote = true;
                return boardSettled(script()) && notice().upToDate() && notice().watching() &&
                       !notice().watch()->busy();
            },
            60);
    }
    // A character falls, or the level is over.
    bool fatalStepStarted() {
        for (const auto& character : script().playerCubes)
            if (character && character->getComponent<PlayerBase>()->falling) return true;
        return script().levelDecided();
    }
    // One arrow key, then frames until the step has come to rest.
    void press(char move) {
        playKeys(std::string(1, move));
        runUntil([this] { return boardSettled(script()); }, 10);
    }
};

struct NoteCase {
    const char* name;
    std::optional<int32_t> stored;
    int32_t level;
    const char* moves;
    bool noteAfterLast;
};

class NoteAfter : public ::testing::TestWithParam<NoteCase> {};

// Before the last move the board can still be won, so no note; after it the note shows exactly when
// the last move left no way to win and the switch watches that level.
TEST_P(NoteAfter, TheMove) {
    const NoteCase& c = GetParam();
    DeadEndWorld world(c.stored);
    ASSERT_TRUE(world.startLevel(c.level));
    const std::string moves = c.moves;
    for (size_t i = 0; i < moves.size(); ++i) {
        world.press(moves[i]);
        bool saw = false;
        const bool watched = c.stored != PlayerController::DEAD_END_NOTICE_OFF &&
                             (c.stored == PlayerController::DEAD_END_NOTICE_ON || c.level >= 4);
        if (watched) {
            ASSERT_TRUE(world.answered(&saw)) << "after move " << i + 1;
        } else {
            world.step(120);
            saw = world.noteShown();
            EXPECT_FALSE(world.notice().watching()) << "a switched-off notice runs no search";
        }
        const bool last = i + 1 == moves.size();
        EXPECT_EQ(saw, last && c.noteAfterLast) << "after move " << i + 1 << " of " << moves;
    }
    if (c.noteAfterLast) {
        // The note is over the game panel while the level goes on.
        EXPECT_TRUE(world.script().levelInPlay());
        EXPECT_TRUE(world.shown(std::string(kNote) + "/NoteRestartButton"));
        EXPECT_EQ(world.scene().findAny(std::string(kNote) + "/NoteText")->getComponent<Text>()->text,
                  "No way to finish from here");
    }
}

INSTANTIATE_TEST_SUITE_P(
    DeadEndNotice, NoteAfter,
    ::testing::Values(
        // A fresh store: on from level 4.
        NoteCase{"FreshStoreLevel4CutOffOnTheSecondMove", std::nullopt, 4, "DR", true},
        NoteCase{"FreshStoreLevel4OnTheWay", std::nullopt, 4, "RRDLLD", false},
        // The first levels keep their prompts to themselves unless the player switched the notice on.
        NoteCase{"FreshStoreLevel3", std::nullopt, 3, "R", false},
        NoteCase{"SwitchedOnLevel1", PlayerController::DEAD_END_NOTICE_ON, 1, "R", true},
        NoteCase{"SwitchedOffLevel4", PlayerController::DEAD_END_NOTICE_OFF, 4, "R", false},
        // A stored value the game never writes reads as the default.
        NoteCase{"UnknownValueLevel4", 7, 4, "DR", true}, NoteCase{"UnknownValueLevel2", 7, 2, "R", false}),
    [](const ::testing::TestParamInfo<NoteCase>& param) { return std::string(param.param.name); });

// A step off the board ends the attempt: the game-over panel says so, the note never shows, and a
// question still open is dropped. A win shows no note either.
TEST(DeadEndNotice, AFallOrAWinShowsNoNote) {
    for (const char* moves : {"U", "DRL", "RRDLLDRR"}) {
        DeadEndWorld world(std::nullopt);
        ASSERT_TRUE(world.startLevel(4));
        bool saw = false;
        int shownAfterTheFall = 0;
        for (const char m : std::string(moves)) {
            world.engine.input().pressKey(m == 'L' ? Key::Left : m == 'R' ? Key::Right : m == 'U' ? Key::Up : Key::Down);
            // "DRL": the note shows after R; the fall takes it away in the frame after it starts.
            for (int frame = 0; frame < 50; ++frame) {
                world.step();
                if (std::string(moves) != "DRL" && world.noteShown()) saw = true;
                if (world.fatalStepStarted() && world.noteShown()) ++shownAfterTheFall;
            }
        }
        world.runUntil([&] {
            if (world.noteShown()) saw = true;
            return false;
        }, 3);
        EXPECT_TRUE(world.script().levelDecided()) << moves;
        EXPECT_FALSE(saw) << moves;
        EXPECT_LE(shownAfterTheFall, 1) << moves;
    }
}

// A search that stops at its limit knows nothing, and says nothing.
TEST(DeadEndNotice, ASearchAtItsLimitSaysNothing) {
    DeadEndWorld world(std::nullopt, [](DeadEndNotice& notice) { notice.searchOptions.maxStates = 1; });
    ASSERT_TRUE(world.startLevel(4));
    world.press('D');
    ASSERT_TRUE(world.answered());
    world.press('R');
    bool saw = false;
    ASSERT_TRUE(world.answered(&saw));
    EXPECT_FALSE(saw);
    ASSERT_TRUE(world.notice().watch()->answer());
    EXPECT_EQ(world.notice().watch()->answer()->verdict, DeadEndVerdict::Unknown);
}

// A level too large to decide within the search's bytes shows no note, is logged once, and is
// watched no more while it is played.
TEST(DeadEndNotice, ALevelTooLargeToDecideIsLoggedOnceAndWatchedNoMore) {
    DeadEndWorld world(std::nullopt, [](DeadEndNotice& notice) { notice.searchOptions.maxBytes = 4096; });
    ASSERT_TRUE(world.startLevel(4));
    world.press('D');
    ASSERT_TRUE(world.runUntil([&] { return !world.notice().watching(); }, 20));
    // "DR" leaves a dead end, which a watch would have named.
    world.press('R');
    bool saw = false;
    world.runUntil([&] {
        if (world.noteShown()) saw = true;
        return world.notice().watching();
    }, 3);
    EXPECT_FALSE(saw);
    EXPECT_FALSE(world.notice().watching());
    int logged = 0;
    for (const std::string& line : world.engine.log().lines())
        if (line == "DeadEndNotice: level 4 is too large to decide within 4096 bytes; it shows no dead-end note")
            ++logged;
    EXPECT_EQ(logged, 1);
}

// The search is held back on the worker while the frames go on: the board is played, the menu opens
// and closes, and no note shows until the search is let go. A frame that waited for the search would
// never return.
TEST(DeadEndNotice, FramesRunWhileTheSearchIsHeldBack) {
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    auto held = std::make_shared<std::atomic<int>>(0);
    {
        DeadEndWorld world(PlayerController::DEAD_END_NOTICE_ON, [opened, held](DeadEndNotice& notice) {
            notice.watchMade = [opened, held](DeadEndWatch& watch) {
                watch.setBeforeSearch([opened, held](uint64_t) {
                    ++*held;
                    opened.wait();
                });
            };
        });
        ASSERT_TRUE(world.startLevel(2));
        world.press('R');
        ASSERT_TRUE(world.runUntil([&] { return held->load() == 1; }, 10));
        const uint64_t frameBefore = world.engine.time().frameCount;
        world.step(300);
        EXPECT_EQ(world.engine.time().frameCount, frameBefore + 300);
        EXPECT_TRUE(world.notice().waitingForAnswer());
        EXPECT_FALSE(world.noteShown());
        EXPECT_TRUE(world.script().levelInPlay());
        gate->set_value();
        gate.reset();
        EXPECT_TRUE(world.runUntil([&] { return world.noteShown(); }, 10));
    }
    if (gate) gate->set_value();
}

// The note's restart button starts the level again as the menu's restart does; the note goes and
// comes back on the next attempt's dead end.
TEST(DeadEndNotice, TheRestartButtonRestartsAndEachAttemptGetsItsNote) {
    DeadEndWorld world(std::nullopt);
    ASSERT_TRUE(world.startLevel(4));
    const BoardState start = BoardState::capture(world.script());
    world.press('D');
    world.press('R');
    ASSERT_TRUE(world.answered());
    ASSERT_TRUE(world.noteShown());
    const uint64_t attempt = world.script().attemptNumber();
    world.scene().findAny(std::string(kNote) + "/NoteRestartButton")->getComponent<Button>()->click();
    world.step();
    EXPECT_FALSE(world.noteShown());
    EXPECT_EQ(world.script().attemptNumber(), attempt + 1);
    EXPECT_EQ(world.script().selectedLevel, 4);
    ASSERT_TRUE(world.runUntil([&] { return world.script().levelInPlay(); }, 10));
    // The board is the level's start again: the same pieces, every one back, Zode on the first.
    const BoardState again = BoardState::capture(world.script());
    ASSERT_EQ(again.characters().size(), 1u);
    EXPECT_EQ(again.characters()[0].pInfo.x, start.characters()[0].pInfo.x);
    EXPECT_EQ(again.characters()[0].pInfo.y, start.characters()[0].pInfo.y);
    for (const BoardState::Piece& piece : again.pieces())
        EXPECT_FALSE(piece.isDied) << "piece " << piece.cubeId;
    world.press('D');
    world.press('R');
    ASSERT_TRUE(world.answered());
    EXPECT_TRUE(world.noteShown());
}

// Once per attempt: a step taken back makes the board winnable again and the note goes; the same dead
// end met again in that attempt shows nothing.
TEST(DeadEndNotice, OncePerAttempt) {
    DeadEndWorld world(std::nullopt);
    ASSERT_TRUE(world.startLevel(4));
    world.press('D');
    ASSERT_TRUE(world.answered());
    world.press('R');
    ASSERT_TRUE(world.answered());
    ASSERT_TRUE(world.noteShown());
    ASSERT_TRUE(world.script().undoMove());
    ASSERT_TRUE(world.answered());
    EXPECT_FALSE(world.noteShown());
    world.press('R');
    bool saw = false;
    ASSERT_TRUE(world.answered(&saw));
    EXPECT_FALSE(saw);
}

// Switching the notice off on the settings page while the note shows takes it away and ends the search.
TEST(DeadEndNotice, TheSwitchOffHidesTheNoteAndEndsTheWatch) {
    DeadEndWorld world(std::nullopt);
    ASSERT_TRUE(world.startLevel(4));
    world.press('D');
    world.press('R');
    ASSERT_TRUE(world.answered());
    ASSERT_TRUE(world.noteShown());
    world.scene().findAny("Canvas/GamePanel/MenuButton")->getComponent<Button>()->click();
    world.scene().findAny("Canvas/Menu/MainMenu/ButtonSettings")->getComponent<Button>()->click();
    Button* sw = world.scene().findAny("Canvas/Menu/Settings/ButtonDeadEnd")->getComponent<Button>();
    sw->click();
    EXPECT_TRUE(world.shown("Canvas/Menu/Settings/ButtonDeadEnd/Cross"));
    world.step();
    EXPECT_FALSE(world.noteShown());
    EXPECT_FALSE(world.notice().watching());
    EXPECT_EQ(world.settings().getInt(PlayerController::DEAD_END_NOTICE_KEY, -1), PlayerController::DEAD_END_NOTICE_OFF);
    // On again: on in every level now, the first ones too.
    sw->click();
    EXPECT_EQ(world.settings().getInt(PlayerController::DEAD_END_NOTICE_KEY, -1), PlayerController::DEAD_END_NOTICE_ON);
    EXPECT_TRUE(world.settings().deadEndNoticeOn(1));
}

// The hint replay plays a path through the dead end; the note stays away while it plays.
TEST(DeadEndNotice, TheHintReplayShowsNoNote) {
    GameSceneSetup setup = GameWorld::withoutPrompts();
    setup.hintReplay = 1;
    DeadEndWorld world(std::nullopt, {}, setup, 4);
    HintTest* replay = world.scene().findComponent<HintTest>();
    ASSERT_NE(replay, nullptr);
    bool saw = false;
    ASSERT_TRUE(world.runUntil([&] {
        if (world.noteShown()) saw = true;
        return replay->object().activeInHierarchy() && replay->dirList.empty() && boardSettled(world.script()) &&
               world.script().movesIntoAttempt() == 2;
    }, 30));
    world.runUntil([&] {
        if (world.noteShown()) saw = true;
        return false;
    }, 3);
    EXPECT_FALSE(saw);
}

} // namespace
} // namespace quarro::test
