// The stack record: built byte by byte, read, and written back byte for byte; the
// protected form; version rules; every cut and oversized count refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/base/memory.h"
#include "core/script/globals.h"
#include "core/stackfile/globals.h"
#include "core/stackfile/scrambler.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/base/object_properties.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "platform/os.h"
#include "platform/stream.h"
#include "support/record_bytes.h"
#include "support/stack_document.h"
#include "support/allocation_sweep.h"
#include "support/values.h"

namespace fs = std::filesystem;

namespace {

using Bytes = QBRecordBytes;

// These defaults include the resizable bit, so a record built with them has to carry the four size
// limits.
constexpr uint32_t kResizable = QB_STACK_DEFAULT_FLAGS;

// A plain stack: object record, the two empty strings, icon id, size limits,
// externals, no fonts, no property sets; `tail` is what follows it in the file.
Bytes plain_stack(uint32_t flags = kResizable, const char* name = "Main") {
  // The order of these calls is the file layout. Tag 3 opens an unprotected stack, and the object
  // record holds the flags that decide which optional fields follow.
  Bytes b;
  b.u8(3).object(1009, name, flags).str2(nullptr).str2(nullptr).u32(0);
  // The limits are in the file only when the resizable bit is set: two minimums, then two
  // maximums. Writing them without the bit would shift the later fields by eight bytes.
  if ((flags & QB_STACK_RESIZABLE) != 0) b.u16(32).u16(32).u16(65535).u16(65535);
  b.str2(nullptr).u16(0);
  return b;
}

// Fixture that turns a stack into bytes and bytes into a stack. `written` goes through a real file
// in a directory of the test's own, while `read` works from memory, so a test can hand it cut or
// altered data.
class StackRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id plus test name keeps test processes that run side by side out of each other's
    // files.
    dir_ = fs::temp_directory_path() /
           (std::string("qb_stackrec_") + std::to_string(os_process_id()) + "_" + info->name());
    // A directory left by an earlier process with the same id would otherwise still be here.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // The error_code overload keeps a failed cleanup from throwing out of the test.
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Returns the bytes of the whole record, substacks included. Without `status` the write has to
  // succeed; with it, the caller judges the result.
  std::string written(QBStack& stack, QBIOStatus* status = nullptr) {
    const std::string p = (dir_ / "out").string();
    QBStream* s = os_open_file(p.c_str(), "wb", false, false, 0);
    EXPECT_NE(s, nullptr);
    const QBIOStatus result = stack.writeRecord(s);
    if (status != nullptr) {
      *status = result;
    } else {
      EXPECT_EQ(result, QBIOStatus::kNormal);
    }
    // Close before reading back: bytes still buffered in the stream would be missing from what the
    // ifstream sees.
    EXPECT_EQ(os_close_file(s), QBIOStatus::kNormal);
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Reads a main stack record and its substacks; `rest` gets the bytes left over.
  static QBIOStatus read(QBStack& stack, const std::string& data, const char* version = "2.4",
                         uint64_t* rest = nullptr) {
    // The stream reads out of `data`, which outlives it here because the stream is closed before
    // the function returns.
    QBStream* s = os_open_memory_stream(data.data(), static_cast<uint32_t>(data.size()));
    uint8_t tag = data.empty() ? 0 : static_cast<uint8_t>(data[0]);
    // The tag is passed to readRecord as an argument, so the stream has to stand just after it, as
    // it does for a caller that has already read the tag.
    os_seek_set(s, 1);
    QBIOStatus status = stack.readRecord(s, version, tag);
    // Substacks come after the main record and are read only if that succeeded; the first error is
    // the one returned.
    if (status == QBIOStatus::kNormal) status = stack.readSubstacks(s, version);
    // Has to be taken before the stream is closed. It shows how far the reader went, and so
    // whether it ate a tag that belongs to its caller.
    if (rest != nullptr) *rest = os_file_size(s) - os_tell(s);
    os_close_file(s);
    return status;
  }

  fs::path dir_;
};

TEST_F(StackRecord, PlainStackIsTagThreeWithTwoEmptyStrings) {
  QBStack stack;
  stack.setName("Main");
  stack.setId(1009);
  const std::string bytes = written(stack);
  EXPECT_EQ(bytes, plain_stack().data);

  QBStack back;
  // Starts at a value the test does not expect, so a count that was not filled in shows up.
  uint64_t rest = 99;
  ASSERT_EQ(read(back, bytes + std::string(1, '\0'), "2.4", &rest), QBIOStatus::kNormal);
  EXPECT_EQ(rest, 1u);  // the final 0 is the caller's
  EXPECT_TRUE(back.isUnlocked());
  EXPECT_STREQ(back.getName(), "Main");
  EXPECT_EQ(written(back), bytes);
}

TEST_F(StackRecord, EveryOwnFieldReadsAndWritesBackByteForByte) {
  // The flags switch on each optional field written below. The low bits hold the style, so the 2
  // comes back from getStyle().
  const uint32_t flags = kResizable | QB_STACK_TITLE | QB_STACK_DECORATIONS | QB_STACK_STACK_FILES |
                         QB_STACK_MENUBAR | QB_STACK_LINK_COLORS | 2;
  Bytes b;
  b.u8(3).object(1020, "All", flags).str2(nullptr).str2(nullptr);
  // Icon id, title, decorations and window shape id; then two minimums and the maximums 1280 and
  // 1000.
  b.u32(1005).str2("My title").u16(0x21).u32(1007);
  b.u16(100).u16(80).u16(1280).u16(1000);
  // Externals, then a font count of 2. Each font is size, style, name, so the first is Courier,
  // size 12, style 1.
  b.str2("ext1\next2").u16(2).u16(12).u16(1).str2("Courier").u16(18).u16(0).str2("Times");
  // Stack files travel as text with one "name,path" pair to a line; the menubar name follows.
  b.str2("lib,/a/lib.qb\nother,x.qb\n").str2("Menus");
  // Three link colours as red, green, blue and an optional name, in the order link, hilite,
  // visited. The 5 is therefore hilite.green, and "x" is the visited name.
  b.u16(1).u16(2).u16(3).str2("navy").u16(4).u16(5).u16(6).str2(nullptr).u16(7).u16(8).u16(9).str2("x");
  // The underline setting, which closes the link colours.
  b.u8(0);
  b.u8(0);  // no property sets: the next tag is the caller's
  QBStack stack;
  ASSERT_EQ(read(stack, b.data), QBIOStatus::kNormal);
  EXPECT_EQ(stack.getIconId(), 1005u);
  EXPECT_STREQ(stack.getTitle(), "My title");
  EXPECT_EQ(stack.getDecorations(), 0x21);
  EXPECT_EQ(stack.getWindowShapeId(), 1007u);
  EXPECT_EQ(stack.getMaxWidth(), 1280);  // 1280 x 1000 is kept
  EXPECT_EQ(stack.getMaxHeight(), 1000);
  EXPECT_STREQ(stack.getExternals(), "ext1\next2");
  ASSERT_EQ(stack.getFontCount(), 2);
  EXPECT_STREQ(stack.getFonts()[1].name, "Times");
  EXPECT_EQ(stack.getFonts()[0].style, 1);
  ASSERT_EQ(stack.getStackFileCount(), 2);
  EXPECT_STREQ(stack.getStackFilePairs()[1].path, "x.qb");
  EXPECT_STREQ(stack.getMenubar(), "Menus");
  ASSERT_NE(stack.getLinkColors(), nullptr);
  EXPECT_EQ(stack.getLinkColors()->hilite.green, 5);
  EXPECT_STREQ(stack.getLinkColors()->visitedName, "x");
  EXPECT_EQ(stack.getLinkColors()->underline, 0);
  EXPECT_EQ(stack.getStyle(), 2);
  // The last 0 was the caller's tag. A stack does not write it, so it has to go before the bytes
  // are compared.
  b.data.pop_back();
  EXPECT_EQ(written(stack), b.data);
}

TEST_F(StackRecord, VersionRules) {
  // 1280 x 1024 stands for no limit.
  {
    Bytes b;
    b.u8(3).object(1001, nullptr, kResizable).str2(nullptr).str2(nullptr).u32(0);
    b.u16(32).u16(32).u16(1280).u16(1024).str2(nullptr).u16(0).u8(0);
    // Only this exact pair is widened to 65535 x 65535; the test above shows 1280 x 1000 coming
    // through as stored.
    QBStack stack;
    ASSERT_EQ(read(stack, b.data), QBIOStatus::kNormal);
    EXPECT_EQ(stack.getMaxWidth(), 65535);
    EXPECT_EQ(stack.getMaxHeight(), 65535);
  }
  // Version 1.0 holds no title or decorations whatever the flags say, and 1.3 no
  // font table; before 2.3 there are no link colours or formatForPrinting.
  {
    const uint32_t flags = uint32_t{QB_FLAG_VISIBLE} | QB_STACK_TITLE | QB_STACK_DECORATIONS | QB_STACK_LINK_COLORS |
                           QB_STACK_FORMAT_FOR_PRINTING;
    // The title and decorations bits are set but no such fields are present. A reader that trusted
    // the flags would take the externals for a title and run off the end.
    Bytes b;
    b.u8(3).object(1001, nullptr, flags).str2(nullptr).str2(nullptr).u32(0).str2(nullptr).u8(0);
    QBStack stack;
    ASSERT_EQ(read(stack, b.data, "1.0"), QBIOStatus::kNormal);
    // The bits are cleared as well as ignored, so the stack does not claim fields it did not read.
    // The visible bit is masked out because it is no part of this rule.
    EXPECT_EQ(stack.getFlags() & (flags & ~uint32_t{QB_FLAG_VISIBLE}), 0u);
    EXPECT_EQ(stack.getLinkColors(), nullptr);
  }
  {
    const uint32_t flags = uint32_t{QB_FLAG_VISIBLE} | QB_STACK_TITLE | QB_STACK_LINK_COLORS | QB_STACK_FORMAT_FOR_PRINTING;
    Bytes b;
    // In version 2.2 the title is read, but nothing is stored for the link colours although their
    // bit is set.
    b.u8(3).object(1001, nullptr, flags).str2(nullptr).str2(nullptr).u32(0).str2("T").u16(0).u16(0).u8(0);
    QBStack stack;
    ASSERT_EQ(read(stack, b.data, "2.2"), QBIOStatus::kNormal);
    EXPECT_STREQ(stack.getTitle(), "T");
    EXPECT_EQ(stack.getFlags() & (QB_STACK_LINK_COLORS | QB_STACK_FORMAT_FOR_PRINTING), 0u);
  }
  // A stack that is not resizable stores no limits and keeps the defaults.
  {
    QBStack stack;
    // With the visible bit alone, plain_stack leaves the limits out, so 32 and 65535 can only be
    // the values a new stack starts with.
    ASSERT_EQ(read(stack, plain_stack(uint32_t{QB_FLAG_VISIBLE}).u8(0).data), QBIOStatus::kNormal);
    EXPECT_EQ(stack.getMinWidth(), 32);
    EXPECT_EQ(stack.getMaxHeight(), 65535);
  }
}

TEST_F(StackRecord, ProtectedStackKeepsKeyAndDigestInTheClearAndEnciphersTheRest) {
  // The digest depends on both the password and the key text, so setPassword below has to get the
  // same key text.
  char* digest = scramble_password_digest(QBString::fromCString("secret"), "ninechars");
  ASSERT_NE(digest, nullptr);
  QBStack stack;
  stack.setName("Locked");
  ASSERT_TRUE(stack.setPassword(digest, "ninechars"));
  auto* sub = new QBStack;
  sub->setName("Plain sub");
  stack.addSubstack(sub);
  const std::string bytes = written(stack);
  // Guards the fixed offsets used below, the highest of which is 24.
  ASSERT_GT(bytes.size(), 40u);
  // Tag 22 marks the protected form, where an unprotected stack has 3.
  EXPECT_EQ(bytes[0], 22);
  // A 9-character key text is 10 characters ending in "0".
  EXPECT_EQ(bytes[1], 0);
  // The count takes in the closing NUL: 10 characters + 1 = 11. The text fills bytes 3 to 12, its
  // NUL is byte 13, the digest's own count is bytes 14 and 15, and the digest starts at 16.
  EXPECT_EQ(bytes[2], 11);
  EXPECT_EQ(bytes[12], '0');
  EXPECT_EQ(bytes.substr(16, 9), std::string(digest, 9));
  // No name is in the clear, the substack's neither.
  EXPECT_EQ(bytes.find("Locked"), std::string::npos);
  EXPECT_EQ(bytes.find("Plain sub"), std::string::npos);

  QBStack back;
  ASSERT_EQ(read(back, bytes + std::string(1, '\0')), QBIOStatus::kNormal);
  // Reading deciphers the record but does not unlock the stack; the digest and key text are kept
  // so that it can be written back protected.
  EXPECT_FALSE(back.isUnlocked());
  EXPECT_STREQ(back.getKeyText(), "ninechars");
  EXPECT_STREQ(back.getPasswordDigest(), digest);
  EXPECT_STREQ(back.getName(), "Locked");
  ASSERT_NE(back.getSubstacks(), nullptr);
  EXPECT_STREQ(back.getSubstacks()->getName(), "Plain sub");
  // The substack has no password of its own. Its bytes are enciphered only because it lies inside
  // a protected main stack.
  EXPECT_TRUE(back.getSubstacks()->isUnlocked());
  // The global file key has to be gone once reading ends, or it would still be set when the next
  // file is read.
  EXPECT_EQ(QBfilekey, nullptr);
  EXPECT_EQ(written(back), bytes);
  engine_delete(digest);
}

TEST_F(StackRecord, KeyTextsOfOtherLengthsAreStoredUnchanged) {
  char* digest = scramble_password_digest(QBString::fromCString("pw"), "eight ch");
  QBStack stack;
  ASSERT_TRUE(stack.setPassword(digest, "eight ch"));
  const std::string bytes = written(stack);
  // Count 9 (8 characters + NUL), then the text as it is: 2 + 8 + 1 = 11 bytes. The literal is
  // split because the "e" of "eight" is a hex digit and would join the \x09 escape; the explicit
  // length keeps the embedded NULs.
  EXPECT_EQ(bytes.substr(1, 11), std::string("\0\x09" "eight ch\0", 11));
  QBStack back;
  ASSERT_EQ(read(back, bytes + std::string(1, '\0')), QBIOStatus::kNormal);
  EXPECT_STREQ(back.getKeyText(), "eight ch");
  engine_delete(digest);
}

TEST_F(StackRecord, ScrambledKeyTextWithANulByteSurvives) {
  // Some 9-character key text scrambles to bytes with a NUL among them: it must
  // still be stored and read whole.
  std::string key;
  // Tries "k00000000", "k00000001" and so on, each exactly 9 characters, and stops at the first
  // hit. If none of the 100000 will do, the assertion after the loop reports it.
  for (int i = 0; i < 100000 && key.empty(); ++i) {
    char candidate[16];
    snprintf(candidate, sizeof candidate, "k%08d", i);
    // This has to be the same encoding that the record applies to 9-character key texts; with
    // another one, the text found need not have a NUL in its stored form.
    char* out = scramble_encode_keyed(candidate, 9, "qB!stack~Key#7");
    // The length has to be given, because a string function would stop at the very NUL being
    // looked for.
    if (out != nullptr && memchr(out, 0, 9) != nullptr) key = candidate;
    engine_delete(out);
  }
  ASSERT_FALSE(key.empty());
  char* digest = scramble_password_digest(QBString::fromCString("pw"), key.c_str());
  QBStack stack;
  ASSERT_TRUE(stack.setPassword(digest, key.c_str()));
  const std::string bytes = written(stack);
  QBStack back;
  ASSERT_EQ(read(back, bytes + std::string(1, '\0')), QBIOStatus::kNormal);
  // A reader that took the stored text as a C string would stop at the NUL and return a shorter
  // key text.
  EXPECT_EQ(std::string(back.getKeyText()), key);
  EXPECT_EQ(written(back), bytes);
  engine_delete(digest);
}

TEST_F(StackRecord, SubstacksFollowInOrderAndEndAtTheFirstOtherTag) {
  QBStack stack;
  stack.setName("Main");
  // Three, so that a reversed or rotated list would show; with two, a rotation and a reversal look
  // alike.
  for (const char* name : {"one", "two", "three"}) {
    auto* sub = new QBStack;
    sub->setName(name);
    stack.addSubstack(sub);
  }
  const std::string bytes = written(stack);
  QBStack back;
  uint64_t rest = 0;
  ASSERT_EQ(read(back, bytes + std::string("\0\0", 2), "2.4", &rest), QBIOStatus::kNormal);
  // The first 0 ends the substacks but is left in the stream with the second, so 2 bytes remain
  // and not 1.
  EXPECT_EQ(rest, 2u);
  std::string names;
  QBStack* sub = back.getSubstacks();
  ASSERT_NE(sub, nullptr);
  // The substacks form a ring with no null at the end, so the walk stops when it is back at the
  // first one.
  do {
    EXPECT_EQ(sub->getOwner(), &back);
    names += std::string(sub->getName()) + ";";
    sub = qb_next(sub);
  } while (sub != back.getSubstacks());
  EXPECT_EQ(names, "one;two;three;");
  EXPECT_EQ(written(back), bytes);
}

// The stack has a password, a title, a font and a substack, so that cuts fall in the clear head,
// in the enciphered part and between the two stacks.
TEST_F(StackRecord, EveryCutIsRefusedAndLeavesNothingBehind) {
  char* digest = scramble_password_digest(QBString::fromCString("pw"), "ninechars");
  QBStack stack;
  stack.setName("Cut");
  stack.setPassword(digest, "ninechars");
  stack.setTitle("title");
  // The flags say which optional fields the record holds, so the title needs its bit to be part of
  // the bytes being cut.
  stack.setFlag(true, QB_STACK_TITLE);
  uint16_t index = 0;
  stack.findOrAddFont("Courier", 12, 0, index);
  auto* sub = new QBStack;
  sub->setName("sub");
  stack.addSubstack(sub);
  const std::string bytes = written(stack);
  engine_delete(digest);
  // Starts at 1 because `read` needs a tag. Even a cut exactly between main stack and substack is
  // an error, since the reader expects one more tag there.
  for (size_t n = 1; n < bytes.size(); ++n) {
    // Counted before `back` exists and compared after its scope has closed, so both what the
    // failed read left and what the destructor should free are covered.
    const uint64_t before = engine_live_blocks();
    {
      QBStack back;
      EXPECT_EQ(read(back, bytes.substr(0, n)), QBIOStatus::kError) << n;
    }
    EXPECT_EQ(engine_live_blocks(), before) << n;
    // The key has to be dropped on the failing paths too, not just after a complete read.
    EXPECT_EQ(QBfilekey, nullptr);
  }
}

TEST_F(StackRecord, CountsBeyondTheDataAreRefusedBeforeAllocating) {
  Bytes b;
  b.u8(3).object(1001, nullptr, QB_FLAG_VISIBLE).str2(nullptr).str2(nullptr).u32(0).str2(nullptr);
  // Claims 60000 fonts but holds one. The reader has to refuse the count itself; a table of that
  // size must not be left allocated.
  b.u16(60000).u16(12).u16(0).str2("one");
  QBStack stack;
  // Taken after the stack is built, so that only blocks from the read can make a difference.
  const uint64_t before = engine_live_blocks();
  EXPECT_EQ(read(stack, b.data), QBIOStatus::kError);
  EXPECT_EQ(stack.getFontCount(), 0);
  EXPECT_EQ(engine_live_blocks(), before);
}

// The stack carries one of each separately allocated part: key text and digest, stack files, font,
// link colours and substack. This gives a failing allocation many different places to strike.
TEST_F(StackRecord, ReadingJoinsTheOutOfMemorySweep) {
  char* digest = scramble_password_digest(QBString::fromCString("pw"), "ninechars");
  QBStack stack;
  stack.setName("Sweep");
  stack.setPassword(digest, "ninechars");
  // The digest can be freed before writing because setPassword keeps its own copy.
  engine_delete(digest);
  stack.setStackFiles("a,b\n");
  stack.setFlag(true, QB_STACK_STACK_FILES);
  uint16_t index = 0;
  stack.findOrAddFont("Courier", 12, 0, index);
  auto* colors = new QBLinkColors;
  colors->linkName = util_clone_cstring("blue");
  // The stack takes over `colors`; the test does not delete it.
  stack.setLinkColors(colors);
  auto* sub = new QBStack;
  sub->setName("sub");
  stack.addSubstack(sub);
  // The extra 0 is the tag that ends the substacks; without it even a full read would fail.
  const std::string bytes = written(stack) + std::string(1, '\0');
  QBStack* back = nullptr;
  QBSweepSteps steps;
  steps.work = [&] {
    back = new QBStack;
    // Either the new itself or something within the read may run out of memory, and both count as
    // a failed run.
    return back != nullptr && read(*back, bytes) == QBIOStatus::kNormal;
  };
  steps.checkSuccess = [&](const QBSweepRun& run) {
    QBExecPoint files;
    back->getStackFiles(files);
    EXPECT_EQ(text_of(files), "a,b\n") << run.failFrom;
    // A run that reports success has to be complete: a part dropped silently for lack of memory
    // would change these bytes. The added end tag is cut off first.
    EXPECT_EQ(written(*back), bytes.substr(0, bytes.size() - 1)) << run.failFrom;
  };
  // Runs on a half-read stack as well, so the destructor has to cope with whatever the read had
  // built by then. Clearing the pointer keeps a later undo from deleting it twice.
  steps.undo = [&] {
    delete back;
    back = nullptr;
  };
  qb_allocation_sweep("stack record", steps);
}

TEST_F(StackRecord, ADocumentRoundTripsByteForByte) {
  QBStack stack;
  Document::build(stack);
  const std::string bytes = written(stack);
  QBStack back;
  ASSERT_EQ(read(back, bytes + std::string(1, '\0')), QBIOStatus::kNormal);
  EXPECT_EQ(written(back), bytes);
  // Cards in file order, the first current; controls in ring order; the shared
  // background is one object that both cards refer to.
  ASSERT_NE(back.getCards(), nullptr);
  EXPECT_EQ(back.getCurrentCard(), back.getCards());
  EXPECT_STREQ(back.getCards()->getName(), "one");
  EXPECT_STREQ(qb_next(back.getCards())->getName(), "two");
  QBObject* shared = back.getControls();
  ASSERT_NE(shared, nullptr);
  EXPECT_STREQ(shared->getName(), "shared background");
  EXPECT_EQ(shared->getOwner(), &back);
  // A card does not hold controls but references by id, and resolve() looks the id up. Both cards
  // have to arrive at the same object, not at equal ones.
  QBObjref* first = back.getCards()->getChildren();
  QBObjref* second = qb_next(back.getCards())->getChildren();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->resolve(), shared);
  EXPECT_EQ(second->resolve(), shared);
  ASSERT_NE(back.getSubstacks(), nullptr);
  EXPECT_STREQ(back.getSubstacks()->getCards()->getName(), "sub card");
}

TEST_F(StackRecord, AProtectedDocumentRoundTripsByteForByte) {
  char* digest = scramble_password_digest(QBString::fromCString("secret"), "ninechars");
  QBStack stack;
  Document::build(stack);
  ASSERT_TRUE(stack.setPassword(digest, "ninechars"));
  engine_delete(digest);
  const std::string bytes = written(stack);
  // Names deep in the document, in a control and in a substack's card, have to be enciphered as
  // well as the stack's own name.
  EXPECT_EQ(bytes.find("shared background"), std::string::npos);
  EXPECT_EQ(bytes.find("sub card"), std::string::npos);
  QBStack back;
  ASSERT_EQ(read(back, bytes + std::string(1, '\0')), QBIOStatus::kNormal);
  EXPECT_FALSE(back.isUnlocked());
  EXPECT_EQ(written(back), bytes);
  EXPECT_STREQ(back.getControls()->getName(), "shared background");
}

TEST_F(StackRecord, AChildThatFailsEndsTheRecordWithNothingLeftBehind) {
  QBStack stack;
  Document::build(stack);
  const std::string bytes = written(stack) + std::string(1, '\0');
  // A clip record that ends early is refused rather than skipped.
  QBVariable result(QBString::fromCString("result"));
  // Points at a local, so it has to be cleared again before that local goes out of scope.
  QBresult = &result;
  Bytes clip = plain_stack();
  // Tag 20 opens a clip, and a single byte is all that follows it.
  clip.u8(20).u8(0);
  {
    QBStack back;
    EXPECT_NE(read(back, clip.data), QBIOStatus::kNormal);
    // The clip that failed must not stay in the stack's list half read.
    EXPECT_EQ(back.getClips(QB_TYPE_AUDIOCLIP), nullptr);
  }
  QBresult = nullptr;
  // Each cut of a whole document is refused and frees what it read.
  for (size_t n = 1; n + 1 < bytes.size(); n += 7) {
    const uint64_t before = engine_live_blocks();
    {
      QBStack back;
      EXPECT_EQ(read(back, bytes.substr(0, n)), QBIOStatus::kError) << n;
    }
    EXPECT_EQ(engine_live_blocks(), before) << n;
  }
}

// Repeats the sweep with cards, controls and references, whose links to each other have to be
// undone cleanly at whatever point memory runs out.
TEST_F(StackRecord, ADocumentJoinsTheOutOfMemorySweep) {
  QBStack stack;
  Document::build(stack);
  const std::string bytes = written(stack) + std::string(1, '\0');
  QBStack* back = nullptr;
  QBSweepSteps steps;
  steps.work = [&] {
    back = new QBStack;
    return back != nullptr && read(*back, bytes) == QBIOStatus::kNormal;
  };
  steps.checkSuccess = [&](const QBSweepRun& run) {
    EXPECT_EQ(written(*back), bytes.substr(0, bytes.size() - 1)) << run.failFrom;
  };
  steps.undo = [&] {
    delete back;
    back = nullptr;
  };
  qb_allocation_sweep("stack document", steps);
}

TEST_F(StackRecord, ACopyHasItsOwnControlsCardsAndTables) {
  QBStack stack;
  Document::build(stack);
  uint16_t index = 0;
  ASSERT_TRUE(stack.findOrAddFont("Courier", 12, 0, index));
  auto* colors = new QBLinkColors;
  // The 7 is a pixel value and 0xEFBE the blue part; the copy is to keep the second and not the
  // first.
  colors->link = QBColor{7, 0, 0, 0xEFBE};
  colors->linkName = util_clone_cstring("navy");
  stack.setLinkColors(colors);
  stack.setStackFiles("lib,lib.qb\n");
  bool ok = false;
  // A constructor has no return value, so `ok` reports whether the copy is complete. The object
  // has to be deleted either way.
  auto* copy = new QBStack(stack, ok);
  ASSERT_TRUE(ok);
  EXPECT_STREQ(copy->getName(), "Main");
  // A stack's id is also the last id it gave out. With the same value, new objects in the copy get
  // ids beyond those of the clones.
  EXPECT_EQ(copy->getId(), stack.getId());
  EXPECT_EQ(copy->getSubstacks(), nullptr);
  EXPECT_STREQ(copy->getTitle(), "The document");
  ASSERT_NE(copy->getLinkColors(), nullptr);
  EXPECT_NE(copy->getLinkColors(), stack.getLinkColors());
  EXPECT_EQ(copy->getLinkColors()->link.blue, 0xEFBE);
  // The pixel is reset, so the copy does not rely on a colour allocated for the source.
  EXPECT_EQ(copy->getLinkColors()->link.pixel, QB_PIXEL_UNALLOCATED);
  ASSERT_EQ(copy->getFontCount(), 1);
  // Different pointers show that the name was duplicated; a shared one would be freed by both
  // stacks.
  EXPECT_NE(copy->getFonts()[0].name, stack.getFonts()[0].name);
  // Controls are clones with the same ids; the cards refer to the clones.
  QBObject* shared = copy->getControls();
  ASSERT_NE(shared, nullptr);
  EXPECT_NE(shared, stack.getControls());
  EXPECT_EQ(shared->getId(), stack.getControls()->getId());
  EXPECT_EQ(shared->getOwner(), copy);
  ASSERT_NE(copy->getCards(), nullptr);
  EXPECT_EQ(copy->getCurrentCard(), copy->getCards());
  EXPECT_EQ(copy->getCards()->getId(), stack.getCards()->getId());
  // The ids are equal in both stacks, so this holds only if the cloned reference looks in the
  // copy's controls and not in the source's.
  EXPECT_EQ(copy->getCards()->getChildren()->resolve(), shared);
  // Inside the cloned groups every child keeps its id too.
  const auto* inner = static_cast<QBGroup*>(static_cast<QBGroup*>(shared)->getChildren());
  EXPECT_EQ(inner->getId(), static_cast<QBGroup*>(stack.getControls())->getChildren()->getId());
  EXPECT_EQ(inner->getChildren()->getId(),
            static_cast<QBGroup*>(static_cast<QBGroup*>(stack.getControls())->getChildren())->getChildren()->getId());
  // The copy writes what the source writes, less the substack.
  QBStack* sub = stack.getSubstacks();
  // A copy leaves substacks out. Removing one hands it back to the caller, who deletes it; after
  // that both stacks should write the same bytes.
  stack.removeSubstack(sub);
  delete sub;
  EXPECT_EQ(written(*copy), written(stack));
  delete copy;
}

TEST_F(StackRecord, ACopyWithoutANameIsNamedAfterTheClock) {
  QBStack stack;
  bool ok = false;
  QBStack copy(stack, ok);
  ASSERT_TRUE(ok);
  ASSERT_NE(copy.getName(), nullptr);
  // Only the prefix is compared, because the rest changes with the time.
  EXPECT_EQ(std::string(copy.getName()).rfind("Stack ", 0), 0u);
}

TEST_F(StackRecord, CopyingJoinsTheOutOfMemorySweep) {
  QBStack stack;
  Document::build(stack);
  stack.setStackFiles("lib,lib.qb\n");
  auto* colors = new QBLinkColors;
  colors->hiliteName = util_clone_cstring("red");
  stack.setLinkColors(colors);
  QBStack* copy = nullptr;
  QBSweepSteps steps;
  steps.work = [&] {
    bool ok = false;
    copy = new QBStack(stack, ok);
    // The pointer may be set while `ok` is false. That is a partly built copy, which undo deletes
    // like a full one.
    return copy != nullptr && ok;
  };
  steps.undo = [&] {
    delete copy;
    copy = nullptr;
  };
  qb_allocation_sweep("stack copy", steps);
}

}  // namespace
