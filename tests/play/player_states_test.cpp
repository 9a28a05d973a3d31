// A character's movement kinds and sounds, riding, death and fall, the lost-level fade, and the tutorial twin.
#include "play_harness.h"

#include <algorithm>

namespace quarro::playtest {
namespace {

bool fired(const PlayerBase& p, const std::string& trigger) {
    const auto& all = p.playerAnim->firedTriggers();
    return std::find(all.begin(), all.end(), trigger) != all.end();
}

TEST(PlayerSound, WithSoundOffNoSoundPlaysButEveryTriggerFires) {
    for (bool soundOn : {true, false}) {
        PlayWorld<> world("p_one_walker");
        world.rules->audioSoundOpen = soundOn;
        PlayerBase& zode = world.player(0);
        world.engine.input().pressKey(Key::Up);
        world.step(2);
        EXPECT_TRUE(fired(zode, PlayerBase::ANIM_KEY_WALK));
        EXPECT_EQ(zode.walkAudio->isPlaying(), soundOn);
        world.step(40);
        EXPECT_TRUE(fired(zode, PlayerBase::ANIM_KEY_STOP));
        EXPECT_FALSE(zode.walkAudio->isPlaying());
        zode.die();
        EXPECT_EQ(zode.dieAudio->isPlaying(), soundOn);
        EXPECT_TRUE(fired(zode, PlayerBase::ANIM_KEY_FALLING));
    }
}

TEST(PlayerSound, MovementKindsChooseTriggerAndSound) {
    PlayWorld<> world("p_one_walker");
    Player& zode = world.gamePlayer(0);
    zode.setCurrentAnimationStateSliding();
    EXPECT_EQ(zode.ANIM_CURRENT_MOVEMENT_KEY, PlayerBase::ANIM_KEY_SLIDE);
    zode.setCurrentAnimationStateJump();
    // A walking arrival after a jump with a step still queued keeps the jump and notes a transit.
    zode.moveQueue = {directions::up};
    zode.setCurrentAnimationStateWalking();
    EXPECT_EQ(zode.ANIM_CURRENT_MOVEMENT_KEY, PlayerBase::ANIM_KEY_JUMP);
    EXPECT_EQ(zode.animationList,
              (std::vector<std::string>{PlayerBase::ANIM_KEY_SLIDE, PlayerBase::ANIM_KEY_JUMP, PlayerBase::ANIM_KEY_SILLY}));
    zode.moveQueue.clear();
    zode.setCurrentAnimationStateWalking();
    EXPECT_EQ(zode.ANIM_CURRENT_MOVEMENT_KEY, PlayerBase::ANIM_KEY_WALK);

    // Firing a kind picks its sound source: the jump's is source 4.
    zode.setCurrentAnimationStateJump();
    zode.startCharWalkingAnimation();
    EXPECT_TRUE(fired(zode, PlayerBase::ANIM_KEY_JUMP));
    EXPECT_EQ(zode.walkAudio, zode.aSources[PlayerBase::JUMP_SOUND]);
    // After a slide the stop trigger is the slide's own.
    zode.animationList = {PlayerBase::ANIM_KEY_SLIDE, PlayerBase::ANIM_KEY_WALK};
    zode.stopCharWalkingAnimation();
    EXPECT_TRUE(fired(zode, PlayerBase::ANIM_KEY_SLIDE_STOP));
}

TEST(PlayerSound, AJumpAfterATransitHoldsTwoSecondsAndFiresThen) {
    PlayWorld<> world("p_one_walker");
    world.markFirstFallSeen();
    PlayerBase& zode = world.player(0);
    zode.ANIM_CURRENT_MOVEMENT_KEY = PlayerBase::ANIM_KEY_JUMP;
    zode.animationList = {PlayerBase::ANIM_KEY_JUMP, PlayerBase::ANIM_KEY_SILLY, PlayerBase::ANIM_KEY_JUMP};
    zode.addMoveQueue({directions::right}, false);
    world.step();
    ASSERT_TRUE(zode.walking);
    const Vec3 start = zode.object().localPosition;
    world.step(115);
    EXPECT_EQ(zode.object().localPosition, start);
    EXPECT_FALSE(fired(zode, PlayerBase::ANIM_KEY_JUMP));
    world.step(10);
    EXPECT_TRUE(fired(zode, PlayerBase::ANIM_KEY_JUMP));
    EXPECT_GT(zode.object().localPosition.x, start.x);
}

TEST(PlayerRide, ACharacterRidesItsPieceAndTakesTheCellItIsCarriedTo) {
    PlayWorld<> world("p_one_walker");
    PlayerBase& zode = world.player(0);
    world.engine.input().pressKey(Key::Up); // to row 0, column 0; the piece left breaks
    world.step(41);
    ASSERT_EQ(zode.pInfo.x, 0);
    world.rules->moveCube(1, {2}); // the piece under Zode goes one cell right, with him
    EXPECT_TRUE(zode.playerMovingOnCube);
    EXPECT_TRUE(zode.cubeMoving);
    // Held: no input while a piece travels.
    world.engine.input().pressKey(Key::Up);
    world.step();
    EXPECT_TRUE(zode.moveQueue.empty());
    world.stepUntil([&] { return !zode.playerMovingOnCube; }, 600);
    EXPECT_FALSE(zode.falling);
    EXPECT_EQ(zode.object().localPosition, (Vec3{1, 0.5f, 0}));
    EXPECT_EQ(zode.pInfo.x, 0);
    EXPECT_EQ(zode.pInfo.y, 1);
    world.step(120);
    EXPECT_FALSE(zode.cubeMoving);
    EXPECT_EQ(world.pieceObject(0, 1)->getComponent<CubeBase>()->cubeInfo.cubeId, 1);
}

TEST(PlayerRide, ARiderAheadOfItsPieceDoesNotStrandThePiece) {
    PlayWorld<> world("p_ride");
    PlayerBase& zode = world.player(0);
    PlayerBase& vessa = world.player(1);
    GameObject* carried = world.pieceObject(1, 1);
    // Zode's arrival on the trigger sends Vessa's piece one cell right. Vessa's frame step comes
    // after Zode's, so her ride starts a frame before the piece moves.
    zode.joystickRight();
    world.step(41);
    ASSERT_TRUE(vessa.playerMovingOnCube);
    world.stepUntil([&] { return world.rules->cubeMovingList.empty(); }, 600);
    EXPECT_TRUE(world.rules->cubeMovingList.empty());
    EXPECT_FALSE(zode.cubeMoving);
    EXPECT_FALSE(vessa.playerMovingOnCube);
    EXPECT_EQ(carried->localPosition, (Vec3{2, 0, -1}));
    EXPECT_EQ(vessa.object().localPosition, (Vec3{2, 0.5f, -1}));
    EXPECT_EQ(world.pieceObject(1, 2), carried);
    EXPECT_FALSE(vessa.falling);
}

TEST(PlayerDeath, DieLocksTheOthersAndTheFallEndsTheLevel) {
    PlayWorld<> world("p_two_walkers");
    PlayerBase& zode = world.player(0);
    zode.fallSpeed = 100; // a template value, so the fall is short
    zode.die();
    EXPECT_EQ(world.rules->count("showGameOverText"), 1);
    EXPECT_TRUE(world.player(1).locked);
    EXPECT_FALSE(zode.locked);
    EXPECT_TRUE(zode.falling);
    Handle<GameObject> body = &zode.object();
    // A second of standing in the falling pose.
    world.step(60);
    EXPECT_EQ(body->localPosition.y, 0.5f);
    world.stepUntil([&] { return world.rules->count("gameOverPlayerFalled") > 0; }, 600);
    EXPECT_LE(body->worldPosition().y, zode.restartFallPosition);
    EXPECT_GT(body->worldPosition().y, zode.stopFallPosition);
    world.stepUntil([&] { return !body; }, 600);
    EXPECT_FALSE(body);
}

TEST(PlayerDeath, KillAnimationRunsOnceAndEachCharacterReturnsToTheLevelsAfter318Seconds) {
    PlayWorld<> world("p_two_walkers");
    for (size_t i : {0u, 1u}) world.player(i).playKillAnimation(0.5f);
    world.player(0).playKillAnimation(0.5f);
    const auto& triggers = world.player(0).playerAnim->firedTriggers();
    EXPECT_EQ(std::count(triggers.begin(), triggers.end(), PlayerBase::ANIM_KEY_DIE), 1);
    world.step(190);
    EXPECT_EQ(world.rules->count("goGameToLevel"), 0);
    world.step();
    EXPECT_EQ(world.rules->count("goGameToLevel"), 2);
    EXPECT_EQ(world.rules->goGameToLevelDelays, (std::vector<float>{0, 0}));
    // The body turned transparent after the delay and faded out.
    const PlayerBase& zode = world.player(0);
    EXPECT_FALSE(zode.hidePlayerAnim);
    EXPECT_TRUE(zode.fallingFromKillTriggered);
    EXPECT_EQ(zode.playerRenderers.front()->material->shader, Material::Shader::TransparentDiffuse);
    EXPECT_LE(zode.playerRenderers.front()->material->color.a, 0);
}

// The tutorial scene's action script, recording what its characters tell it.
class RecordingListener : public WalkingListener {
  public:
    std::vector<bool> calls;
    void setWalking(bool value) override { calls.push_back(value); }
};

TEST(PlayerTutorialTwin, MovedOnlyByItsScriptReportingTheDirectionAsked) {
    PlayWorld<TutorialRecordingRules> world("p_tutorial_walker");
    auto& listener = world.scene().createObject("Listener").addComponent<RecordingListener>();
    world.rules->loadLevel();
    world.rules->unlockPlayerForIntroAnimation();
    world.step();
    auto* vessa = dynamic_cast<PlayerTutorial*>(&world.player(0));
    ASSERT_NE(vessa, nullptr);
    // Held until the tutorial resumes it.
    EXPECT_TRUE(vessa->paused);
    vessa->paused = false;
    // Swipes are the script's business, and arrow keys are not read.
    world.engine.input().pressPointer({500, 300});
    world.step();
    world.engine.input().releasePointer({560, 360});
    world.engine.input().pressKey(Key::Up);
    world.step();
    EXPECT_EQ(vessa->dir, directions::right);
    EXPECT_FALSE(vessa->walking);

    vessa->mirror = true;
    vessa->startRecordPlayerMove();
    vessa->joystickLeft();
    ASSERT_EQ(world.rules->moves.size(), 1u);
    EXPECT_EQ(world.rules->moves[0].dir, directions::left);
    EXPECT_EQ(vessa->recordRouteList, std::vector<Vec3>{directions::left});
    EXPECT_EQ(vessa->moveQueue, std::vector<Vec3>{directions::right});
    world.step(41);
    EXPECT_EQ(listener.calls, (std::vector<bool>{true, false}));
    EXPECT_EQ(vessa->pInfo.y, 2);
}

} // namespace
} // namespace quarro::playtest
