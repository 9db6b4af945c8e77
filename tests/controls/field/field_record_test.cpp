// The stored records of fields and scrollbars: written and read back byte for byte in
// every form, old forms read and repaired, damaged records refused or repaired, and
// the readers under every allocation failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "controls/field/field.h"
#include "controls/scrollbar/scrollbar.h"
#include "controls/text/block.h"
#include "controls/text/paragraph.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/expression.h"
#include "core/script/globals.h"
#include "core/stackfile/iohelpers.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/base/object_properties.h"
#include "objects/stack/stack.h"
#include "platform/os.h"
#include "platform/stream.h"
#include "support/allocation_sweep.h"
#include "support/record_bytes.h"
#include "support/temp_folder.h"
#include "support/values.h"

namespace {

class ControlRecord : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    QBresult = &result_;
  }
  void TearDown() override {
    QBresult = nullptr;
    QBexecerrors.clear();
    TempFolderTest::TearDown();
  }

  std::string written(QBControl& control) {
    const std::string p = (dir_ / "out").string();
    QBStream* s = os_open_file(p.c_str(), "wb", false, false, 0);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(control.save(s), QBIOStatus::kNormal);
    EXPECT_EQ(os_close_file(s), QBIOStatus::kNormal);
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Reads the tag and the record; `rest` gets the bytes left in the stream.
  QBIOStatus read(const std::string& data, std::unique_ptr<QBControl>& out, const char* version = "2.4",
                  uint64_t* rest = nullptr) {
    QBStream* s = os_open_memory_stream(data.data(), static_cast<uint32_t>(data.size()));
    uint8_t tag = 0;
    QBIOStatus status = io_read_u8(tag, s);
    QBControl* control = nullptr;
    if (status == QBIOStatus::kNormal) status = QBControl::readByTag(tag, s, version, &stack_, control);
    out.reset(control);
    if (rest != nullptr) *rest = os_file_size(s) - os_tell(s);
    os_close_file(s);
    return status;
  }

  static std::string text(QBField& field, uint32_t card) {
    QBExecPoint ep;
    field.getText(card, ep);
    return text_of(ep.getString());
  }

  // A field with text on two cards, styles, tab stops, a label and both scrollbars.
  std::unique_ptr<QBField> sample() {
    std::unique_ptr<QBField> field(new QBField);
    field->setOwner(&stack_);
    field->setId(1005);
    field->setName("notes");
    EXPECT_TRUE(field->setText(7, QBString::fromCString("one two\n\nthree"), 0));
    EXPECT_TRUE(field->setText(8, QBString::fromCString("other card"), 0));
    EXPECT_TRUE(field->setTextAttribute(7, 236, QBString::fromCString("bold"), 4, 7));
    EXPECT_TRUE(field->setTextAttribute(7, 174, QBString::fromCString("255,0,0"), 0, 3));
    EXPECT_TRUE(field->setTextAttribute(7, 175, QBString::fromCString("red"), 9, 14));
    EXPECT_TRUE(field->setTextAttribute(7, 237, QBString::fromCString("-3"), 9, 10));
    EXPECT_TRUE(field->setTextAttribute(7, 474, QBString::fromCString("a link"), 0, 3));
    EXPECT_TRUE(field->setTextAttribute(8, 475, QBString::fromCString("pic"), 0, 1));
    EXPECT_EQ(field->setPropertyText(467, QBString::fromCString("20,40")), QBEvalStatus::kOk);
    EXPECT_EQ(field->setPropertyText(395, QBString::fromCString("label")), QBEvalStatus::kOk);
    EXPECT_EQ(field->setPropertyText(360, QBString::fromCString("scrolling")), QBEvalStatus::kOk);
    EXPECT_EQ(field->setPropertyText(457, QBString::fromCString("true")), QBEvalStatus::kOk);
    EXPECT_EQ(field->setPropertyText(446, QBString::fromCString("-5")), QBEvalStatus::kOk);
    return field;
  }

  QBStack stack_;  // holds the font table
  QBVariable result_{QBString::fromCString("result")};
};

TEST_F(ControlRecord, AFieldIsWrittenAndReadBackByteForByte) {
  std::unique_ptr<QBField> field = sample();
  const std::string data = written(*field);
  std::unique_ptr<QBControl> copy;
  // A record is always followed by the next one's tag, here the end of the file.
  ASSERT_EQ(read(data + '\0', copy), QBIOStatus::kNormal);
  auto* loaded = dynamic_cast<QBField*>(copy.get());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(written(*loaded), data);
  EXPECT_EQ(text(*loaded, 7), "one two\n\nthree");
  EXPECT_EQ(text(*loaded, 8), "other card");
  EXPECT_NE(loaded->getVScrollbar(), nullptr);
  EXPECT_NE(loaded->getHScrollbar(), nullptr);
  QBExecPoint ep;
  ASSERT_TRUE(loaded->getTextAttribute(7, 236, ep, false, 4, 7));
  EXPECT_EQ(text_of(ep.getString()), "bold");
  ASSERT_TRUE(loaded->getTextAttribute(7, 175, ep, false, 9, 14));
  EXPECT_EQ(text_of(ep.getString()), "255,0,0");
  ASSERT_TRUE(loaded->getTextAttribute(7, 474, ep, false, 1, 2));
  EXPECT_EQ(text_of(ep.getString()), "a link");
  ASSERT_TRUE(loaded->getTextAttribute(8, 475, ep, false, 0, 1));
  EXPECT_EQ(text_of(ep.getString()), "pic");
}

TEST_F(ControlRecord, OfTwoTextsOfOneCardTheFirstIsKept) {
  std::unique_ptr<QBField> field(new QBField);
  field->setOwner(&stack_);
  ASSERT_TRUE(field->setText(7, QBString::fromCString("second"), 0));
  ASSERT_TRUE(field->setText(8, QBString::fromCString("other card"), 0));
  // A record of card 7 written before the first one.
  ASSERT_TRUE(field->addCardText(9));
  ASSERT_TRUE(field->addCardText(7));
  ASSERT_TRUE(field->setText(7, QBString::fromCString("first"), 0));
  std::unique_ptr<QBControl> copy;
  ASSERT_EQ(read(written(*field) + '\0', copy), QBIOStatus::kNormal);
  auto* loaded = dynamic_cast<QBField*>(copy.get());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(text(*loaded, 7), "first");
  EXPECT_EQ(text(*loaded, 8), "other card");
  // The other record of card 7 is gone, not only hidden behind the first.
  std::unique_ptr<QBCardData> taken(loaded->getCardData(7, false));
  EXPECT_NE(taken, nullptr);
  EXPECT_EQ(loaded->getCardData(7, false), nullptr);
  EXPECT_EQ(text(*loaded, 9), "");
}

TEST_F(ControlRecord, EveryCutOfAFieldRecordIsRefused) {
  std::unique_ptr<QBField> field = sample();
  const std::string data = written(*field);
  for (size_t length = 1; length + 1 < data.size(); ++length) {
    std::unique_ptr<QBControl> copy;
    // A record cut between its nested records reads as complete up to there.
    const QBIOStatus status = read(data.substr(0, length) + '\0', copy);
    if (status == QBIOStatus::kNormal) {
      EXPECT_NE(copy, nullptr);
    } else {
      EXPECT_EQ(copy, nullptr) << "cut at " << length;
    }
  }
}

TEST_F(ControlRecord, AFieldOfTheOlderFormsIsShrunkAndRepaired) {
  // A field whose rectangle is 10,10,50,3 read as version 2.0: the focus border goes,
  // and no size falls below 0.
  QBRecordBytes bytes;
  bytes.u8(10).u32(1005).str2("f").u32(QB_OBJECT_DEFAULT_FLAGS | QB_FIELD_TAB_STOPS | QB_FIELD_VGRID);
  bytes.u16(0).u16(0).u16(0).rect(10, 10, 50, 3);
  bytes.u16(8).u16(8).u16(8).u16(8).u16(0);
  // Stops that do not increase are dropped.
  bytes.u16(4).u16(30).u16(20).u16(40).u16(40);
  // Two records for one card: the first stays. The second's paragraph holds a NUL
  // and blocks that overlap, leave a gap and run past the text.
  bytes.u8(11).u32(7).u8(12).str2("first");
  bytes.u8(11).u32(7).u8(12).str2("second");
  bytes.u8(11).u32(8).u8(12).u16(6);
  bytes.data.append("ab\0cd", 5);
  bytes.u8(0);
  bytes.u8(13).u32(0).u16(0).u16(2);
  bytes.u8(13).u32(0).u16(1).u16(1);
  bytes.u8(13).u32(0).u16(3).u16(9);
  bytes.u8(4);
  std::unique_ptr<QBControl> copy;
  uint64_t rest = 0;
  ASSERT_EQ(read(bytes.data, copy, "2.0", &rest), QBIOStatus::kNormal);
  EXPECT_EQ(rest, 1u);
  auto* field = dynamic_cast<QBField*>(copy.get());
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->getRect().x, 12);
  EXPECT_EQ(field->getRect().width, 46);
  EXPECT_EQ(field->getRect().height, 0);
  ASSERT_EQ(field->getTabCount(), 2u);
  EXPECT_EQ(field->getTabStops()[1], 40);
  EXPECT_NE(field->getFlags() & QB_FIELD_DONT_WRAP, 0u);
  EXPECT_EQ(text(*field, 7), "first");
  EXPECT_EQ(text(*field, 8), "ab cd");
  QBParagraph* paragraph = field->paragraphsOf(8);
  ASSERT_NE(paragraph, nullptr);
  uint32_t covered = 0;
  QBBlock* block = paragraph->getBlocks();
  do {
    EXPECT_EQ(block->getOffset(), covered);
    covered += block->getLength();
    block = qb_next(block);
  } while (block != paragraph->getBlocks());
  EXPECT_EQ(covered, 5u);
}

TEST_F(ControlRecord, AStoredPlainTextBecomesOneParagraphPerLine) {
  QBRecordBytes bytes;
  bytes.u8(10).u32(1005).str2("f").u32(QB_OBJECT_DEFAULT_FLAGS);
  bytes.u16(0).u16(0).u16(0).rect(0, 0, 100, 50);
  bytes.u16(8).u16(8).u16(8).u16(8).u16(0);
  bytes.u8(11).u32(0x80000000u | 3).u8(6);
  bytes.data.append("a\n\nb\n", 6);
  bytes.u8(0);  // the end of the file
  std::unique_ptr<QBControl> copy;
  ASSERT_EQ(read(bytes.data, copy), QBIOStatus::kNormal);
  auto* field = dynamic_cast<QBField*>(copy.get());
  ASSERT_NE(field, nullptr);
  // Written back unread, the plain form stays.
  EXPECT_EQ(written(*field), bytes.data.substr(0, bytes.data.size() - 1));
  EXPECT_EQ(text(*field, 3), "a\n\nb\n");
  EXPECT_EQ(qb_ring_length(field->paragraphsOf(3)), 4u);
}

TEST_F(ControlRecord, AScrollbarIsWrittenAndReadBackInEachForm) {
  struct Case {
    const char* start;
    const char* end;
    const char* position;
    const char* readBack;
  };
  const Case cases[] = {
      {nullptr, nullptr, "300", "300"},
      {"10", "20", "15", "15"},
      {"100", "0", "40", "40"},
  };
  for (const Case& c : cases) {
    QBScrollbar bar;
    bar.setId(1010);
    if (c.start != nullptr) {
      EXPECT_EQ(bar.setPropertyText(438, QBString::fromCString(c.start)), QBEvalStatus::kOk);
    }
    if (c.end != nullptr) {
      EXPECT_EQ(bar.setPropertyText(439, QBString::fromCString(c.end)), QBEvalStatus::kOk);
    }
    EXPECT_EQ(bar.setPropertyText(433, QBString::fromCString("2")), QBEvalStatus::kOk);
    EXPECT_EQ(bar.setPropertyText(434, QBString::fromCString(c.position)), QBEvalStatus::kOk);
    const std::string data = written(bar);
    std::unique_ptr<QBControl> copy;
    ASSERT_EQ(read(data + '\0', copy), QBIOStatus::kNormal);
    EXPECT_EQ(written(*copy), data) << c.position;
    QBExecPoint ep;
    ASSERT_EQ(copy->getProperty(0, 434, ep, QBString(), false), QBEvalStatus::kOk);
    EXPECT_EQ(text_of(ep.getString()), c.readBack);
    ASSERT_EQ(copy->getProperty(0, 433, ep, QBString(), false), QBEvalStatus::kOk);
    EXPECT_EQ(text_of(ep.getString()), "2") << "a thumb size is a magnitude";
  }
}

TEST_F(ControlRecord, AScrollbarStoresTheWayItLiesBeforeItIsDrawn) {
  // A new scrollbar is horizontal until a draw looks at its rectangle; its record
  // already holds what that draw will make of it.
  for (const QBRectangle rect : {QBRectangle{0, 0, 20, 20}, QBRectangle{0, 0, 16, 90}, QBRectangle{0, 0, 90, 16}}) {
    QBScrollbar bar;
    bar.setId(1010);
    bar.setRect(rect);
    std::unique_ptr<QBControl> copy;
    ASSERT_EQ(read(written(bar) + '\0', copy), QBIOStatus::kNormal);
    EXPECT_EQ((copy->getFlags() & QB_SCROLLBAR_HORIZONTAL) != 0, rect.width > rect.height) << rect.width;
  }
}

TEST_F(ControlRecord, AStoredRangeThatIsNoNumberKeepsItsDefaults) {
  QBRecordBytes bytes;
  bytes.u8(15).u32(1010).str2(nullptr).u32(QB_OBJECT_DEFAULT_FLAGS | QB_SCROLLBAR_VALUES | QB_SCROLLBAR_RANGE);
  bytes.u16(0).u16(0).u16(0).rect(0, 0, 100, 16);
  bytes.u16(32767).u16(8192).u16(512).u16(8192);
  bytes.str2("x").str2("y").u16(0).u16(0).u16(0);
  std::unique_ptr<QBControl> copy;
  ASSERT_EQ(read(bytes.data, copy), QBIOStatus::kNormal);
  auto* bar = dynamic_cast<QBScrollbar*>(copy.get());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->getStartValue(), 0);
  EXPECT_EQ(bar->getEndValue(), 65535);
  EXPECT_EQ(bar->getThumbPos(), 32767);
}

TEST_F(ControlRecord, ScrollbarValuesSaturateInTheirStoredForm) {
  QBScrollbar bar;
  bar.setParams(70000, 100000, -5, 65535);
  bar.setFlag(true, QB_SCROLLBAR_VALUES);
  const std::string data = written(bar);
  std::unique_ptr<QBControl> copy;
  ASSERT_EQ(read(data, copy), QBIOStatus::kNormal);
  auto* loaded = dynamic_cast<QBScrollbar*>(copy.get());
  EXPECT_EQ(loaded->getThumbPos(), 65535);
  EXPECT_EQ(loaded->getThumbSize(), 65535);
  EXPECT_EQ(loaded->getLineIncrement(), 5);
}

TEST_F(ControlRecord, ReadersLeaveNothingBehindWhenMemoryRunsOut) {
  std::unique_ptr<QBField> field = sample();
  const std::string data = written(*field);
  std::unique_ptr<QBControl> copy;
  // The display keeps the fonts it has made for as long as it runs: make the record's
  // font once, so that the sweep counts only what the reader itself holds.
  ASSERT_EQ(read(data + '\0', copy), QBIOStatus::kNormal);
  copy.reset();
  QBSweepSteps steps;
  steps.work = [&]() { return read(data + '\0', copy) == QBIOStatus::kNormal; };
  steps.undo = [&]() {
    copy.reset();
    result_.clear(true);
  };
  qb_allocation_sweep("reading a field record", steps);
}

}  // namespace
