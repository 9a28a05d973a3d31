// Tests of the board queries: characters by id and place, pieces by id, cell and neighbourhood, finish pieces
// and the out-of-grid scans.
#include "board_rules_harness.h"

#include <gtest/gtest.h>

namespace quarro::test {
namespace {

// r_queries: 3 rows by 4 columns; row 0: o1 o2 e3 ra4; row 1: ra5 f6 ra7(hidden) o8;
// row 2: o9 f10 o11(hidden) o12. Zode (id 1) on piece 2, Vessa (id 2) on piece 5.
class Queries : public ::testing::Test {
  protected:
    void SetUp() override { world.load("r_queries"); }
    int32_t idOf(const GameObject* piece) const {
        return piece ? piece->getComponent<CubeBase>()->cubeInfo.cubeId : -1;
    }
    RulesWorld world;
    RecordingRules& rules = *world.rules;
};

TEST_F(Queries, FindPlayerByIdAmongTwoCharacters) {
    GameObject* zode = rules.playerCubes[0].get();
    GameObject* vessa = rules.playerCubes[1].get();
    EXPECT_EQ(rules.findPlayer(1), zode);
    EXPECT_EQ(rules.findPlayer(2), vessa);
    EXPECT_EQ(rules.findPlayer(3), nullptr);
}

TEST(QueriesSingle, TheOnlyCharacterIsFoundWhateverTheIdAndNeverIntersects) {
    RulesWorld world;
    world.load("r_single");
    RecordingRules& rules = *world.rules;
    EXPECT_EQ(rules.findPlayer(7), rules.playerCubes[0].get());
    EXPECT_EQ(rules.getNearestPlayer({50, 0, 50}), rules.playerCubes[0].get());
    for (int32_t id : {1, 2, 3})
        EXPECT_FALSE(rules.playerIntersection(id, 0, 0)) << "id " << id;
}

TEST_F(Queries, PlayerIntersectionSeesOnlyTheOtherCharacter) {
    struct Case {
        int32_t playerId, row, column;
        bool expected;
    };
    const Case cases[] = {
        {1, 1, 0, true},                                     // Vessa stands there
        {2, 1, 0, false},                                    // only Vessa herself
        {2, 0, 1, true},                                     // Zode stands there
        {1, 0, 1, false}, {1, 2, 2, false}, {7, 0, 1, true}, // an id of nobody: both are others
    };
    for (const Case& c : cases)
        EXPECT_EQ(rules.playerIntersection(c.playerId, c.row, c.column), c.expected)
            << c.playerId << " at " << c.row << "," << c.column;
}

TEST_F(Queries, FindCubeObjectCountsHiddenPiecesButNotPiecesThatLeftTheGrid) {
    EXPECT_EQ(idOf(rules.findCubeObject(7)), 7) << "hidden";
    EXPECT_EQ(rules.findCubeObject(3), nullptr) << "an empty cell's id";
    EXPECT_EQ(rules.findCubeObject(99), nullptr);

    rules.clearCubeFromObjects(12);
    EXPECT_EQ(rules.findCubeObject(12), nullptr);
}

TEST_F(Queries, HasRecordObjectTakesTheLowerRowThenTheLowerColumn) {
    EXPECT_EQ(idOf(rules.hasRecordObject()), 4) << "row 0 before row 1, whatever the column";
    rules.clearCubeFromObjects(4);
    EXPECT_EQ(idOf(rules.hasRecordObject()), 5) << "same row: lower column";
    rules.clearCubeFromObjects(5);
    EXPECT_EQ(idOf(rules.hasRecordObject()), 7) << "hidden record pieces count";
    rules.clearCubeFromObjects(7);
    EXPECT_EQ(rules.hasRecordObject(), nullptr);
}

TEST_F(Queries, GetCubeFromDirectionTakesOnlyTheFourUnitDirections) {
    struct Case {
        Vec3 dir;
        int32_t from;
        int32_t expected; // -1: none
    };
    const Case cases[] = {
        {{-1, 0, 0}, 2, 1},   {{1, 0, 0}, 2, -1},                       // an empty cell
        {{0, 0, 1}, 2, -1},                                             // above the top row
        {{0, 0, -1}, 2, 6},   {{0, 0, 1}, 6, 2},    {{1, 0, 0}, 6, -1}, // a hidden piece is not active
        {{1, 0, 0}, 4, -1},                                             // beyond the last column
        {{-1, 0, 0}, 5, -1},                                            // before the first column
        {{0, 0, -1}, 10, -1},                                           // below the last row
        {{1, 0, 0}, 9, 10},   {{1, 0, 1}, 6, -1},   {{0, 0, 0}, 6, -1},
        {{0, 1, 0}, 6, -1},   {{-1, 0, 0}, 99, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(idOf(rules.getCubeFromDirection(c.dir, c.from)), c.expected)
            << "(" << c.dir.x << "," << c.dir.y << "," << c.dir.z << ") from " << c.from;
    }
}

TEST_F(Queries, GetCubeFromPositionIndexIsNoneOutsideTheGridAndForGapsWithoutALogLine) {
    EXPECT_EQ(rules.getCubeFromPositionIndex(1, 1)->cubeInfo.cubeId, 6);
    for (auto [r, c] : {std::pair{0, 2}, {-1, 0}, {0, -1}, {3, 0}, {0, 4}})
        EXPECT_EQ(rules.getCubeFromPositionIndex(r, c), nullptr) << r << "," << c;
    EXPECT_FALSE(world.engine.log().contains("IndexOutOfRange"));
}

TEST_F(Queries, GetPlayerOnCubeComparesXAndZOnly) {
    EXPECT_EQ(rules.getPLayerOnCube(*world.piece(0, 1)), rules.playerCubes[0].get());
    EXPECT_EQ(rules.getPLayerOnCube(*world.piece(1, 0)), rules.playerCubes[1].get());
    EXPECT_EQ(rules.getPLayerOnCube(*world.piece(0, 0)), nullptr);
    // Halfway through a step a character is on no piece.
    rules.playerCubes[0]->localPosition = {0.5f, 0.5f, 0};
    EXPECT_EQ(rules.getPLayerOnCube(*world.piece(0, 1)), nullptr);
    EXPECT_EQ(rules.getPLayerOnCube(*world.piece(0, 0)), nullptr);
}

TEST_F(Queries, GetNearestPlayerGivesTheFirstOfTwoEquallyNear) {
    // Zode at (1, 0.5, 0), Vessa at (0, 0.5, -1).
    EXPECT_EQ(rules.getNearestPlayer({0.5f, 0.5f, -0.5f}), rules.playerCubes[0].get());
    EXPECT_EQ(rules.getNearestPlayer({0, 0.5f, -1.2f}), rules.playerCubes[1].get());
}

TEST_F(Queries, FinishCubesAreTrimmedButTheWinTestIsExact) {
    ASSERT_EQ(rules.getFinishCubes().size(), 2u);
    world.cube(0, 0)->cubeInfo.cubeCode = " f ";
    const std::vector<CubeBase*> finishes = rules.getFinishCubes();
    ASSERT_EQ(finishes.size(), 3u);
    EXPECT_EQ(finishes[0]->cubeInfo.cubeId, 1) << "grid order";

    // Only finish pieces left, one of them written " f ": not a cleared board.
    for (int32_t id : {2, 4, 5, 7, 8, 9, 11, 12})
        rules.clearCubeFromObjects(id);
    EXPECT_FALSE(rules.checkGameFinish());
    world.cube(0, 0)->cubeInfo.cubeCode = "f";
    EXPECT_TRUE(rules.checkGameFinish());
}

TEST_F(Queries, CountersCountHiddenCharactersToo) {
    EXPECT_EQ(rules.getNumberOfFinishedPlayers(), 0);
    EXPECT_EQ(rules.getNumberOfLockedPlayers(), 0);
    rules.playerCubes[1]->setShown(false);
    world.player(1)->finished = true;
    world.player(1)->locked = true;
    world.player(0)->locked = true;
    EXPECT_EQ(rules.getNumberOfFinishedPlayers(), 1);
    EXPECT_EQ(rules.getNumberOfLockedPlayers(), 2);
}

TEST_F(Queries, ScansOverACellOutsideTheGridWriteTheirLineAndGiveUp) {
    // A cleared board keeps its level record but has no grid table: every scan meets a cell outside it.
    rules.clearPlatform();
    EXPECT_EQ(rules.findCubeObject(1), nullptr);
    EXPECT_EQ(rules.hasRecordObject(), nullptr);
    EXPECT_TRUE(world.engine.log().contains("***findCubeObject IndexOutOfRangeException***"));
    rules.openConnectedCubes({1});
    rules.removeObjectCube({1});
    int plain = 0;
    for (const std::string& line : world.engine.log().lines())
        if (line == "***IndexOutOfRangeException***") ++plain;
    EXPECT_EQ(plain, 2);
    // Nothing left is no reason to fail: no characters, no finish pieces, a passing win test.
    EXPECT_EQ(rules.findPlayer(1), nullptr);
    EXPECT_FALSE(rules.playerIntersection(1, 0, 0));
    EXPECT_EQ(rules.getNumberOfLockedPlayers(), 0);
    EXPECT_TRUE(rules.getFinishCubes().empty());
    EXPECT_TRUE(rules.checkGameFinish());
}

} // namespace
} // namespace quarro::test
