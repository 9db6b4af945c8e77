#include "objects/base/moves.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/graphics/geometry.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "support/object_tree.h"
#include "support/test_object.h"

namespace {

double virtual_now = 0;
double virtual_clock() { return virtual_now; }

// An engine array of points, as the move command hands them over.
QBPoint* points(std::initializer_list<QBPoint> list) {
  QBPoint* path = engine_alloc_array<QBPoint>(list.size());
  size_t i = 0;
  for (const QBPoint& p : list) path[i++] = p;
  return path;
}

class MovesTest : public ObjectTreeFixture {
 protected:
  void SetUp() override {
    ObjectTreeFixture::SetUp();
    virtual_now = 500;
    QBpending.setClock(virtual_clock);
    QBRectangle rect;
    util_set_rect(rect, 0, 0, 20, 10);
    tree_.button.setRect(rect);
    tree_.inner.setRect(rect);
  }
  // Serves the queue (which steps the moves) at start + seconds.
  void at(double seconds) {
    virtual_now = 500 + seconds;
    double now = virtual_now;
    double next = now + 60;
    QBpending.dispatchPending(now, next, true);
  }
  static int16_t left(const QBObject& o) { return o.getRect().x; }
  static int16_t top(const QBObject& o) { return o.getRect().y; }
  static int stopped(const QBTestObject& o) {
    int n = 0;
    for (const QBTestObject::Call& call : o.calls) n += call.name == "moveStopped";
    return n;
  }
  bool move(QBObject& o, QBPoint* path, uint16_t count, double duration = 0, bool quiet = false) {
    last_duration_ = duration;
    return QBmoves.addMove(&o, path, count, last_duration_, quiet);
  }
  double last_duration_ = 0;
};

TEST_F(MovesTest, MoveAtMoveSpeedRunsToTheEndAndSaysSo) {
  ASSERT_TRUE(move(tree_.button, points({{100, 100}, {200, 100}}), 2));
  // Centred on the first point; the duration comes back from moveSpeed (200).
  EXPECT_EQ(left(tree_.button), 90);
  EXPECT_EQ(top(tree_.button), 95);
  EXPECT_DOUBLE_EQ(last_duration_, 0.5);
  at(0.25);
  EXPECT_EQ(left(tree_.button), 140);
  EXPECT_EQ(stopped(tree_.button), 0);
  at(0.5);
  EXPECT_EQ(left(tree_.button), 190);
  EXPECT_EQ(top(tree_.button), 95);
  EXPECT_EQ(stopped(tree_.button), 1);
  EXPECT_TRUE(QBmoves.empty());
  at(1);
  EXPECT_EQ(stopped(tree_.button), 1);
}

TEST_F(MovesTest, StepsAskForTheNextPassAfterSyncRate) {
  move(tree_.button, points({{0, 0}, {100, 0}}), 2);
  double now = virtual_now;
  double next = now + 60;
  QBmoves.stepMoves(now, next);
  EXPECT_DOUBLE_EQ(next, now + 0.009);
}

TEST_F(MovesTest, GivenDurationSetsTheSpeedAndALateStepLandsInTheRightSegment) {
  // 100 pixels in 10 seconds: 10 pixels a second; three short segments, then a long one.
  ASSERT_TRUE(move(tree_.button, points({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {100, 0}}), 5, 10));
  EXPECT_DOUBLE_EQ(last_duration_, 10);
  at(2.5);
  // Two segments passed at once: the third begins at its start point with the half
  // second that is left of it.
  EXPECT_EQ(left(tree_.button), 20 - 10);
  at(3);
  EXPECT_EQ(left(tree_.button), 30 - 10);
  at(3.5);
  EXPECT_EQ(left(tree_.button), 35 - 10);
  at(10);
  EXPECT_EQ(left(tree_.button), 100 - 10);
  EXPECT_EQ(stopped(tree_.button), 1);
}

TEST_F(MovesTest, LockMovesHoldsThemAndTheirClocks) {
  move(tree_.button, points({{100, 100}, {200, 100}}), 2);
  at(0.125);
  EXPECT_EQ(left(tree_.button), 115);
  QBlockmoves = true;
  at(0.25);
  at(1.25);
  at(2.25);
  EXPECT_EQ(left(tree_.button), 115);
  EXPECT_EQ(stopped(tree_.button), 0);
  QBlockmoves = false;
  // The two seconds between the locked steps were held back: at 2.375 the move has
  // run for 0.375 seconds.
  at(2.375);
  EXPECT_EQ(left(tree_.button), 165);
  EXPECT_DOUBLE_EQ(QBmovelocktime, 0);
  at(2.5);
  EXPECT_EQ(stopped(tree_.button), 1);
}

TEST_F(MovesTest, ReplacingAndStoppingSendNothing) {
  move(tree_.button, points({{0, 0}, {100, 0}}), 2);
  move(tree_.button, points({{0, 50}, {0, 150}}), 2);
  at(0.25);
  EXPECT_EQ(left(tree_.button), -10);
  EXPECT_EQ(top(tree_.button), 100 - 5);
  // Jumping puts the centre on the last point.
  QBmoves.stopMove(&tree_.button, true);
  EXPECT_EQ(left(tree_.button), -10);
  EXPECT_EQ(top(tree_.button), 145);
  move(tree_.button, points({{0, 0}, {100, 0}}), 2);
  at(0.3);
  const int16_t where = left(tree_.button);
  QBmoves.stopMove(&tree_.button, false);
  EXPECT_EQ(left(tree_.button), where);
  at(5);
  EXPECT_EQ(stopped(tree_.button), 0);
  EXPECT_TRUE(QBmoves.empty());

  // A quiet move ends without a word; a path of one point starts nothing.
  move(tree_.button, points({{0, 0}, {10, 0}}), 2, 0, true);
  at(6);
  EXPECT_EQ(stopped(tree_.button), 0);
  EXPECT_FALSE(move(tree_.button, points({{0, 0}}), 1));
}

TEST_F(MovesTest, ListingAndDestroyedObjects) {
  move(tree_.button, points({{0, 0}, {100, 0}}), 2);
  move(tree_.inner, points({{0, 0}, {100, 0}}), 2);
  QBExecPoint ep;
  ASSERT_TRUE(QBmoves.listMoves(ep));
  EXPECT_EQ(text_of(ep.getString()),
            "button id 5 of card id 3 of stack id 2\n"
            "button id 6 of group id 4 of card id 3 of stack id 2");
  {
    QBTestObject gone(QB_TYPE_BUTTON, "button", &tree_.card, 9, "gone");
    move(gone, points({{0, 0}, {100, 0}}), 2);
  }
  at(1);
  EXPECT_EQ(stopped(tree_.button), 1);
  EXPECT_EQ(stopped(tree_.inner), 1);
  EXPECT_TRUE(QBmoves.empty());
}

TEST_F(MovesTest, MovesEndingInOneStepEachHearOfIt) {
  move(tree_.button, points({{0, 0}, {10, 0}}), 2);
  move(tree_.inner, points({{0, 0}, {10, 0}}), 2);
  at(1);
  // Both moves ended in the same step and both heard of it.
  EXPECT_EQ(stopped(tree_.button), 1);
  EXPECT_EQ(stopped(tree_.inner), 1);
}

}  // namespace
