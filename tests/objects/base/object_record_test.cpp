// The stored object part and the property-set records: built byte by byte, read, and
// written back byte for byte; every cut and every oversized count is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/base/globals.h"
#include "core/display/globals.h"
#include "core/script/expression.h"
#include "core/script/globals.h"
#include "core/values/globals.h"
#include "core/stackfile/iohelpers.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/base/object.h"
#include "platform/os.h"
#include "platform/stream.h"
#include "support/record_bytes.h"
#include "support/allocation_sweep.h"
#include "support/object_tree.h"

namespace fs = std::filesystem;

namespace {

using Bytes = QBRecordBytes;

// An object whose focus border can be chosen, to show that records store the plain size.
class FocusObject : public QBObject {
 public:
  // Lets a test choose the border directly, without having to give the object the focus.
  int16_t focusBorderWidth() const override { return border; }
  int16_t border = 0;
};

// Fixture for the record tests. Expected bytes are built by hand; reading goes through a memory
// stream and writing through a real file that is read back, so both directions are compared with
// the same bytes.
class ObjectRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and test name keep test programs running at the same time out of each other's
    // directories.
    dir_ = fs::temp_directory_path() /
           (std::string("qb_objrec_") + std::to_string(os_process_id()) + "_" + info->name());
    // A run that was cut short may have left files behind under the same name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The global points at a member of this fixture, so TearDown must reset it before the member
    // is destroyed.
    QBresult = &result_;
  }
  void TearDown() override {
    // With an error code the removal does not throw, so a file that cannot be deleted does not
    // fail the test.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    QBresult = nullptr;
    QBexecerrors.clear();
  }

  // What the object writes (record and, with sets, its property-set records).
  std::string written(QBObject& object, bool sets, QBIOStatus* status = nullptr) {
    const std::string p = (dir_ / "out").string();
    QBStream* s = os_open_file(p.c_str(), "wb", false, false, 0);
    EXPECT_NE(s, nullptr);
    QBIOStatus result = object.writeRecord(s);
    // The set records follow the object's record in the same stream and are written only if the
    // record itself succeeded; otherwise the first failure is the status returned.
    if (result == QBIOStatus::kNormal && sets) result = object.writePropertySets(s);
    if (status != nullptr) *status = result;
    // The file has to be closed before it is read back, or buffered bytes could be missing from
    // the comparison.
    EXPECT_EQ(os_close_file(s), QBIOStatus::kNormal);
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Reads a record (and with sets the set records after it); `rest` gets the bytes
  // the reader left in the stream.
  static QBIOStatus read(QBObject& object, const std::string& data, bool sets, const char* version = "2.4",
                         uint64_t* rest = nullptr) {
    // The stream is opened on the caller's bytes and closed before returning, so even a temporary
    // string passed as data lives long enough.
    QBStream* s = os_open_memory_stream(data.data(), static_cast<uint32_t>(data.size()));
    QBIOStatus status = object.readRecord(s, version);
    if (status == QBIOStatus::kNormal && sets) status = object.readPropertySets(s);
    // Measured after the reads and before the close: the size less the position is what the reader
    // did not consume.
    if (rest != nullptr) *rest = os_file_size(s) - os_tell(s);
    os_close_file(s);
    return status;
  }

  // The two markers keep a missing set, a missing key and a key with an empty value apart in a
  // failed comparison.
  static std::string set_value(QBVariable* set, const char* key) {
    if (set == nullptr) return "<no set>";
    QBElement* e = set->lookupElement(QBString::fromCString(key), false, false);
    return e == nullptr ? "<none>" : text_of(e->getText());
  }

  fs::path dir_;
  QBVariable result_{QBString::fromCString("result")};
};

// Every optional part present: text attributes, a short script, a named and a
// numbered colour, two patterns, the default set, border width, shadow offset, tool
// tip, alt id, ink, cantSelect and the hidden focus border.
Bytes full_record() {
  Bytes b;
  // The base flags are 0x960. Bit 0x8 announces the font index 3 and text height 21 written next,
  // and bit 0x10 the script that follows them.
  b.u32(1007).str2("Go \"there\"").u32(0x960 | 0x8 | 0x10 | 0x8000000).u16(3).u16(21);
  b.str2("on mouseUp\n  beep\nend mouseUp\n");
  // The mask is 0x0383. Its low byte 0x83 has bits 0, 1 and 7 set, which makes three colours and
  // matches the count after it; its high byte 0x03 has two bits, matching the two patterns in the
  // part word.
  b.u16(0x0303 | 0x0080).u16(3);
  b.u16(0xFFFF).u16(0).u16(0).str2("red");
  b.u16(0x1200).u16(0x3400).u16(0x5600).str2(nullptr);
  b.u16(0x0101).u16(0x0202).u16(0x0303).str2("#010203");
  // The low four bits hold the number of patterns, here 2, and the higher bits announce optional
  // parts. The two pattern ids come directly after this word, before the rectangle.
  b.u16(0x8000 | 0x4000 | 0x2000 | 0x1000 | 0x800 | 0x400 | 0x200 | 0x40 | 2).u32(141).u32(1003);
  b.rect(-5, 10, 200, 30);
  b.array1("speed", "fast");
  // The optional fields have no tags, so their order is fixed: border width 3, shadow offset 0xFE
  // or -2, tool tip, alt id 77, ink 6.
  b.u8(3).u8(0xFE).str2("Click me").u16(77).u8(6);
  return b;
}

TEST_F(ObjectRecord, DefaultsHaveAPartWordOfTheirPatternCountAndNoOptionalFields) {
  Bytes b;
  // The smallest record: id, absent name, flags, presence mask, colour count, part word and
  // rectangle.
  b.u32(1002).str2(nullptr).u32(0x960).u16(0).u16(0).u16(0).rect(0, 0, 100, 20);
  QBObject object;
  ASSERT_EQ(read(object, b.data, false), QBIOStatus::kNormal);
  EXPECT_EQ(object.getId(), 1002u);
  EXPECT_EQ(object.getName(), nullptr);
  EXPECT_EQ(object.getFlags(), 0x960u);
  // The border width, shadow offset and ink were not in the record, so these are the object's
  // defaults. Being defaults, they are left out again when it is written.
  EXPECT_EQ(object.getBorderWidth(), 2);
  EXPECT_EQ(object.getShadowOffset(), 4);
  EXPECT_EQ(object.getInk(), 3);
  EXPECT_EQ(object.getPropertySets(), nullptr);
  EXPECT_EQ(written(object, true), b.data);

  // A fresh object writes the same shape.
  QBObject fresh;
  fresh.setId(1002);
  fresh.setRect({0, 0, 100, 20});
  // Only the id and rectangle were set, so the match shows that a new object starts with the same
  // flags and defaults.
  EXPECT_EQ(written(fresh, true), b.data);
}

TEST_F(ObjectRecord, EveryOptionalPartRoundTripsByteForByte) {
  Bytes sets;
  // Each named set is a record of its own: tag 24, the name, then the array. The unnamed default
  // set sits inside the object's record instead.
  sets.u8(24).str2("colors").array1("red", "1");
  sets.u8(24).str2("Sizes").array1("big", "100");
  const std::string data = full_record().data + sets.data;
  QBObject object;
  // Starts at 1, so the 0 expected below can only come from the reader having used every byte.
  uint64_t rest = 1;
  ASSERT_EQ(read(object, data, true, "2.4", &rest), QBIOStatus::kNormal);
  EXPECT_EQ(rest, 0u);
  EXPECT_STREQ(object.getName(), "Go \"there\"");
  EXPECT_EQ(object.getFontIndex(), 3);
  EXPECT_EQ(object.getTextHeight(), 21);
  EXPECT_STREQ(object.getScript(), "on mouseUp\n  beep\nend mouseUp\n");
  ASSERT_EQ(object.getColorCount(), 3);
  EXPECT_STREQ(object.getColorName(0), "red");
  // The second colour was stored without a name, which reads as null and not as an empty text.
  EXPECT_EQ(object.getColorName(1), nullptr);
  EXPECT_EQ(object.getColors()[1].green, 0x3400);
  // Until the object opens, each pixel holds its entry's index.
  EXPECT_EQ(object.getColors()[2].pixel, 2u);
  ASSERT_EQ(object.getPatternCount(), 2);
  EXPECT_EQ(object.getPatternIds()[0], 141u);
  EXPECT_EQ(object.getRect().x, -5);
  EXPECT_EQ(object.getBorderWidth(), 3);
  EXPECT_EQ(object.getShadowOffset(), -2);
  EXPECT_STREQ(object.getToolTip(), "Click me");
  EXPECT_EQ(object.getAltId(), 77);
  EXPECT_EQ(object.getInk(), 6);
  EXPECT_EQ(object.getExtraFlags(), QB_EXTRA_CANT_SELECT | QB_EXTRA_HIDE_FOCUS_BORDER);
  QBVariable* sets_read = object.getPropertySets();
  ASSERT_NE(sets_read, nullptr);
  // The default set heads the list under an empty name, and the named sets follow in file order.
  EXPECT_EQ(text_of(sets_read->getName()), "");
  EXPECT_EQ(set_value(sets_read, "speed"), "fast");
  EXPECT_EQ(text_of(sets_read->getNext()->getName()), "colors");
  EXPECT_EQ(text_of(sets_read->getNext()->getNext()->getName()), "Sizes");
  // The key was stored as "big", so finding it as "BIG" shows that keys match in either case.
  EXPECT_EQ(set_value(sets_read->getNext()->getNext(), "BIG"), "100");
  EXPECT_EQ(written(object, true), data);
}

// When memory runs out, a read may fail, but it must not report success with a part missing.
TEST_F(ObjectRecord, ReadsUnderEveryAllocationFailure) {
  Bytes sets;
  sets.u8(24).str2("colors").array1("red", "1");
  const std::string data = full_record().data + sets.data;
  std::unique_ptr<QBObject> object;
  QBSweepSteps steps;
  steps.work = [&] {
    // Every attempt reads into a new object, so nothing from a failed attempt can make a later one
    // look complete.
    object.reset(new QBObject);
    return object != nullptr && read(*object, data, true) == QBIOStatus::kNormal;
  };
  // These checks take parts from along the whole record and the set record behind it: name,
  // colours, tool tip and a set value.
  steps.checkSuccess = [&](const QBSweepRun& run) {
    EXPECT_STREQ(object->getName(), "Go \"there\"") << "failing from allocation " << run.failFrom;
    EXPECT_EQ(object->getColorCount(), 3) << "failing from allocation " << run.failFrom;
    EXPECT_STREQ(object->getToolTip(), "Click me") << "failing from allocation " << run.failFrom;
    ASSERT_NE(object->getPropertySets(), nullptr) << "failing from allocation " << run.failFrom;
    EXPECT_EQ(set_value(object->getPropertySets()->getNext(), "red"), "1");
  };
  // The failed attempt's object is freed and its error lines dropped, so both start empty for the
  // next attempt.
  steps.undo = [&] {
    object.reset();
    QBexecerrors.clear();
  };
  EXPECT_GT(qb_allocation_sweep("reading an object record", steps), 1u);
}

TEST_F(ObjectRecord, ALongScriptUsesTheFourByteFormWithTheScriptFlagClearInTheFile) {
  struct Case {
    size_t length;
    bool long_form;
  };
  // The short form has a 16-bit length that counts the closing NUL. A script of 65534 characters
  // needs 65535 and just fits; one of 65535 would need 65536 and has to use the long form.
  for (const Case c : {Case{65534, false}, Case{65535, true}, Case{70000, true}}) {
    SCOPED_TRACE(c.length);
    // The final line feed counts towards the length, so one "x" fewer is generated.
    std::string script(c.length - 1, 'x');
    script += '\n';
    Bytes b;
    b.u32(1002).str2(nullptr);
    if (c.long_form) {
      // In the long form bit 0x100 of the part word announces the script, which moves behind the
      // rectangle with a four-byte length, and the script flag is absent from the stored flags.
      b.u32(0x960).u16(0).u16(0).u16(0x100).rect(0, 0, 10, 10).str4(script);
    } else {
      b.u32(0x960 | 0x10).u16(static_cast<uint16_t>(script.size() + 1));
      b.data.append(script);
      b.data.push_back('\0');
      b.u16(0).u16(0).u16(0).rect(0, 0, 10, 10);
    }
    QBObject object;
    ASSERT_EQ(read(object, b.data, false), QBIOStatus::kNormal);
    // The flag must be set in memory for both forms, although the long form's file does not carry
    // it.
    EXPECT_EQ(object.getFlags() & QB_FLAG_SCRIPT, QB_FLAG_SCRIPT);
    EXPECT_EQ(strlen(object.getScript()), c.length);
    EXPECT_EQ(written(object, false), b.data);
    // Writing leaves the object as it was.
    EXPECT_EQ(object.getFlags() & QB_FLAG_SCRIPT, QB_FLAG_SCRIPT);
  }
}

TEST_F(ObjectRecord, AFocusedControlIsStoredAtItsPlainSize) {
  FocusObject object;
  object.border = 3;
  object.setRect({10, 20, 106, 46});
  Bytes b;
  // The focus border of 3 is taken off every side: 10+3=13, 20+3=23, 106-6=100 and 46-6=40.
  // Without this a focused control would grow with each save and load.
  b.u32(0).str2(nullptr).u32(0x960).u16(0).u16(0).u16(0).rect(13, 23, 100, 40);
  EXPECT_EQ(written(object, false), b.data);
}

TEST_F(ObjectRecord, OldFilesKeepTheirFontsAndSetKeysInTheOldForms) {
  // Version 1.3 stores the font itself; the record reads past it to the colours.
  Bytes old;
  // The old form spells the font out where the later one has an index: a name and three numbers,
  // the first of them the text height, 16.
  old.u32(5).str2(nullptr).u32(0x960 | 0x8).str2("courier").u16(16).u16(12).u16(0x57);
  old.u16(0).u16(0).u16(0).rect(1, 2, 3, 4);
  QBObject font_object;
  ASSERT_EQ(read(font_object, old.data, false, "1.3"), QBIOStatus::kNormal);
  EXPECT_EQ(font_object.getTextHeight(), 16);
  // The rectangle comes last, so its correct height proves that the font fields were skipped at
  // their exact length. The index form below is checked the same way.
  EXPECT_EQ(font_object.getRect().height, 4);
  // Version 1.4 reads the index form.
  Bytes index;
  index.u32(5).str2(nullptr).u32(0x960 | 0x8).u16(2).u16(16).u16(0).u16(0).u16(0).rect(1, 2, 3, 4);
  QBObject index_object;
  ASSERT_EQ(read(index_object, index.data, false, "1.4"), QBIOStatus::kNormal);
  EXPECT_EQ(index_object.getFontIndex(), 2);
  EXPECT_EQ(index_object.getTextHeight(), 16);
  EXPECT_EQ(index_object.getRect().height, 4);

  // Before 2.3 the sets were keys "set[key]" of the default set.
  Bytes keys;
  // Part word bit 0x8000 announces the default set, stored behind the rectangle as a count and
  // then its elements.
  keys.u32(9).str2(nullptr).u32(0x960).u16(0).u16(0).u16(0x8000).rect(0, 0, 5, 5);
  keys.u32(2).element("colors[red]", "FF00").element("plain", "ok");
  QBObject split;
  // Version 2.2 splits the key "colors[red]" into a set named "colors" with the key "red"; "plain"
  // has no brackets and stays in the default set.
  ASSERT_EQ(read(split, keys.data, false, "2.2"), QBIOStatus::kNormal);
  QBVariable* sets = split.getPropertySets();
  ASSERT_NE(sets, nullptr);
  EXPECT_EQ(set_value(sets, "plain"), "ok");
  // The key was moved and not copied, so the default set no longer has it.
  EXPECT_EQ(set_value(sets, "colors[red]"), "<none>");
  ASSERT_NE(sets->getNext(), nullptr);
  EXPECT_EQ(text_of(sets->getNext()->getName()), "colors");
  EXPECT_EQ(set_value(sets->getNext(), "red"), "FF00");
  // From 2.3 on the key stays as it is.
  QBObject kept;
  // The same bytes are read again, so the version text alone decides whether the key is split.
  ASSERT_EQ(read(kept, keys.data, false, "2.3"), QBIOStatus::kNormal);
  EXPECT_EQ(set_value(kept.getPropertySets(), "colors[red]"), "FF00");
}

TEST_F(ObjectRecord, PartWordBitsWithoutMeaningAreIgnored) {
  Bytes b;
  // The part word is 0xB0: no patterns, and three bits that announce nothing. The reader must not
  // expect extra bytes for them.
  b.u32(3).str2(nullptr).u32(0x960).u16(0).u16(0).u16(0x80 | 0x20 | 0x10).rect(0, 0, 5, 5);
  QBObject object;
  ASSERT_EQ(read(object, b.data, false), QBIOStatus::kNormal);
  EXPECT_EQ(object.getExtraFlags(), 0);
  Bytes clean;
  clean.u32(3).str2(nullptr).u32(0x960).u16(0).u16(0).u16(0).rect(0, 0, 5, 5);
  // Such bits are not kept either: the record is written back with a part word of 0.
  EXPECT_EQ(written(object, false), clean.data);
}

// A record cut after any number of bytes must end in an error, never in a half-read object
// reported as good.
TEST_F(ObjectRecord, EveryCutIsRefusedWithStatusTwo) {
  const std::string record = full_record().data;
  for (size_t n = 0; n < record.size(); ++n) {
    QBObject object;
    ASSERT_EQ(read(object, record.substr(0, n), false), QBIOStatus::kError) << "cut at " << n;
  }
  Bytes sets;
  sets.u8(24).str2("colors").array1("red", "1");
  // Starts at 1 because 0 would leave the complete record with no sets after it, which is valid.
  for (size_t n = 1; n < sets.data.size(); ++n) {
    QBObject object;
    ASSERT_EQ(read(object, record + sets.data.substr(0, n), true), QBIOStatus::kError) << "cut at " << n;
  }
}

TEST_F(ObjectRecord, CountsAndLengthsBeyondTheDataAreRefusedBeforeAllocating) {
  // 65,535 colour entries announced, none there.
  Bytes colors;
  // The count asks for 65,535 entries, but only four bytes follow, less than one whole entry.
  colors.u32(1).str2(nullptr).u32(0x960).u16(0x00FF).u16(0xFFFF).u16(1).u16(2);
  QBObject a;
  EXPECT_EQ(read(a, colors.data, false), QBIOStatus::kError);
  // After the refusal the count is 0 and the array null, so the two agree and nothing can walk
  // entries that were never read.
  EXPECT_EQ(a.getColorCount(), 0);
  EXPECT_EQ(a.getColors(), nullptr);
  // Fifteen patterns announced, one there.
  Bytes patterns;
  // Fifteen ids of four bytes each would need 60 bytes, and only four are left.
  patterns.u32(1).str2(nullptr).u32(0x960).u16(0).u16(0).u16(15).u32(141);
  QBObject b;
  EXPECT_EQ(read(b, patterns.data, false), QBIOStatus::kError);
  EXPECT_EQ(b.getPatternCount(), 0);
  EXPECT_EQ(b.getPatternIds(), nullptr);
  // A name longer than the record.
  Bytes name;
  // The length field says 60000 and three characters follow; the name must stay null instead of
  // holding those three.
  name.u32(1).u16(60000).data.append("abc");
  QBObject c;
  EXPECT_EQ(read(c, name.data, false), QBIOStatus::kError);
  EXPECT_EQ(c.getName(), nullptr);
}

TEST_F(ObjectRecord, AMaskThatDisagreesWithItsCountsIsRefused) {
  // A colour slot named by the mask with no entry, an entry with no slot, and the same
  // for patterns: each would leave a slot pointing past the compact arrays.
  Bytes slot_without_entry;
  // Mask 0x0001 claims colour slot 0 while the colour count is 0.
  slot_without_entry.u32(1).str2(nullptr).u32(0x960).u16(0x0001).u16(0).u16(0);
  Bytes entry_without_slot;
  // The reverse case: the mask is 0, yet the count is 1 and a full entry of three numbers and no
  // name follows.
  entry_without_slot.u32(1).str2(nullptr).u32(0x960).u16(0).u16(1).u16(1).u16(2).u16(3).str2(nullptr).u16(0);
  Bytes pattern_without_id;
  // Mask 0x0100 claims pattern slot 0 while the part word counts no patterns.
  pattern_without_id.u32(1).str2(nullptr).u32(0x960).u16(0x0100).u16(0).u16(0);
  Bytes id_without_pattern;
  id_without_pattern.u32(1).str2(nullptr).u32(0x960).u16(0).u16(0).u16(1).u32(141);
  for (const Bytes* b : {&slot_without_entry, &entry_without_slot, &pattern_without_id, &id_without_pattern}) {
    QBObject object;
    EXPECT_EQ(read(object, b->data, false), QBIOStatus::kError);
  }
}

TEST_F(ObjectRecord, SetRecordsEndAtTheFirstOtherTagAndNeedAName) {
  Bytes b;
  b.u32(1).str2(nullptr).u32(0x960).u16(0).u16(0).u16(0).rect(0, 0, 5, 5);
  Bytes sets;
  // The 7 is no set tag, so the list of sets ends there. Neither it nor the 0 behind it may be
  // consumed, since they belong to whatever is read next.
  sets.u8(24).str2("one").array1("a", "1").u8(7).u8(0);
  QBObject object;
  uint64_t rest = 0;
  ASSERT_EQ(read(object, b.data + sets.data, true, "2.4", &rest), QBIOStatus::kNormal);
  // The next tag is given back to the stream.
  EXPECT_EQ(rest, 2u);
  // A named set without the default set before it gets the default set made.
  ASSERT_NE(object.getPropertySets(), nullptr);
  EXPECT_EQ(text_of(object.getPropertySets()->getName()), "");
  // The set from the file comes second, behind the empty default set made for it.
  EXPECT_EQ(set_value(object.getPropertySets()->getNext(), "a"), "1");

  Bytes unnamed;
  // The empty name is the default set's own, so a tagged record may not use it.
  unnamed.u8(24).str2("").array1("a", "1");
  QBObject refused;
  EXPECT_EQ(read(refused, b.data + unnamed.data, true), QBIOStatus::kError);
}

TEST_F(ObjectRecord, StringsTooLongForTheirFieldFailTheSaveInsteadOfBeingCut) {
  // The 16-bit length of a stored name also counts its closing NUL: 65535 characters need 65536
  // and do not fit, while the 65534 left by substr(1) do.
  const std::string longer(65535, 'n');
  {
    QBObject object;
    ASSERT_TRUE(object.setName(longer.c_str()));
    QBIOStatus status = QBIOStatus::kNormal;
    written(object, false, &status);
    EXPECT_EQ(status, QBIOStatus::kError);
    ASSERT_TRUE(object.setName(longer.substr(1).c_str()));
    written(object, false, &status);
    EXPECT_EQ(status, QBIOStatus::kNormal);
  }
  {
    // A set name likewise.
    QBObject object;
    // The length is passed explicitly, and the set itself succeeds: a name this long is allowed in
    // memory and fails only when it has to be stored.
    ASSERT_EQ(object.setPropertyText(293, QBString(longer.data(), 65535)), QBEvalStatus::kOk);
    QBIOStatus status = QBIOStatus::kNormal;
    // The sets must be written here, because the long name stands in the set's own record; the
    // object's record alone would save normally.
    written(object, true, &status);
    EXPECT_EQ(status, QBIOStatus::kError);
  }
}

}  // namespace
