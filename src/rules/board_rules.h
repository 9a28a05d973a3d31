// The rules of the board: the queries, what an arrival on a cell means, the piece events, blows, falls and
// the win test. The one controller every piece and character of a play scene talks to.
#pragma once

#include "board/board_controller.h"
#include "engine/engine.h"
#include "rules/cube_source.h"
#include "rules/level_end.h"
#include "rules/tutorial_prompts.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

namespace quarro {

class CubeBase;
class PlayerBase;
class SettingsStore;
struct PlayerInfo;
struct PlayerMove;

// Pieces (`Cube`, `CubeTutorial`) and characters (`Player`, `PlayerTutorial`) find this once with
// `scene().findComponent<BoardRules>()` and keep a handle to it.
//
// The game scene's controller and the tutorial scene's controller derive from it, and so does any
// other host of a board (a headless simulator). What only the scene around the board can do —
// panels, captions, transitions, hint tracking, scene sounds, the tutorial prompts — is the pure
// virtual part below, under "The scene around the board", and the ending's `LevelEndScene`; each host
// supplies all of it. The end of a level itself is played here, once for every host. Everything
// else here is the same in every scene; where the tutorial scene plays differently, the difference
// is asked of `boardScene()` in one named place (`playsArrivalEffects`, `winsLevels`).
//
// A character or piece "sends a message by name" to this controller by calling the operation of
// that name directly: "addCubeMoving", "removeCubeMoving", "moveBoxFromSource",
// "killPlayerAnimation" and "playOlumYukariSound" all run at once, inside the sender's step.
// Why a level was lost, for the caption under "Game Over".
enum class LossReason { None, FellIntoGap, FellOffBoard, PiecesLeft, LastCharacterLost };

class BoardRules : public BoardController, public LevelEndScene {
  public:
    explicit BoardRules(BoardScene scene = BoardScene::Game) : BoardController(scene) {}

    // The scene's settings store, set with the scene; the characters make their `PlayerController`
    // over it. Null when the scene gave none.
    SettingsStore* settingsStore = nullptr;
    // Sound effects are on; every piece and character looks at it before playing one. The scene's
    // sound switch sets it.
    bool audioSoundOpen = true;
    // A hint replay plays the board: the characters see no tutorial prompts, so the walk-throughs of
    // the first levels neither open nor hold the board, and the path plays as it is written.
    bool hintReplayPlaying = false;

    // ---- Board queries. None of them changes the board. ----

    // With exactly one character on the board, that character whatever `playerId`.
    GameObject* findPlayer(int32_t playerId) const;
    // First piece in the grid with this id, hidden ones included; pieces that left the grid are not found.
    GameObject* findCubeObject(int32_t cubeId) const;
    // First "ra" piece in the grid.
    GameObject* hasRecordObject() const;
    // None outside the grid table and for an empty cell.
    CubeBase* getCubeFromPositionIndex(int32_t row, int32_t column) const;
    // The neighbour of piece `cubeId` in the direction `dir` (one of the four unit directions, compared
    // exactly); none for any other vector.
    GameObject* getCubeFromDirection(Vec3 dir, int32_t cubeId) const;
    // The neighbour piece of piece `cubeId` in one direction, when it lies inside the board, is no "e"
    // piece and is active; none otherwise.
    GameObject* getLeft(int32_t cubeId) const;
    GameObject* getRight(int32_t cubeId) const;
    GameObject* getUp(int32_t cubeId) const;
    GameObject* getDown(int32_t cubeId) const;
    // The first character whose board-local x and z equal those of `cube`.
    GameObject* getPLayerOnCube(const GameObject& cube) const;
    // Whether a character other than `playerId` is in (row, column); never with a single character.
    bool playerIntersection(int32_t playerId, int32_t row, int32_t column) const;
    GameObject* getNearestPlayer(Vec3 position) const;
    // Every piece whose code, trimmed, is "f", in grid order.
    std::vector<CubeBase*> getFinishCubes() const;
    int32_t getNumberOfFinishedPlayers() const;
    int32_t getNumberOfLockedPlayers() const;

    // ---- Step resolution. ----

    // Resolves the cell a character has come to rest on: a fall, the piece's events, the next
    // movement kind, the piece kind's arrival action and, on a finish piece, the finish rule. An arrival
    // made by an event (a transfer) is resolved right after that event, before the piece's next one, as
    // if resolved inside it; the chain is worked off in a loop, so its length costs no stack. A transfer
    // back onto a piece the chain has already resolved for that character, with no piece having taken a
    // blow since, would go round for ever: the chain ends there.
    void checkGameStatus(const PlayerInfo& pInfo);
    // Locks the character; when that leaves every character locked, frees the first other one that
    // has not finished.
    void setPlayerLock(PlayerBase& playerScript);

    // ---- Piece events. ----

    // Reveals the hidden pieces among `targetIds`.
    void openConnectedCubes(const std::vector<int32_t>& targetIds);
    // Shows every character; the ids are not consulted.
    void openConnectedPlayers(const std::vector<int32_t>& targetIds);
    // Breaks and takes out of the grid every piece among `targetIds`; whoever stands there falls.
    void removeObjectCube(const std::vector<int32_t>& targetIds);
    // Puts `character` on piece `cubeId` and resolves it there, or drops it into the cell of a
    // transfer destination that has broken.
    void moveTransferDestionation(int32_t cubeId, GameObject& character);
    // Puts the route in front of the character's queued steps; names of no direction are skipped.
    void movePlayerAuto(const std::vector<std::string>& directionArray, GameObject& character);
    // Sends piece `cubeId` through the cells `destionations` of the level file, with its rider.
    void moveCube(int32_t cubeId, const std::vector<int32_t>& destionations);
    // A travelling piece nears a waypoint: it takes that cell in the grid.
    void moveBoxFromSource(const SourceDestionationId& ids);
    // [row, column] of the cell with this id in the level file.
    std::optional<CellIndex> findCubeIndexFromSource(int32_t cubeId) const;
    // Board-local position of that cell in the level file; `noPosition` when there is none.
    Vec3 findCubePositionFromSource(int32_t cubeId) const;
    // While any piece travels, every character is held (`cubeMoving`).
    void addCubeMoving(int32_t cubeId);
    void removeCubeMoving(int32_t cubeId);

    // ---- Blows, falls and the end of a level. ----

    // The piece the character's last step started from takes a blow of 1.
    void breakCube(const PlayerInfo& pInfo);
    // Every character in (row, column) falls.
    void checkPlayerFall(int32_t row, int32_t column);
    // Every character standing exactly at board-local (x, z) falls.
    void checkPLayerOnEmptyCube(int32_t x, int32_t z);
    // Empties the cell of piece `cubeId`, and whoever stands there falls; the piece stays in the scene.
    void clearCubeFromObjects(int32_t cubeId);
    // True when nothing but "f" pieces and broken "td" pieces is left in the grid.
    bool checkGameFinish() const;
    void setAllPlayersFinish();
    // Every piece still in the grid crumbles away.
    void killPlayer();
    // Every character plays its kill animation, the fade starting after `delay` seconds.
    void killPlayerAnimation(float delay);

    // Freezes or releases every character and piece: their `paused` flags, the characters' animations,
    // and the pointer positions they remember.
    void setBoardPaused(bool pause);
    // Every character fades away (its hide animation) and every piece goes.
    void hideAllObjects();
    // The finish effect of every finish piece.
    void playFinishParticle();
    // Writes the board, row by row, to the development log.
    void printCurrentLevel();

    // The first reason the level is being lost; `None` while it is not. The board keeps it until the
    // host starts a level again (`clearLossReason`).
    LossReason lossReason() const { return lossReason_; }
    void clearLossReason() { lossReason_ = LossReason::None; }
    // A character is about to fall: off the board, into a gap, or as the last one still playing.
    void noteFall(const PlayerBase& fallen);

    // A character is about to take a move request: nothing of the move has changed the board yet.
    // The game scene saves the board here for undo.
    virtual void beforeMoveAccepted() {}

    // Every character but `playerId` is locked, when the level has two or more characters. A falling
    // character calls it; a scene may add to it but should keep this.
    virtual void lockOtherPlayers(int32_t playerId);

    // ---- The end of a level (rules/level_end.cpp), the same in every scene: see `LevelEndScene`. ----
    // The board reports the end through these; no host changes them (a test's host may record the
    // reports instead of playing them).

    // The level has been lost and not started again: a second loss report does nothing.
    bool isGameOver = false;
    // The level is won.
    virtual void nextLevel();
    // A loss found on the board; acts on its first call only.
    virtual void gameOver();
    // A fallen character has passed its restart height; acts on its first call only.
    virtual void gameOverPlayerFalled();

    // ---- The scene around the board. Each host supplies these, and the `LevelEndScene` part. ----

    // Every accepted move request is reported here (hint tracking).
    virtual void playerMoved(const PlayerMove& pm) = 0;
    // Shows the record panel if hidden; hides it if shown.
    virtual void enableRecodPanel() = 0;
    virtual void disableRecordPanel() = 0;
    // The number of the level being played, from 1.
    virtual int32_t getSelectedLevel() const = 0;
    // The board-loss sound, when sound is on and it is not playing yet.
    virtual void playOlumYukariSound() = 0;
    // The tutorial prompts of the game scene's first levels; none where the scene has no prompts.
    virtual TutorialPrompts* getTutorialController() = 0;
    // Sends a ghost of Vessa from `playerPosition` over the edge in direction `dir` (first-fall
    // demonstration); it is kept in `playersFalling` until it has sunk away.
    virtual void createFirstFallPlayerObject(Vec3 playerPosition, Vec3 dir) = 0;
    // Level-2 and level-3 walk-throughs, started from the characters' arrivals.
    virtual void startOpenJoystickTutorial() = 0;
    virtual void startUseHintTutorial() = 0;

  private:
    // The tutorial scene plays no effects or sounds for ice, slide and mirror pieces, shows no arrows
    // of the record piece and gives "mt" no action.
    bool playsArrivalEffects() const { return boardScene() == BoardScene::Game; }
    // The tutorial scene wins nothing: its script follows the board instead.
    bool winsLevels() const { return boardScene() == BoardScene::Game; }

    // One arrival being resolved: its piece, and the next of the piece's events to run.
    struct Resolution {
        CubeBase* cube;
        GameObject* character;
        PlayerBase* player;
        std::shared_ptr<const CubeEvents> events;
        size_t nextEvent = 0;
    };
    // Starts resolving the arrival of character `playerId` where it stands: a fall, or a resolution on
    // `resolving_`.
    void beginResolution(int32_t playerId);
    void runEvent(const LevelCubeEventDO& event, GameObject& character, PlayerBase& playerScript);

    PlayerBase* playerOf(const Handle<GameObject>& character) const;
    // Visits every piece in scan order: rows, then columns, within the loaded level's bounds. A cell
    // outside the grid table ends the scan with `outOfRangeLine` in the log; with no line it is
    // skipped quietly. `visit(row, column, piece)` returns true to stop the scan.
    template <class Visit> void scanPieces(std::string_view outOfRangeLine, Visit visit) const {
        for (int32_t r = 0; r < loadedLevel->height; ++r)
            for (int32_t c = 0; c < loadedLevel->width; ++c) {
                if (!platformCubes.contains(r, c)) {
                    if (outOfRangeLine.empty()) continue;
                    engine().log().write(outOfRangeLine);
                    return;
                }
                if (CubeBase* cube = getCubeFromPositionIndex(r, c))
                    if (visit(r, c, *cube)) return;
            }
    }
    GameObject* neighbour(int32_t cubeId, int32_t rowStep, int32_t columnStep) const;
    void playCubeSound(const CubeBase& cube) const;
    void setMovementKind(CubeBase& cube, PlayerBase& playerScript);
    void arrivalAction(CubeBase& cube, PlayerBase& playerScript);
    void finishRule(PlayerBase& playerScript);
    void setCubeMovingOnPlayers(bool moving);
    void noteLoss(LossReason reason);

    LossReason lossReason_ = LossReason::None;

    // The arrivals of the chain in progress, innermost last; arrivals that events asked for, waiting
    // for the event to end; the pieces (character id, piece id) the chain has resolved, each with the
    // blows dealt before its last arrival; and the blows dealt so far.
    std::vector<Resolution> resolving_;
    std::vector<int32_t> arrivalsAsked_;
    std::map<std::pair<int32_t, int32_t>, uint64_t> resolvedInChain_;
    uint64_t blowsDealt_ = 0;
};

} // namespace quarro
