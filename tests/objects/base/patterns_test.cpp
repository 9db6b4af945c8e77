#include "objects/base/patterns.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/display/display.h"
#include "core/display/globals.h"
#include "objects/base/globals.h"
#include "support/recording_display.h"
#include "support/standin_services.h"
#include "support/test_object.h"

namespace {

// The elements form a ring with no null end, so the walk stops when it is back at the head. The
// early return covers an empty cache, where the loop would step on from null.
uint32_t cache_size() {
  uint32_t n = 0;
  QBPatternlist* element = QBpatterns;
  if (element == nullptr) return 0;
  do {
    ++n;
    element = qb_next(element);
  } while (element != QBpatterns);
  return n;
}

class PatternCache : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_screen_ = QBscreen;
    QBscreen = &display_;
    services_.objects = {&image_, &other_};
  }
  void TearDown() override {
    // Clearing comes before the old screen is put back, while the display that made the pixmaps is
    // still in QBscreen.
    QBPatternlist::clear();
    QBscreen = saved_screen_;
  }

  QBRecordingDisplay display_;
  QBDisplay* saved_screen_ = nullptr;
  QBStandInServices services_;
  QBTestObject card_{QB_TYPE_CARD, "card", nullptr, 2};
  QBStandInImage image_{&card_, 200};
  QBStandInImage other_{&card_, 300};
  QBTestObject button1_{QB_TYPE_BUTTON, "button", &card_, 5};
  QBTestObject button2_{QB_TYPE_BUTTON, "button", &card_, 6};
};

TEST_F(PatternCache, HoldersOfOneImageShareOnePixmap) {
  QBDrawable* first = QBPatternlist::get(200, &button1_);
  QBDrawable* second = QBPatternlist::get(200, &button2_);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(cache_size(), 1u);
  EXPECT_EQ(QBpatterns->getUsers(), 2);
  // The image was looked up and asked for its pattern once.
  EXPECT_EQ(services_.calls, (std::vector<std::string>{"findImage 200", "makePattern 200"}));
  EXPECT_EQ(display_.livePixmaps(), 1u);

  // Closing one keeps the pixmap; closing both frees it and its colours.
  QBPatternlist::release(first);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(display_.livePixmaps(), 1u);
  // Drops what was logged so far, so that the next take shows the last release alone.
  display_.take();
  QBPatternlist::release(second);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(display_.take(), "freePixmap p1\nfreeColor 0,0,0\nfreeColor 65535,65535,65535");
  EXPECT_EQ(QBpatterns, nullptr);
  // Releasing again finds the pointer cleared.
  QBPatternlist::release(second);
  EXPECT_EQ(display_.take(), "");
}

TEST_F(PatternCache, DifferentImagesHaveTheirOwnElements) {
  QBDrawable* a = QBPatternlist::get(200, &button1_);
  QBDrawable* b = QBPatternlist::get(300, &button1_);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(cache_size(), 2u);
  // The element of image 300 goes with its single user, which leaves the one of image 200 as the
  // head.
  QBPatternlist::release(b);
  EXPECT_EQ(cache_size(), 1u);
  EXPECT_EQ(QBpatterns->getImage(), &image_);
  QBPatternlist::release(a);
}

TEST_F(PatternCache, MissingImagesAndFailedPatternsGiveNoPixmap) {
  EXPECT_EQ(QBPatternlist::get(999, &button1_), nullptr);
  services_.fail_patterns = true;
  EXPECT_EQ(QBPatternlist::get(200, &button1_), nullptr);
  EXPECT_EQ(QBpatterns, nullptr);
  // A pixmap that no element holds stays with its caller.
  QBDrawable stranger(QB_DRAWABLE_PIXMAP, 77);
  QBDrawable* held = &stranger;
  // A pointer is cleared when its pixmap is found in the cache; this one is not found, so it keeps
  // its value.
  QBPatternlist::release(held);
  EXPECT_EQ(held, &stranger);
  // Without the stack layer nothing is found.
  QBObjectServices* saved = QBobjectservices;
  QBobjectservices = nullptr;
  EXPECT_EQ(QBPatternlist::get(200, &button1_), nullptr);
  QBobjectservices = saved;
}

TEST_F(PatternCache, ADeletedImageLeavesNoElementPointingAtIt) {
  auto doomed = std::make_unique<QBStandInImage>(&card_, 400);
  services_.objects.push_back(doomed.get());
  QBDrawable* held = QBPatternlist::get(400, &button1_);
  ASSERT_NE(held, nullptr);
  // The list holds bare pointers, so the image has to leave it before it is destroyed.
  services_.objects.pop_back();
  doomed.reset();
  ASSERT_NE(QBpatterns, nullptr);
  EXPECT_EQ(QBpatterns->getImage(), nullptr);
  // The holder's pixmap stays valid until it gives it back; a new image of that id
  // gets an element of its own.
  QBStandInImage replacement(&card_, 400);
  services_.objects.push_back(&replacement);
  QBDrawable* fresh = QBPatternlist::get(400, &button2_);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, held);
  EXPECT_EQ(cache_size(), 2u);
  QBPatternlist::release(held);
  EXPECT_EQ(cache_size(), 1u);
  EXPECT_EQ(QBpatterns->getImage(), &replacement);
  QBPatternlist::release(fresh);
  EXPECT_EQ(QBpatterns, nullptr);
  services_.objects.pop_back();
}

TEST_F(PatternCache, ClearFreesEveryElement) {
  QBPatternlist::get(200, &button1_);
  QBPatternlist::get(300, &button1_);
  // Both elements still have a user here: clear frees them whatever their counts are.
  QBPatternlist::clear();
  EXPECT_EQ(QBpatterns, nullptr);
  EXPECT_EQ(display_.livePixmaps(), 0u);
}

}  // namespace
