// Chunk expressions under the out-of-memory sweep: a script that reads and counts
// chunks of every text kind is compiled and run with each allocation failing in turn.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "core/values/variable.h"
#include "objects/base/object.h"
#include "support/allocation_sweep.h"
#include "support/test_object.h"
#include "support/values.h"

namespace {

const char kScript[] =
    "function f t\n"
    "  get char 2 of word 2 of line 1 of t & item -1 of line 2 of t\n"
    "  get it & the number of words of line 3 of t & token 2 of line 3 of t\n"
    "  repeat with i = 1 to the number of lines of t\n"
    "    get it & \",\" & the last char of line i of t\n"
    "  end repeat\n"
    "  return it\n"
    "end f\n"
    "on trial\n"
    "  return f(\"one two\" & return & \"a,b,c\" & return & quote & \"x y\" & quote && \"z\")\n"
    "end trial\n";

const char kExpected[] = "wc2z,o,c,z";

class ChunkMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { QBresult = &result_; }
  void TearDown() override { QBresult = nullptr; }

  // The script on a button of a card, so that it compiles; true when "trial" ran.
  bool runScript() {
    card_.reset(new QBTestObject(QB_TYPE_CARD, "card", nullptr, 1, "cd"));
    if (card_ == nullptr) return false;
    button_.reset(new QBTestObject(QB_TYPE_BUTTON, "button", card_.get(), 2, "btn", kScript));
    if (button_ == nullptr) return false;
    return button_->handleMessage(QB_HANDLER_MESSAGE, QBString::fromCString("trial"), nullptr, true,
                                  button_->visitsBackgrounds()) == QB_MESSAGE_HANDLED;
  }

  void undo() {
    button_.reset();
    card_.reset();
    result_.clear(true);
    while (QBglobals != nullptr) {
      QBVariable* next = QBglobals->getNext();
      delete QBglobals;
      QBglobals = next;
    }
    QBparseerrors.clear();
    QBexecerrors.clear();
    QBabortall = false;
  }

  QBVariable result_{QBString::fromCString("result")};
  std::unique_ptr<QBTestObject> card_;
  std::unique_ptr<QBTestObject> button_;
};

TEST_F(ChunkMemoryTest, ScriptRunsWholeWithoutFailures) {
  ASSERT_TRUE(runScript()) << text_of(QBexecerrors.getText()) << text_of(QBparseerrors.getText());
  EXPECT_EQ(value_of(&result_), kExpected);
  undo();
}

TEST_F(ChunkMemoryTest, EveryAllocationFailingInTurn) {
  QBSweepSteps steps;
  steps.work = [this] { return runScript(); };
  steps.checkSuccess = [this](const QBSweepRun& run) {
    EXPECT_EQ(value_of(&result_), kExpected) << "failing from allocation " << run.failFrom;
  };
  steps.undo = [this] { undo(); };
  const uint64_t runs = qb_allocation_sweep("compiling and running the script", steps);
  // The script allocates: the sweep has failed something.
  EXPECT_GT(runs, 1u);
}

}  // namespace
