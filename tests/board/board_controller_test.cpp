// Tests of building the board from a level: placement, grid, characters, turns, the intro hold and
// rebuilding.
#include "board/board_controller.h"
#include "board_harness.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quarro::test {
namespace {

// Builds boards from fixture levels through a BoardController in a bare scene and checks what
// lands in the grid, under the platform root and in the character list. Each test gets a fresh
// engine from BoardWorld, loads a level and reads the controller's public fields. Pieces appear
// both in the grid and among the root's children, so several tests compare the two. Level 2 is the
// main fixture: 3 rows by 4 columns, giving 11 pieces and 2 characters. Frames pass only where a
// test steps the world, so a board can be inspected between a rebuild and the next frame.
class Board : public ::testing::Test {
  protected:
    Board()
        : world([this](Scene& s, GameObject& platform) {
              // The controller sits on an object of its own, outside the platform, so counts of
              // the platform's children cover board objects only.
              board = &s.createObject("Main Camera").addComponent<BoardController>();
              board->platform = &platform;
          }) {}

    // Null for an empty cell, so callers test the result before they use it.
    GameObject* piece(int32_t row, int32_t column) { return board->platformCubes.at(row, column).get(); }

    // Must stay declared before world. Building world loads the scene at once and runs the lambda
    // that sets this pointer; declared after it, the nullptr initialiser would run later and wipe
    // the pointer out.
    BoardController* board = nullptr;
    BoardWorld world;
};

TEST_F(Board, OneCellLevelPutsThePieceAndTheCharacterOnTheRoot) {
    board->loadLevel(1);
    ASSERT_EQ(board->platformCubes.height(), 1);
    ASSERT_EQ(board->platformCubes.width(), 1);
    GameObject* cube = piece(0, 0);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->parent(), &world.platform());
    EXPECT_EQ(cube->localPosition, (Vec3{0, 0, 0}));
    EXPECT_EQ(cubeOf(cube)->cubeInfo.cubeId, 5);

    ASSERT_EQ(board->getPlayerCount(), 1);
    GameObject* zode = board->getPlayers()[0].get();
    EXPECT_EQ(zode->parent(), &world.platform());
    // The character hangs under the same root as the piece and stands half a unit above it.
    EXPECT_EQ(zode->localPosition, (Vec3{0, 0.5f, 0}));
    // One piece plus one character: nothing else may be parented to the root.
    EXPECT_EQ(liveChildren(world.platform()).size(), 2u);
}

// A column becomes x and a row becomes minus z, so the piece at row 2, column 1 sits at (1, 0,
// -2).
TEST_F(Board, CellsLieAtColumnAndMinusRowAndTheGridIsRowThenColumn) {
    board->loadLevel(2);
    const LevelDO& level = board->getLoadedLevel();
    EXPECT_EQ(level.width, 4); // the file says 9 by 9
    EXPECT_EQ(level.height, 3);
    // The root itself is shifted for a board of this size. Piece positions are local to the root,
    // so the shift does not show in the positions checked below.
    EXPECT_EQ(world.platform().localPosition, (Vec3{2, 0.5f, -1}));

    GameObject* transfer = piece(2, 1);
    ASSERT_NE(transfer, nullptr);
    EXPECT_EQ(transfer->localPosition, (Vec3{1, 0, -2}));
    EXPECT_EQ(cubeOf(transfer)->cubeInfo.cubeId, 10);
    EXPECT_EQ(cubeOf(transfer)->cubeInfo.cubeCode, "t");
    // Every stored piece sits at the cell it is stored under.
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 4; ++c)
            if (GameObject* p = piece(r, c)) {
                EXPECT_EQ(p->localPosition, cellPosition(r, c)) << r << "," << c;
            }
    EXPECT_EQ(board->findCubeIndex(10), (CellIndex{2, 1}));
    EXPECT_EQ(board->findCubeIndex(7), std::nullopt) << "id 7 is written on an empty cell";
    // An id written nowhere in the level gives the same empty answer as one on an empty cell.
    EXPECT_EQ(board->findCubeIndex(99), std::nullopt);
}

TEST_F(Board, EmptyCellsAndMissingStartPiecesMakeNothing) {
    board->loadLevel(2);
    EXPECT_EQ(piece(0, 2), nullptr);
    // Characters 3 (start on the empty cell) and 4 (start on no piece) are left out.
    ASSERT_EQ(board->getPlayerCount(), 2);
    EXPECT_EQ(playerOf(board->playerCubes[0])->pInfo.playerId, 1);
    EXPECT_EQ(playerOf(board->playerCubes[1])->pInfo.playerId, 2);
    // 3 by 4 is 12 cells; less the empty one that leaves 11 pieces, plus the 2 characters that
    // found a piece to stand on.
    EXPECT_EQ(liveChildren(world.platform()).size(), 11u + 2u);

    // Id 7 is the one written on the empty cell, so a direct call with it must be refused just as
    // it is during a build.
    LevelPlayerDO onEmpty{5, "k", true, 7};
    board->createPLayer(onEmpty);
    EXPECT_EQ(board->getPlayerCount(), 2);
}

TEST_F(Board, HiddenPiecesAreInTheGridAndCarryTheirCharacter) {
    board->loadLevel(2);
    // A hidden piece is a real object in its cell, merely not shown, and a search by id finds it
    // like any other.
    GameObject* hidden = piece(1, 0);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->shown());
    EXPECT_FALSE(cubeOf(hidden)->cubeInfo.visible);
    EXPECT_EQ(board->findCubeIndex(4), (CellIndex{1, 0}));

    // Zode starts on the hidden double piece; Vessa is hidden on the transfer.
    PlayerBase* zode = playerOf(board->playerCubes[0]);
    EXPECT_EQ(zode->object().localPosition, (Vec3{0, 0.5f, -1}));
    // In pInfo x holds the row and y the column, the reverse of the scene axes: row 1, column 0 is
    // x 1, y 0, while the object itself stands at scene x 0 and z -1.
    EXPECT_EQ(zode->pInfo.x, 1);
    EXPECT_EQ(zode->pInfo.y, 0);
    EXPECT_EQ(zode->pInfo.code, "k");
    EXPECT_EQ(zode->pInfo.type, "k");
    // A character's visibility is its own: this one is shown on a hidden piece, the next is
    // hidden.
    EXPECT_TRUE(zode->object().shown());
    PlayerBase* vessa = playerOf(board->playerCubes[1]);
    EXPECT_EQ(vessa->pInfo.x, 2);
    EXPECT_EQ(vessa->pInfo.y, 1);
    EXPECT_EQ(vessa->pInfo.code, "m");
    EXPECT_FALSE(vessa->object().shown());
}

TEST_F(Board, PiecesKeepTheirCellsFactsAndTheLevelsOwnEventLists) {
    board->loadLevel(2);
    const LevelDO& level = board->getLoadedLevel();
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 4; ++c) {
            GameObject* p = piece(r, c);
            if (!p) continue;
            const LevelCubeDO& cell = level.level[r].row[c];
            const CubeInfo& info = cubeOf(p)->cubeInfo;
            EXPECT_EQ(info.cubeId, cell.id);
            EXPECT_EQ(info.cubeCode, cell.type);
            EXPECT_EQ(info.health, cell.type == "d" ? 2 : 1) << cell.type;
            // Compares addresses, so an equal copy of the list would fail. The piece points into
            // the level record that the controller holds.
            EXPECT_EQ(info.events.get(), &cell.events) << "the events are the record's own list";
        }
}

TEST_F(Board, IceAndSlidePiecesFaceTheirFirstRouteDirection) {
    board->loadLevel(3);
    // Each row names a column of the one-row level 3 and the turn expected there. The directions
    // go up by quarter turns: DOWN 0, LEFT 90, UP 180, RIGHT 270. Where no usable direction is
    // found the piece stays at 0.
    struct Case {
        int32_t column;
        float turnY;
        const char* why;
    } cases[] = {
        {0, 0, "DOWN"},
        {1, 90, "LEFT"},
        {2, 180, "UP"},
        {3, 270, "RIGHT"},
        {4, 0, "a first entry that names no direction"},
        {5, 0, "no MOVE_PLAYER event"},
        {6, 90, "a slide piece turns like ice"},
        {7, 180, "the first MOVE_PLAYER event decides, whatever comes before it"},
        {8, 0, "an event name in the wrong case is no MOVE_PLAYER event"},
        {9, 0, "only ice and slide pieces turn"},
        {10, 0, "an empty route"},
        {11, 0, "a direction name in the wrong case"},
    };
    for (const auto& c : cases) {
        GameObject* p = piece(0, c.column);
        ASSERT_NE(p, nullptr) << c.why;
        EXPECT_EQ(p->localEuler, (Vec3{0, c.turnY, 0})) << c.why;
    }
}

TEST_F(Board, RotationYTurnsCharactersOnly) {
    board->loadLevel(2);
    for (const auto& character : board->getPlayers())
        EXPECT_EQ(character->localEuler, (Vec3{0, 45, 0}));
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 4; ++c)
            if (GameObject* p = piece(r, c); p && cubeOf(p)->cubeInfo.cubeCode != "i") {
                EXPECT_EQ(p->localEuler, (Vec3{0, 0, 0}));
            }
}

TEST_F(Board, RebuildingInOneFrameLeavesExactlyOneBoard) {
    board->loadLevel(2);
    // A frame passes before counting so that the figure describes a settled board, with no objects
    // left waiting for removal.
    world.step();
    const size_t objectsOfOneBoard = world.scene().objectCount();
    // Puts leftovers into the three running lists, so the checks below prove that a rebuild
    // empties them.
    board->deletedCubes.push_back({1, 3, 8, "td"});
    board->moveConflict.emplace_back(piece(0, 0));
    board->cubeMovingList.push_back(3);

    board->loadLevel(2);
    board->loadLevel(2); // twice within the same frame
    // Run twice: before a frame has passed, when old objects may still exist, and again after the
    // step that removes them.
    auto check = [&] {
        // The first count skips objects marked for destruction, the second takes every child. Both
        // being 13 (11 pieces and 2 characters) means the old objects were detached and not just
        // marked.
        EXPECT_EQ(liveChildren(world.platform()).size(), 13u);
        EXPECT_EQ(world.platform().children().size(), 13u) << "old objects are off the root at once";
        EXPECT_EQ(board->getPlayerCount(), 2);
        EXPECT_TRUE(board->deletedCubes.empty());
        EXPECT_TRUE(board->moveConflict.empty());
        EXPECT_TRUE(board->cubeMovingList.empty());
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 4; ++c)
                if (GameObject* p = piece(r, c)) {
                    // A marked piece here would mean that a cell still refers to the board before.
                    EXPECT_FALSE(p->markedForDestroy());
                    EXPECT_EQ(p->parent(), &world.platform());
                }
        for (const auto& character : board->getPlayers())
            EXPECT_FALSE(character->markedForDestroy());
    };
    check();
    world.step();
    check();
    // Equal to the count for a single board, so neither of the two rebuilds left objects behind in
    // the scene.
    EXPECT_EQ(world.scene().objectCount(), objectsOfOneBoard);
}

TEST_F(Board, ClearingEmptiesTheBoardButNotTheGhostLists) {
    board->loadLevel(2);
    // Created without the platform as parent, so clearing the root's children does not reach it
    // and both handles stay usable.
    GameObject& ghost = world.scene().createObject("Ghost");
    board->playerHints.emplace_back(&ghost);
    board->playersFalling.emplace_back(&ghost);
    // Known to neither the grid nor the character list; clearing can find it only as a child of
    // the root.
    GameObject& stray = world.scene().createObject("Stray", &world.platform());

    board->clearPlatform();
    EXPECT_TRUE(board->platformCubes.empty());
    EXPECT_EQ(board->getPlayerCount(), 0);
    EXPECT_TRUE(world.platform().children().empty());
    EXPECT_TRUE(stray.markedForDestroy()) << "anything placed under the root goes";
    EXPECT_EQ(board->playerHints.size(), 1u);
    EXPECT_EQ(board->playersFalling.size(), 1u);
    EXPECT_EQ(board->findCubeIndex(1), std::nullopt) << "the scan stays within the cleared grid";
    // Destruction is deferred: the object is only marked until a frame passes, and after that a
    // search by name finds nothing.
    world.step();
    EXPECT_EQ(world.scene().findAny("Stray"), nullptr);
}

TEST_F(Board, ALevelThatCannotBeReadLeavesAnEmptyBoard) {
    // A good board comes first, so the failed load has something to clear away.
    board->loadLevel(2);
    board->loadLevel(99);
    EXPECT_TRUE(world.engine.log().contains("Cannot load"));
    EXPECT_TRUE(board->platformCubes.empty());
    EXPECT_EQ(board->getPlayerCount(), 0);
    EXPECT_EQ(board->getLoadedLevel().height, 0);
    EXPECT_TRUE(liveChildren(world.platform()).empty());
    EXPECT_EQ(board->findCubeIndex(1), std::nullopt);
    // Holding and releasing must also work with no characters and no pieces. There is nothing to
    // compare; the calls and the frame after them only have to complete.
    board->lockPlayerForIntroAnimation();
    board->unlockPlayerForIntroAnimation();
    world.step();
}

TEST_F(Board, HintsAreReadWithTheLevel) {
    board->loadLevel(2);
    EXPECT_EQ(board->loadedHint, (std::vector<std::string>{"RU", "L"}));
    // Loading level 1 after level 2 shows that hints are replaced, not added to.
    board->loadLevel(1);
    EXPECT_TRUE(board->loadedHint.empty());
}

// Every character and piece, hidden ones included.
std::vector<bool> holds(const BoardController& b) {
    // Characters come first, then pieces row by row, with empty cells skipped. Comparing the whole
    // vector therefore checks the number of holders as well as their state: 2 + 11 entries for
    // level 2.
    std::vector<bool> out;
    for (const auto& character : b.playerCubes)
        out.push_back(playerOf(character)->introAnimationWaiting);
    for (int32_t r = 0; r < b.platformCubes.height(); ++r)
        for (int32_t c = 0; c < b.platformCubes.width(); ++c)
            if (const auto& p = b.platformCubes.at(r, c)) out.push_back(cubeOf(p)->introAnimationWaiting);
    return out;
}

TEST_F(Board, TheBoardIsHeldAfterABuildAndReleasedAndHeldAgainOnRequest) {
    board->loadLevel(2);
    const std::vector<bool> allHeld(2 + 11, true), allFree(2 + 11, false);
    EXPECT_EQ(holds(*board), allHeld);
    world.step();
    board->unlockPlayerForIntroAnimation();
    EXPECT_EQ(holds(*board), allFree);
    board->lockPlayerForIntroAnimation();
    EXPECT_EQ(holds(*board), allHeld);
    board->unlockPlayerForNoIntroAnimation(); // a bare board has no introduction text
    EXPECT_EQ(holds(*board), allFree);
}

} // namespace
} // namespace quarro::test
