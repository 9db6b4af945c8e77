// The visual effects a card change plays, on a clock the test moves: each request
// lasts its duration, and a click ends them all at once with the new card shown.
#include <gtest/gtest.h>

#include <string>

#include "core/display/globals.h"
#include "core/engine/pending.h"
#include "expressions/base/globals.h"
#include "objects/stack/globals.h"
#include "platform/raster/raster_display.h"
#include "support/picture.h"
#include "support/stack_commands.h"
#include "support/values.h"

namespace {

// A clock that moves 5 ms at every reading.
double virtual_now = 0;
double stepping_clock() { return virtual_now += 0.005; }

// The drawing display with a mouse that clicks once the clock has passed `click_at`.
class ClickingDisplay : public QBRasterDisplay {
 public:
  bool getMouseClick(uint16_t) override {
    if (virtual_now < click_at || clicked) return false;
    clicked = true;
    return true;
  }
  double click_at = 1e9;
  bool clicked = false;
};

constexpr uint32_t kOld = 0xE6E6C8;  // card 1
constexpr uint32_t kNew = 0x2850C8;  // card 2

class EffectsPlayTest : public ThreeCardStackFixture {
 protected:
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    ASSERT_TRUE(raster_.open());
    QBscreen = &raster_;
    QBnoui = false;
    rate_ = QBeffectrate;
    QBeffectrate = 2000;
    stack_->setRect(QBRectangle{0, 0, 64, 40});
    ASSERT_TRUE(c1_->setColor(QB_SLOT_BACK, "230,230,200"_qb));
    ASSERT_TRUE(c2_->setColor(QB_SLOT_BACK, "40,80,200"_qb));
    ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
    QBpending.setClock(stepping_clock);
  }
  void TearDown() override {
    QBeffectrate = rate_;
    ThreeCardStackFixture::TearDown();
  }
  // Runs the body from card 1: the seconds it took on the clock.
  double run(const std::string& body) {
    script_ = "on t\n" + body + "end t\n";
    EXPECT_TRUE(stack_->setScript(script_.c_str()));
    QBdefaultstack = stack_;
    stack_->goCard(c1_, false, false);
    EXPECT_EQ(picture_of(raster_, stack_->getWindow()).at(10, 10), kOld);
    const double start = virtual_now;
    EXPECT_EQ(send(*c1_, "t"), QBMessageStatus::kHandled) << text_of(QBexecerrors.getText());
    return virtual_now - start;
  }
  // Every pixel of the window shows card 2.
  bool showsTheNewCard() {
    const QBPicture seen = picture_of(raster_, stack_->getWindow());
    for (uint32_t y = 0; y < seen.height; ++y) {
      for (uint32_t x = 0; x < seen.width; ++x) {
        if (seen.at(x, y) != kNew) return false;
      }
    }
    return true;
  }

  ClickingDisplay raster_;
  std::string script_;
  uint16_t rate_ = 0;
};

TEST_F(EffectsPlayTest, EachEffectLastsItsDuration) {
  struct Case {
    const char* effect;
    double seconds;
  };
  for (const Case& c : {Case{"wipe right very fast", 0.4}, Case{"barn door open slowly", 1.0},
                        Case{"dissolve", 1.332}}) {
    const double took = run("  visual effect " + std::string(c.effect) + "\n  go card 2\n");
    EXPECT_GE(took, c.seconds) << c.effect;
    EXPECT_LT(took, c.seconds + 0.1) << c.effect;
    EXPECT_TRUE(showsTheNewCard()) << c.effect;
  }
}

TEST_F(EffectsPlayTest, AClickEndsTheEffectsAtOnceWithTheNewCardShown) {
  // Three seconds of effects; the click comes 100 ms into the first.
  raster_.click_at = virtual_now + 0.1;
  const double took = run("  visual effect wipe right slowly\n  visual effect dissolve slowly\n  go card 2\n");
  EXPECT_TRUE(raster_.clicked);
  EXPECT_LT(took, 0.2);
  EXPECT_TRUE(showsTheNewCard());
  EXPECT_EQ(QBeffectqueue, nullptr);
}

}  // namespace
