// The group record: nested groups written and read back byte for byte, the children
// stored unscrolled, every cut refused, a child of a class not built yet refused with
// a result text, and the reader under every allocation failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/stackfile/iohelpers.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/base/object_properties.h"
#include "objects/control/globals.h"
#include "objects/control/group.h"
#include "platform/os.h"
#include "platform/stream.h"
#include "support/allocation_sweep.h"
#include "support/control_doubles.h"
#include "support/values.h"

namespace fs = std::filesystem;

namespace {

// Makes a group inside the parent, which owns it from then on; the returned pointer is for filling
// it further. The name may be null for a group without one.
QBGroup* add_group(QBGroup& parent, uint32_t id, const char* name, const char* rect) {
  QBGroup* group = new QBGroup;
  group->setId(id);
  group->setName(name);
  group->setFlag(true, QB_FLAG_LOCK_LOC);  // keeps the rectangle the test gives
  group->setPropertyText(QB_P_RECT, QBString::fromCString(rect));
  parent.addControl(group);
  return group;
}

class GroupRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep tests that run at the same time out of each other's
    // files.
    dir_ = fs::temp_directory_path() / (std::string("qb_grouprec_") + std::to_string(os_process_id()) + "_" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The reader leaves the reason for a refusal in the variable QBresult points to, so the tests
    // can compare its text.
    QBresult = &result_;
  }
  void TearDown() override {
    std::error_code ignored;
    // The form with an error code doesn't throw, so a directory that can't be removed doesn't fail
    // the test.
    fs::remove_all(dir_, ignored);
    QBresult = nullptr;
    QBexecerrors.clear();
  }

  // Saves the control to a file and returns the file's bytes. The file is closed before it is read
  // back, so that everything written has reached it. Callers that want the result of save pass a
  // status.
  std::string written(QBControl& control, QBIOStatus* status = nullptr) {
    const std::string p = (dir_ / "out").string();
    QBStream* s = os_open_file(p.c_str(), "wb", false, false, 0);
    EXPECT_NE(s, nullptr);
    const QBIOStatus result = control.save(s);
    if (status != nullptr) *status = result;
    EXPECT_EQ(os_close_file(s), QBIOStatus::kNormal);
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Reads the tag and the record; `rest` gets the bytes left in the stream.
  static QBIOStatus read(const std::string& data, std::unique_ptr<QBControl>& out, const char* version = "2.4",
                         uint64_t* rest = nullptr) {
    // The stream reads from the string's own memory, so it is closed before this function returns.
    QBStream* s = os_open_memory_stream(data.data(), static_cast<uint32_t>(data.size()));
    uint8_t tag = 0;
    QBIOStatus status = io_read_u8(tag, s);
    QBControl* control = nullptr;
    // The tag picks the reader for the class and is not part of what that reader reads, so it has
    // to be taken from the stream first.
    if (status == QBIOStatus::kNormal) status = QBControl::readByTag(tag, s, version, nullptr, control);
    // The caller owns the control from here on. A failed read leaves the pointer null, and
    // whatever the caller held before is deleted.
    out.reset(control);
    // Size minus position, asked for while the stream is still open. It shows whether a reader
    // stopped where its record ends.
    if (rest != nullptr) *rest = os_file_size(s) - os_tell(s);
    os_close_file(s);
    return status;
  }

  // A background with a label, margins of its own, a custom property set and two
  // nested levels of groups.
  static std::unique_ptr<QBGroup> sample() {
    std::unique_ptr<QBGroup> top(new QBGroup);
    top->setId(1003);
    top->setName("Navigation");
    // Set before the rectangle and the children, so that the group keeps 0,0,300,200 instead of
    // fitting itself to what is added.
    top->setFlag(true, QB_FLAG_LOCK_LOC);
    top->setPropertyText(QB_P_RECT, QBString::fromCString("0,0,300,200"));
    top->setPropertyText(QB_P_LABEL, QBString::fromCString("Go"));
    top->setPropertyText(QB_P_MARGINS, QBString::fromCString("1,2,3,4"));
    top->setPropertyText(QB_P_CUSTOM_PROPERTY_SETS, QBString::fromCString("extra"));
    top->setPropertyText(QB_P_TOOL_TIP, QBString::fromCString("where to"));
    QBGroup* inner = add_group(*top, 1004, "inner", "10,10,200,150");
    add_group(*inner, 1005, "innermost", "20,20,100,100");
    add_group(*top, 1006, nullptr, "210,10,290,190");
    return top;
  }

  fs::path dir_;
  QBVariable result_{QBString::fromCString("result")};
};

TEST_F(GroupRecord, NestedGroupsReadBackAndWriteTheSameBytes) {
  std::unique_ptr<QBGroup> group = sample();
  const std::string first = written(*group);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front(), QB_TAG_GROUP);
  EXPECT_EQ(first.back(), QB_TAG_GROUP_END);

  std::unique_ptr<QBControl> copy;
  // Any value but 0, so that the check below proves it was filled in.
  uint64_t rest = 99;
  ASSERT_EQ(read(first, copy, "2.4", &rest), QBIOStatus::kNormal);
  EXPECT_EQ(rest, 0u);
  // Checked before the cast, which would be wrong for another class.
  ASSERT_EQ(copy->getType(), QB_TYPE_GROUP);
  QBGroup& read_back = static_cast<QBGroup&>(*copy);
  EXPECT_STREQ(read_back.getLabel(), "Go");
  EXPECT_EQ(read_back.getLeftMargin(), 1);
  EXPECT_EQ(read_back.getTopMargin(), 2);
  EXPECT_EQ(read_back.getRightMargin(), 3);
  EXPECT_EQ(read_back.getBottomMargin(), 4);
  ASSERT_NE(read_back.getChildren(), nullptr);
  QBControl* inner = read_back.getChildren();
  EXPECT_EQ(inner->getId(), 1004u);
  EXPECT_EQ(inner->getOwner(), &read_back);
  ASSERT_EQ(inner->getType(), QB_TYPE_GROUP);
  QBControl* innermost = static_cast<QBGroup*>(inner)->getChildren();
  ASSERT_NE(innermost, nullptr);
  EXPECT_EQ(innermost->getId(), 1005u);
  EXPECT_EQ(innermost->getOwner(), inner);
  EXPECT_EQ(qb_next(inner)->getId(), 1006u);
  // The children form a ring: from 1004 to 1006 and back to 1004.
  EXPECT_EQ(qb_next(qb_next(inner)), inner);

  // Comparing the bytes also covers what isn't looked at above, such as the tool tip and the
  // custom property set.
  EXPECT_EQ(written(*copy), first);
}

TEST_F(GroupRecord, DefaultMarginsAndNoLabelStoreNothingExtra) {
  QBGroup group;
  group.setId(1001);
  group.setFlag(true, QB_FLAG_LOCK_LOC);
  const std::string plain = written(group);
  // 4 is the default, so setting it by hand must write the same record as never setting it. With 5
  // the record grows by four margins of two bytes each.
  group.setPropertyText(QB_P_MARGINS, QBString::fromCString("4"));
  EXPECT_EQ(written(group), plain);
  group.setPropertyText(QB_P_MARGINS, QBString::fromCString("5"));
  EXPECT_EQ(written(group).size(), plain.size() + 8);
}

TEST_F(GroupRecord, StoredMarginsAllOfTheDefaultClearTheFlag) {
  QBGroup group;
  group.setId(1001);
  group.setPropertyText(QB_P_MARGINS, QBString::fromCString("5"));
  std::string data = written(group);
  // The margins are the last eight bytes before the end tag: make them 4 again.
  for (size_t i = data.size() - 9; i < data.size() - 1; i += 2) {
    data[i] = 0;
    data[i + 1] = 4;
  }
  std::unique_ptr<QBControl> copy;
  ASSERT_EQ(read(data, copy), QBIOStatus::kNormal);
  // The record still says that it has margins of its own, but the reader drops the flag when all
  // four turn out to be the default.
  EXPECT_EQ(copy->getFlags() & QB_GROUP_MARGINS, 0u);
  EXPECT_TRUE(copy->hasDefaultMargins());
}

TEST_F(GroupRecord, EveryCutRecordIsRefusedWithoutLeaks) {
  const std::string data = written(*sample());
  // Starts at 1 so that the tag is there and a control's reader is reached, and stops one byte
  // short of the whole record, where just the end tag is missing.
  for (size_t length = 1; length < data.size(); ++length) {
    std::unique_ptr<QBControl> copy;
    EXPECT_EQ(read(data.substr(0, length), copy), QBIOStatus::kError) << "cut at " << length;
    EXPECT_EQ(copy, nullptr);
  }
}

TEST_F(GroupRecord, AChildOfAClassNotBuiltYetIsRefusedWithAReason) {
  // Every class reads its records by now: one whose reader is taken away stands in.
  const QBControlReader reader = QBcontrolreaders[QB_TAG_MAGNIFIER];
  QBControl::setReader(QB_TAG_MAGNIFIER, nullptr);
  std::unique_ptr<QBGroup> group = sample();
  QBGroup* inner = static_cast<QBGroup*>(group->getChildren());
  QBTestControl* child = new QBTestControl(QB_TYPE_MAGNIFIER, "magnifier", QB_TAG_MAGNIFIER);
  child->setId(1010);
  inner->addControl(child);
  std::unique_ptr<QBControl> copy;
  // Emptied first, so that the text compared below comes from this read.
  result_.clear(false);
  EXPECT_EQ(read(written(*group), copy), QBIOStatus::kError);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(value_of(&result_), "can't read magnifier records yet");
  // The table of readers is global: without this, later tests in the same process could not read
  // magnifiers.
  QBControl::setReader(QB_TAG_MAGNIFIER, reader);
}

TEST_F(GroupRecord, ATagThatStartsNoControlEndsTheGroupThere) {
  QBGroup group;
  group.setId(1001);
  std::string data = written(group);
  data.back() = 4;  // a card record follows instead of the end tag
  data.push_back('x');
  std::unique_ptr<QBControl> copy;
  uint64_t rest = 0;
  // The group ends without its end tag. The foreign tag is left in the stream for the caller, so
  // two bytes remain: the 4 and the x.
  ASSERT_EQ(read(data, copy, "2.4", &rest), QBIOStatus::kNormal);
  EXPECT_EQ(rest, 2u);
}

TEST_F(GroupRecord, GroupsNestedTooDeeplyAreRefused) {
  std::unique_ptr<QBGroup> top(new QBGroup);
  QBGroup* at = top.get();
  // Counting from 1 includes the top group, so the loop ends with exactly QB_MAX_GROUP_DEPTH
  // groups inside each other and the pointer at the innermost. One more below goes over the limit.
  for (uint16_t depth = 1; depth < QB_MAX_GROUP_DEPTH; ++depth) {
    QBGroup* inner = new QBGroup;
    at->addControl(inner);
    at = inner;
  }
  const std::string deepest_allowed = written(*top);
  std::unique_ptr<QBControl> copy;
  EXPECT_EQ(read(deepest_allowed, copy), QBIOStatus::kNormal);
  at->addControl(new QBGroup);
  result_.clear(false);
  EXPECT_EQ(read(written(*top), copy), QBIOStatus::kError);
  EXPECT_EQ(value_of(&result_), "groups nested too deeply");
}

TEST_F(GroupRecord, AScrolledGroupIsStoredUnscrolled) {
  std::unique_ptr<QBGroup> group = sample();
  const std::string unscrolled = written(*group);
  // Dragging the top-left corner out keeps the right and bottom edges: the contents
  // scroll by the distance instead of moving.
  group->setPropertyText(QB_P_RECT, QBString::fromCString("-10,-20,300,200"));
  // The left edge went from 0 to -10 and the top from 0 to -20 while the children stayed in place,
  // so the scroll is 10 and 20.
  ASSERT_EQ(group->getHScroll(), 10);
  ASSERT_EQ(group->getVScroll(), 20);
  // Dragging the corner back takes the scroll to 0 again, and the record must match the first one
  // byte for byte, children included.
  group->setPropertyText(QB_P_RECT, QBString::fromCString("0,0,300,200"));
  ASSERT_EQ(group->getHScroll(), 0);
  EXPECT_EQ(written(*group), unscrolled);
}

TEST_F(GroupRecord, FirstVersionGroupsThatFitTheirContentsLoseTheirFrame) {
  std::unique_ptr<QBGroup> group(new QBGroup);
  group->setId(1001);
  QBGroup* child = add_group(*group, 1002, "c", "10,10,50,50");
  (void)child;
  group->setFlag(true, QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE);
  // add_group locks only the child. The group itself must be unlocked so that computeMinRect can
  // fit it to its contents.
  group->setFlag(false, QB_FLAG_LOCK_LOC);
  group->computeMinRect(false);
  const std::string fits = written(*group);
  std::unique_ptr<QBControl> copy;
  // The same bytes are read under two versions, so the version alone decides whether the border
  // and the opaque flag are dropped.
  ASSERT_EQ(read(fits, copy, "1.0"), QBIOStatus::kNormal);
  EXPECT_EQ(copy->getFlags() & (QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE), 0u);
  ASSERT_EQ(read(fits, copy, "2.4"), QBIOStatus::kNormal);
  EXPECT_EQ(copy->getFlags() & (QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE), uint32_t{QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE});
}

TEST_F(GroupRecord, ReadsUnderEveryAllocationFailure) {
  const std::string data = written(*sample());
  std::unique_ptr<QBControl> copy;
  QBSweepSteps steps;
  steps.work = [&] { return read(data, copy) == QBIOStatus::kNormal; };
  steps.checkSuccess = [&](const QBSweepRun& run) {
    ASSERT_NE(copy, nullptr) << "failing from allocation " << run.failFrom;
    EXPECT_EQ(written(*copy), data) << "failing from allocation " << run.failFrom;
  };
  // A run that failed part way may have left a control or a reason text; both go before the next
  // one.
  steps.undo = [&] {
    copy.reset();
    result_.clear(true);
  };
  EXPECT_GT(qb_allocation_sweep("reading a group record", steps), 1u);
}

}  // namespace
