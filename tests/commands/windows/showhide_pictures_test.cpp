// show and hide with a visual effect, drawn by the drawing display: the effect plays
// over the control's rectangle only, from what the window showed to the card with the
// control changed, and the window ends on the card as it is.
#include <gtest/gtest.h>

#include <string>

#include "controls/button/button.h"
#include "core/display/globals.h"
#include "core/engine/pending.h"
#include "expressions/base/globals.h"
#include "objects/stack/globals.h"
#include "platform/raster/raster_display.h"
#include "support/picture.h"
#include "support/stack_commands.h"
#include "support/values.h"

namespace {

// A clock that moves 50 ms at every reading.
double virtual_now = 0;
double stepping_clock() { return virtual_now += 0.05; }

// The drawing display that keeps the window's picture at the first flush once the
// effect has run half its duration.
class HalfwayDisplay : public QBRasterDisplay {
 public:
  void flush() override {
    QBRasterDisplay::flush();
    if (window == nullptr || taken) return;
    if (start < 0) {
      // The effect's first picture: its clock starts at the next reading.
      start = virtual_now + 0.05;
      return;
    }
    if (virtual_now - start < half) return;
    halfway = picture_of(*this, window);
    taken = true;
  }
  QBDrawable* window = nullptr;  // borrowed from the stack
  double start = -1;
  double half = 0;
  bool taken = false;
  QBPicture halfway;
};

class ShowHideEffectTest : public ThreeCardStackFixture {
 protected:
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    ASSERT_TRUE(raster_.open());
    QBscreen = &raster_;
    QBnoui = false;
    rate_ = QBeffectrate;
    QBeffectrate = 1000;
    stack_->setRect(QBRectangle{0, 0, 100, 60});
  }
  void TearDown() override {
    QBeffectrate = rate_;
    ThreeCardStackFixture::TearDown();
  }
  QBMessageStatus run(const std::string& body) {
    script_ = "on t\n" + body + "end t\n";
    EXPECT_TRUE(stack_->setScript(script_.c_str()));
    QBdefaultstack = stack_;
    return send(*stack_->getCurrentCard(), "t");
  }

  HalfwayDisplay raster_;
  std::string script_;
  uint16_t rate_ = 0;
};

TEST_F(ShowHideEffectTest, AWipeHalfwayCoversHalfTheControlAndNothingElse) {
  ASSERT_TRUE(c1_->setColor(QB_SLOT_BACK, "230,230,200"_qb));
  auto* button = new QBButton;
  button->setName("b");
  button->setId(stack_->newObjectId());
  stack_->addControl(button);
  c1_->addControl(button);
  ASSERT_EQ(run("  set the style of button \"b\" to \"rectangle\"\n"
                "  set the showName of button \"b\" to false\n"
                "  set the backColor of button \"b\" to \"40,80,200\"\n"
                "  set the rect of button \"b\" to \"20,10,80,50\"\n"
                "  hide button \"b\"\n"),
            QBMessageStatus::kHandled)
      << text_of(QBexecerrors.getText());
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  raster_.window = stack_->getWindow();
  ASSERT_NE(raster_.window, nullptr);
  // "slowly" lasts effectRate / 2 milliseconds.
  raster_.half = 0.25;
  QBpending.setClock(stepping_clock);
  EXPECT_EQ(run("  show button \"b\" with visual effect wipe right slowly\n"), QBMessageStatus::kHandled)
      << text_of(QBexecerrors.getText());
  ASSERT_TRUE(raster_.taken);
  EXPECT_TRUE(picture_matches(raster_.halfway, "showhide_wipe_halfway"));
  // At the end the whole button shows.
  const QBPicture end = picture_of(raster_, stack_->getWindow());
  EXPECT_EQ(end.at(75, 45), end.at(25, 15));
  EXPECT_NE(end.at(75, 45), end.at(90, 55));
  EXPECT_EQ(QBeffectqueue, nullptr);
}

}  // namespace
