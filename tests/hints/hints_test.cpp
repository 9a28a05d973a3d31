// Hints in the game scene: the coin charge on the local backend, the panels, the ghosts and the narrowing.
#include "hints_harness.h"
#include "rules/cube.h"

#include <gtest/gtest.h>

namespace quarro::test {
namespace {

constexpr const char* kQuestion = "Canvas/HintPanels/BuyHintQuestionPanel";
constexpr const char* kNoHint = "Canvas/HintPanels/NoHintPanel";
constexpr const char* kConnection = "Canvas/GSConnectionTestPanel";

CubeBase& cubeAt(GameScript& script, int32_t row, int32_t column) {
    return *script.getCubeFromPositionIndex(row, column);
}

// Level 1 started with the account logged in (3 coins) and the question panel answered yes.
class BoughtHint : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(world.accountReady());
        ASSERT_TRUE(world.startLevel(1));
        world.hintButton().click();
        ASSERT_TRUE(world.shown(kQuestion));
        world.button(std::string(kQuestion) + "/Card/YesButton")->click();
        // The hint comes with the backend's acceptance of the spend, a frame or two later.
        ASSERT_TRUE(world.runUntil([&] { return !world.hints().awaitingSpend(); }));
    }
    HintWorld world;
};

TEST_F(BoughtHint, CostsOneCoinHereAndOnTheBackend) {
    EXPECT_EQ(GameScript::user.getCoinNumber(), 2);
    EXPECT_EQ(world.script().hintCount->text, "2");
    EXPECT_FALSE(world.shown(kQuestion));
    EXPECT_FALSE(world.player(0).paused);
    EXPECT_FALSE(world.hintButton().interactable);
    // The spend reaches the backend, and the balance it answers with stays what the game shows.
    ASSERT_TRUE(world.runUntil([&] { return world.backendBalance() == 2; }));
    world.step(10);
    EXPECT_EQ(GameScript::user.getCoinNumber(), 2);
    EXPECT_EQ(world.script().hintCount->text, "2");
}

TEST_F(BoughtHint, GhostsWalkTheOfferedMovesOntoFlashingPieces) {
    // "RRDLL", "D R", "UX" from o1 in the corner: right and down get a ghost, up is off the board.
    std::vector<GameObject*> ghosts = world.ghosts();
    ASSERT_EQ(ghosts.size(), 2u);
    EXPECT_TRUE(cubeAt(world.script(), 0, 1).isFlashing);
    EXPECT_TRUE(cubeAt(world.script(), 1, 0).isFlashing);
    EXPECT_FALSE(cubeAt(world.script(), 0, 0).isFlashing);
    EXPECT_FALSE(cubeAt(world.script(), 1, 1).isFlashing);
    EXPECT_EQ(ghosts[0]->localPosition.y, 0.0f) << "Zode's ghost starts low";
    world.step(90);
    EXPECT_EQ(ghosts[0]->localPosition, (Vec3{1, 0.5f, 0}));
    EXPECT_EQ(ghosts[1]->localPosition, (Vec3{0, 0.5f, -1}));
    EXPECT_FALSE(ghosts[0]->getComponent<PlayerHint>()->walking);
    EXPECT_EQ(ghosts[0]->parent(), world.script().platform.get());
}

TEST_F(BoughtHint, TheNextMoveClearsTheHintAndNarrowsThePaths) {
    world.move(Key::Right);
    EXPECT_TRUE(world.ghosts().empty());
    EXPECT_FALSE(cubeAt(world.script(), 1, 0).isFlashing);
    EXPECT_TRUE(world.hintButton().interactable);
    EXPECT_EQ(world.script().loadedHint, (std::vector<std::string>{"RDLL"}));

    // Down from o2 leaves the last path: the next press finds no hint left, and costs nothing.
    world.move(Key::Down);
    EXPECT_TRUE(world.script().loadedHint.empty());
    world.hintButton().click();
    EXPECT_TRUE(world.shown(kNoHint));
    EXPECT_TRUE(world.player(0).paused);
    world.button(std::string(kNoHint) + "/Card/OkButton")->click();
    EXPECT_FALSE(world.shown(kNoHint));
    EXPECT_FALSE(world.player(0).paused);
    EXPECT_EQ(GameScript::user.getCoinNumber(), 2);
}

TEST(Hints, EveryFreeCharacterGetsAGhostAtItsOwnHeight) {
    HintWorld world;
    ASSERT_TRUE(world.accountReady());
    ASSERT_TRUE(world.startLevel(3));
    world.hints().giveHint();
    ASSERT_TRUE(world.runUntil([&] { return !world.hints().awaitingSpend(); }));
    std::vector<GameObject*> ghosts = world.ghosts();
    ASSERT_EQ(ghosts.size(), 2u);
    EXPECT_EQ(ghosts[0]->localPosition.y, 0.0f);
    EXPECT_EQ(ghosts[1]->localPosition.y, 0.5f) << "Vessa's ghost stays at her height";
    EXPECT_TRUE(cubeAt(world.script(), 0, 1).isFlashing);
    EXPECT_TRUE(cubeAt(world.script(), 1, 1).isFlashing);

    // A locked character gets none.
    world.hints().unflushHintBox();
    world.player(1).locked = true;
    world.hints().giveHint();
    ASSERT_TRUE(world.runUntil([&] { return !world.hints().awaitingSpend(); }));
    EXPECT_EQ(world.ghosts().size(), 1u);
    EXPECT_FALSE(cubeAt(world.script(), 1, 1).isFlashing);
    EXPECT_EQ(GameScript::user.getCoinNumber(), 1);
}

TEST(Hints, WithZodeLockedVessasMovesNarrowThePaths) {
    HintWorld world;
    ASSERT_TRUE(world.startLevel(3));
    world.player(0).locked = true;
    world.move(Key::Right);
    EXPECT_EQ(world.player(1).pInfo.y, 1);
    EXPECT_EQ(world.script().loadedHint, (std::vector<std::string>{"R"}));
}

TEST(Hints, TheTutorialsHintIsFree) {
    HintWorld world;
    ASSERT_TRUE(world.accountReady());
    ASSERT_TRUE(world.startLevel(1));
    world.script().giveHintTutorial();
    EXPECT_EQ(world.ghosts().size(), 2u);
    EXPECT_FALSE(world.hintButton().interactable);
    world.step(30);
    EXPECT_EQ(GameScript::user.getCoinNumber(), 3);
    EXPECT_EQ(world.backendBalance(), 3);
}

TEST(Hints, WithNoCoinsThereIsNoHint) {
    HintWorld world;
    ASSERT_TRUE(world.accountReady());
    ASSERT_TRUE(world.startLevel(1));
    GameScript::user.setCoinNumber(0);
    EXPECT_EQ(world.script().hintCount->text, "0");
    world.hintButton().click();
    EXPECT_FALSE(world.shown(kQuestion));
    // Without coins the hint button leads to the shop, which holds the game while it is open.
    EXPECT_TRUE(world.shown("Canvas/Menu/Shop"));
    EXPECT_TRUE(world.player(0).paused);
    world.scene().findAny("Canvas/Menu/Shop/ButtonBack")->getComponent<Button>()->click();
    world.step();
    EXPECT_FALSE(world.shown("Canvas/Menu/Shop"));
    EXPECT_FALSE(world.player(0).paused);

    // The balance drops while the question is open: yes gives nothing and spends nothing.
    GameScript::user.setCoinNumber(1);
    world.hintButton().click();
    ASSERT_TRUE(world.shown(kQuestion));
    GameScript::user.setCoinNumber(0);
    world.button(std::string(kQuestion) + "/Card/YesButton")->click();
    EXPECT_TRUE(world.ghosts().empty());
    EXPECT_FALSE(world.shown(kQuestion));
    EXPECT_FALSE(world.player(0).paused);
    EXPECT_EQ(GameScript::user.getCoinNumber(), 0);
    world.step(30);
    EXPECT_EQ(world.backendBalance(), 3);
}

// The game's count is only what it last heard; the backend decides. No hint is shown before it has
// accepted the coin, so a refused spend, or one that gets no answer, gives none.
TEST(Hints, NoHintWithoutASpendTheBackendAccepted) {
    HintWorld world;
    ASSERT_TRUE(world.accountReady());
    ASSERT_TRUE(world.startLevel(1));
    std::optional<AchievementEarnedMessage> earned;
    ASSERT_FALSE(world.backend()
                     .logEvent(world.backend().deviceId(), {kCoinsAddEvent, {{"amount", int64_t(-3)}}, true}, "",
                               earned)
                     .hasErrors());
    EXPECT_EQ(GameScript::user.getCoinNumber(), 3) << "the game has not heard of the spend elsewhere";
    world.hintButton().click();
    world.button(std::string(kQuestion) + "/Card/YesButton")->click();
    ASSERT_TRUE(world.runUntil([&] { return !world.hints().awaitingSpend(); }));
    world.step(5);
    EXPECT_TRUE(world.ghosts().empty());
    // Too few coins: the shop opens over the paused board instead of a hint.
    EXPECT_TRUE(world.player(0).paused);
    EXPECT_TRUE(world.hintButton().interactable);
    EXPECT_EQ(GameScript::user.getCoinNumber(), 0);
    EXPECT_EQ(world.backendBalance(), 0);
}

TEST(Hints, ASpendWithoutAnAnswerWaitsAndIsAppliedOnceWhenTheBackendIsBack) {
    HintWorld world;
    ASSERT_TRUE(world.accountReady());
    ASSERT_TRUE(world.startLevel(1));
    auto& client = static_cast<LocalBackendClient&>(world.service().client());
    world.hintButton().click();
    client.setReachable(false);
    world.button(std::string(kQuestion) + "/Card/YesButton")->click();
    world.step(60);
    EXPECT_TRUE(world.hints().awaitingSpend());
    EXPECT_TRUE(world.ghosts().empty());
    EXPECT_FALSE(world.hintButton().interactable) << "one press pays once";
    EXPECT_EQ(world.backend().outbox().size(), 1u) << "the spend is kept";

    client.setReachable(true);
    ASSERT_TRUE(world.runUntil([&] { return !world.hints().awaitingSpend(); }));
    EXPECT_EQ(world.ghosts().size(), 2u);
    world.step(10);
    EXPECT_EQ(world.backendBalance(), 2);
    EXPECT_EQ(GameScript::user.getCoinNumber(), 2);
    EXPECT_TRUE(world.backend().outbox().empty());
}

// Known to be offline when yes is pressed (the backend went away while the question was open): the hint
// is paid from the last balance heard, and the spend is kept and applied once when the backend is back.
TEST(Hints, OfflineAHintIsPaidFromTheLastBalanceAndTheSpendWaits) {
    HintWorld world;
    ASSERT_TRUE(world.accountReady());
    ASSERT_TRUE(world.startLevel(1));
    auto& client = static_cast<LocalBackendClient&>(world.service().client());
    world.hintButton().click();
    client.setReachable(false);
    ASSERT_TRUE(world.runUntil([&] { return !world.service().gsAvailable; }));
    world.button(std::string(kQuestion) + "/Card/YesButton")->click();
    EXPECT_EQ(world.ghosts().size(), 2u);
    EXPECT_EQ(GameScript::user.getCoinNumber(), 2);
    EXPECT_EQ(world.backend().outbox().size(), 1u);
    EXPECT_EQ(world.backendBalance(), 3);

    client.setReachable(true);
    ASSERT_TRUE(world.runUntil([&] { return world.backend().outbox().empty(); }));
    world.step(10);
    EXPECT_EQ(world.backendBalance(), 2);
    EXPECT_EQ(GameScript::user.getCoinNumber(), 2);
}

TEST(Hints, AWalkingCharacterOrANoAnswerLeavesTheBoardAsItWas) {
    HintWorld world;
    ASSERT_TRUE(world.accountReady());
    ASSERT_TRUE(world.startLevel(1));
    world.engine.input().pressKey(Key::Right);
    world.step(5);
    ASSERT_TRUE(world.player(0).getPlayerIsWalking());
    world.hintButton().click();
    EXPECT_FALSE(world.shown(kQuestion));
    world.step(50);

    world.hintButton().click();
    ASSERT_TRUE(world.shown(kQuestion));
    world.button(std::string(kQuestion) + "/Card/NoButton")->click();
    EXPECT_FALSE(world.shown(kQuestion));
    EXPECT_FALSE(world.player(0).paused);
    EXPECT_EQ(GameScript::user.getCoinNumber(), 3);
}

TEST(Hints, PanelsCarryTheLanguageFileTexts) {
    HintWorld world;
    auto* labels = world.scene().findComponent<HintPanelController>();
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(labels->title->text, "Hint");
    EXPECT_EQ(labels->question->text, "Spend one coin to see the next moves?");
    EXPECT_EQ(labels->yes->text, "Yes");
    EXPECT_EQ(labels->no->text, "No");
    EXPECT_EQ(labels->noHint->text, "No hint can help from here. Restart the level to get hints again.");
    EXPECT_EQ(labels->ok->text, "OK");
    GameObject* panel = world.scene().findAny(kConnection);
    ASSERT_NE(panel, nullptr);
    auto* connection = panel->getComponent<GSConnectionTestController>();
    EXPECT_EQ(connection->header->text, "No connection");
    EXPECT_EQ(connection->okButtonText->text, "Retry");
    EXPECT_EQ(connection->waitingForConnectionText->text, "Connecting\u2026");
}

TEST(Hints, OfflineTheConnectionPanelOpensAndClosesWhenTheBackendIsBack) {
    GameSceneSetup setup;
    setup.backend = BackendMode::Offline;
    HintWorld world(setup);
    ASSERT_TRUE(world.startLevel(1));
    world.hintButton().click();
    EXPECT_TRUE(world.shown(kConnection));
    EXPECT_FALSE(world.shown(kQuestion));
    EXPECT_FALSE(world.player(0).paused);

    world.button(std::string(kConnection) + "/Card/RetryButton")->click();
    EXPECT_TRUE(world.shown(std::string(kConnection) + "/Card/WaitingForConnection"));
    static_cast<LocalBackendClient&>(world.service().client()).setReachable(true);
    ASSERT_TRUE(world.runUntil([&] { return !world.shown(kConnection); }));
    ASSERT_TRUE(world.accountReady());
    world.hintButton().click();
    EXPECT_TRUE(world.shown(kQuestion));
}

TEST(Hints, TheBackendServiceSurvivesIntoTheNextGameScene) {
    HintWorld world;
    ASSERT_TRUE(world.accountReady());
    UserService* first = UserService::instance.get();
    world.engine.scenes().loadNow("hints-under-test");
    world.step(2);
    EXPECT_EQ(UserService::instance.get(), first);
    EXPECT_EQ(world.scene().findComponent<GameScript>()->userService.get(), first);
    EXPECT_EQ(&first->gSConnectionTest->object().scene(), world.engine.activeScene());
}

} // namespace
} // namespace quarro::test
