// Stack files: the file the engine writes reads back byte for byte; damaged files
// are refused whole and leave nothing behind; loading answers a stack already open;
// a script file runs without a user interface; saving never loses the previous file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/engine/globals.h"
#include "core/script/globals.h"
#include "core/script/handlercall.h"
#include "core/stackfile/globals.h"
#include "core/stackfile/scrambler.h"
#include "core/stackfile/stackheader.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "platform/files.h"
#include "platform/globals.h"
#include "platform/stream.h"
#include "support/allocation_sweep.h"
#include "support/fault_sweep.h"
#include "support/stack_document.h"
#include "support/temp_folder.h"
#include "support/test_object.h"
#include "support/values.h"

namespace {

namespace fs = std::filesystem;

// The message for damage that has no more specific text of its own.
constexpr char kCorrupted[] = "stack is corrupted, check for ~ backup file";

// Gives each test a temporary folder, a dispatcher and the variables that results land in. Stacks
// that are loaded join the global list and stay there after the test body, until TearDown empties
// it; stacks made by rich_stack are outside the list and belong to the test.
class StackFileTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The globals hold addresses of the fixture's members, so what the dispatcher reports can be
    // read through result().
    QBresult = &result_;
    QBurlresult = &urlresult_;
    QBdispatcher = &dispatch_;
  }
  void TearDown() override {
    // The list is emptied while the dispatcher and the result variables are still in place. The
    // pointers are cleared afterwards, so that none of them outlives the members it points to.
    reset_stack_globals();
    QBdefaultstack = nullptr;
    QBdispatcher = nullptr;
    QBresult = nullptr;
    QBurlresult = nullptr;
    TempFolderTest::TearDown();
  }

  // A main stack with a script, stackFiles, a font and two substacks.
  static QBStack* rich_stack(const char* name = "Main") {
    auto* stack = new QBStack;
    stack->setName(name);
    stack->setScript("on mouseUp\n  get 1\nend mouseUp\n");
    stack->setStackFiles("Other,other.qb\n");
    stack->setFlag(true, QB_STACK_STACK_FILES);
    uint16_t index = 0;
    // Only the font's entry in the stack is wanted; the index it answers is not used.
    stack->findOrAddFont("Courier", 12, 0, index);
    for (const char* sub_name : {"Sub one", "Sub two"}) {
      auto* sub = new QBStack;
      sub->setName(sub_name);
      // From here the substack goes with the main stack; no test deletes one by itself.
      stack->addSubstack(sub);
    }
    return stack;
  }

  // Saves a stack that is not in the list and deletes it.
  std::string save_loose(QBStack* stack, const std::string& p) {
    // Uses up the stack: the caller's pointer is dead afterwards, and only the file and the
    // returned bytes remain. The status check is not fatal, so the stack is deleted after a failed
    // save as well.
    const QBStackFileStatus status = dispatch_.saveStack(stack, p.c_str());
    EXPECT_EQ(status, QBStackFileStatus::kOk) << result();
    delete stack;
    return read_file(p);
  }

  // Starts from a null pointer, so a caller that expects a failure can also check that no stack
  // was handed out.
  QBStack* load(const std::string& p, QBStackFileStatus expected = QBStackFileStatus::kOk) {
    QBStack* stack = nullptr;
    EXPECT_EQ(dispatch_.loadStack(p.c_str(), stack), expected) << result();
    return stack;
  }

  // Reads from memory, so a test can try hundreds of damaged variants without writing files. The
  // stream is closed before the return, so a temporary string is good enough for the bytes. The
  // default path names no real file.
  QBStackFileStatus read_bytes(const std::string& bytes, QBStack*& stack, const char* p = "/nowhere/x.qb") {
    QBStream* stream = os_open_memory_stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const QBStackFileStatus status = dispatch_.readStackFile(p, p, stream, stack);
    os_close_file(stream);
    return status;
  }

  // The list is a ring, so the walk ends when it meets its first node again. With two stacks n
  // becomes 1, then 2, and then next() gives the first one and the loop breaks; an empty list
  // gives 0.
  static uint32_t listed() {
    uint32_t n = 0;
    QBStack* first = QBmainstacks;
    for (QBStack* s = first; s != nullptr;) {
      ++n;
      s = static_cast<QBStack*>(s->next());
      if (s == first) break;
    }
    return n;
  }

  std::string result() { return value_of(&result_); }

  // A save into `p` that a fault (struck at `limit`) breaks: it fails as a full disk,
  // and the file saved before stays whole, with no backup left beside it.
  void expectFailedSave(QBStack* stack, const std::string& p, uint64_t limit) {
    // Only the save is in here, because the sweep takes the save and the check of what it left as
    // two separate steps.
    EXPECT_EQ(dispatch_.saveStack(stack, p.c_str()), QBStackFileStatus::kFailed) << limit;
  }
  void expectPreviousKept(const std::string& p, const std::string& previous, uint64_t limit) {
    EXPECT_EQ(result(), "Error writing stack (disk full?)") << limit;
    EXPECT_EQ(read_file(p), previous) << limit;
    EXPECT_FALSE(exists(p + "~")) << limit;
  }

  // Declared before dispatch_, so the variables are destroyed after it.
  QBVariable result_;
  QBVariable urlresult_;
  QBDispatch dispatch_;
};

TEST_F(StackFileTest, TheFileBeginsWithTheShellScriptHeaderAndReadsBackByteForByte) {
  const std::string first = path("main.qb");
  // The original is deleted by the save, so everything checked on the loaded stack must have come
  // from the file.
  const std::string bytes = save_loose(rich_stack(), first);
  ASSERT_GT(bytes.size(), 260u);
  EXPECT_EQ(bytes.substr(0, 31), "#!/bin/sh\n# Quillbox 2.4 stack\n");
  // Run by a shell, the file hands itself, as $0, and its arguments to qb.
  EXPECT_NE(bytes.find("exec qb $0 \"$@\"\n"), std::string::npos);
  // The shell text ends before offset 130 and zeros fill the gap up to 255. The four header bytes
  // at 255 to 258 follow, which puts the first tag at 259.
  EXPECT_EQ(bytes.substr(130, 125), std::string(125, '\0'));
  EXPECT_EQ(bytes.substr(255, 4), std::string("\0\x02\0\0", 4));  // charset, kind, no string
  EXPECT_EQ(bytes[259], QB_TAG_STACK);
  // A zero byte closes the file; the damage tests below overwrite or cut off this byte.
  EXPECT_EQ(bytes.back(), '\0');

  QBStack* back = load(first);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->getName(), "Main");
  EXPECT_STREQ(back->getFileName(), first.c_str());
  EXPECT_EQ(back->getOwner(), &dispatch_);
  EXPECT_TRUE(QBStack::isMainStackListed(back));
  ASSERT_NE(back->getSubstacks(), nullptr);
  EXPECT_STREQ(back->getSubstacks()->getName(), "Sub one");
  const std::string second = path("copy.qb");
  ASSERT_EQ(dispatch_.saveStack(back, second.c_str()), QBStackFileStatus::kOk) << result();
  // The two files have different paths and still the same bytes, so the path is not part of what
  // is written.
  EXPECT_EQ(read_file(second), bytes);
  EXPECT_STREQ(back->getFileName(), second.c_str());  // the stack now lives there
}

TEST_F(StackFileTest, ADocumentFileRoundTripsByteForBytePlainAndProtected) {
  // One document goes through both forms, so the protected file is held to the same checks as the
  // plain one.
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "protected" : "plain");
    auto* stack = new QBStack;
    Document::build(*stack);
    if (locked) {
      char* digest = scramble_password_digest(QBString::fromCString("secret"), "ninechars");
      ASSERT_NE(digest, nullptr);
      ASSERT_TRUE(stack->setPassword(digest, "ninechars"));
      // The digest still belongs to the test after setPassword and is freed here.
      engine_delete(digest);
    }
    const std::string first = path(locked ? "locked-document.qb" : "document.qb");
    const std::string bytes = save_loose(stack, first);
    ASSERT_GT(bytes.size(), 260u);
    EXPECT_EQ(bytes.substr(0, 31), "#!/bin/sh\n# Quillbox 2.4 stack\n");
    EXPECT_EQ(bytes.substr(130, 125), std::string(125, '\0'));
    EXPECT_EQ(bytes[259], locked ? QB_TAG_PROTECTED_STACK : QB_TAG_STACK);
    // The object's name must be readable in the plain file and must not appear in the protected
    // one, so the result of the search has to equal locked.
    EXPECT_EQ(bytes.find("shared background") == std::string::npos, locked);

    QBStack* back = load(first);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->getName(), "Main");
    EXPECT_EQ(back->isUnlocked(), !locked);
    // Two cards share one background object; the substack has its own card.
    QBCard* one = back->getCards();
    ASSERT_NE(one, nullptr);
    QBCard* two = qb_next(one);
    ASSERT_NE(one->getChildren(), nullptr);
    ASSERT_NE(two->getChildren(), nullptr);
    // Comparing pointers, not names, tells one shared object from two equal copies. The name is
    // checked afterwards.
    EXPECT_EQ(one->getChildren()->resolve(), two->getChildren()->resolve());
    EXPECT_STREQ(one->getChildren()->resolve()->getName(), "shared background");
    ASSERT_NE(back->getSubstacks(), nullptr);
    EXPECT_STREQ(back->getSubstacks()->getCards()->getName(), "sub card");
    one->clearReferences();
    two->clearReferences();

    const std::string second = path(locked ? "locked-again.qb" : "again.qb");
    ASSERT_EQ(dispatch_.saveStack(back, second.c_str()), QBStackFileStatus::kOk) << result();
    EXPECT_EQ(read_file(second), bytes);
    // Both rounds use a stack called Main. If the first stayed open, loading the second file would
    // meet an open stack of that name and could answer that one instead.
    dispatch_.deleteStack(back, true);
  }
}

TEST_F(StackFileTest, AProtectedStackRoundTrips) {
  char* digest = scramble_password_digest(QBString::fromCString("secret"), "ninechars");
  ASSERT_NE(digest, nullptr);
  QBStack* stack = rich_stack("Locked");
  ASSERT_TRUE(stack->setPassword(digest, "ninechars"));
  engine_delete(digest);
  const std::string p = path("locked.qb");
  const std::string bytes = save_loose(stack, p);
  EXPECT_EQ(bytes[259], QB_TAG_PROTECTED_STACK);
  EXPECT_EQ(bytes.find("Locked"), std::string::npos);
  QBStack* back = load(p);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->getName(), "Locked");
  // No key may stay in the global after a load; the damage test asks the same after a failure.
  EXPECT_EQ(QBfilekey, nullptr);
  const std::string again = path("again.qb");
  ASSERT_EQ(dispatch_.saveStack(back, again.c_str()), QBStackFileStatus::kOk) << result();
  // No password is given between the load and this save, so a stack that is still locked can be
  // written again without loss.
  EXPECT_EQ(read_file(again), bytes);
}

TEST_F(StackFileTest, TheHomeStackLeadsTheListOwnsTheOthersAndLoadsOnce) {
  const std::string other = path("other.qb");
  save_loose(rich_stack("Other"), other);
  // A home file: the same stack bytes after a home-kind header.
  std::string home_bytes = save_loose(rich_stack("Home"), path("h.qb"));
  // Seven bytes take the place of three: the kind becomes 1 and the header grows by four bytes,
  // which moves the stack's tag from 259 to 263.
  home_bytes.replace(256, 3, std::string("\x01\0\0\0\0\0\0", 7));
  const std::string home_path = write_file("qbhome.qb", home_bytes);

  // The ordinary stack is opened first on purpose: the home stack then has to move ahead of a
  // stack already listed and become its owner.
  QBStack* first = load(other);
  QBStack* home = load(home_path);
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(QBStack::getHomeStack(), home);
  EXPECT_EQ(home->getOwner(), &dispatch_);
  EXPECT_EQ(first->getOwner(), home);
  EXPECT_NE(dispatch_.getFlags() & QB_DISPATCH_HOME_LOADED, 0u);

  // An ordinary file that is already open is answered with its stack, but a second load of the
  // home file is an error and leaves the list as it was.
  EXPECT_EQ(load(home_path, QBStackFileStatus::kFailed), nullptr);
  EXPECT_EQ(result(), "home stack already loaded");
  EXPECT_EQ(listed(), 2u);

  // Saved again it is a home file.
  const std::string saved = path("home-again.qb");
  ASSERT_EQ(dispatch_.saveStack(home, saved.c_str()), QBStackFileStatus::kOk) << result();
  // The kind and the longer header survive the round trip, not only the stack behind them.
  EXPECT_EQ(read_file(saved), home_bytes);
}

TEST_F(StackFileTest, DamagedFilesFailWholeAndLeaveNothingBehind) {
  const std::string good = save_loose(rich_stack(), path("good.qb"));
  std::string newer = good;
  // Only the version digits change and the length stays the same, so the version is the sole
  // reason to refuse this file.
  newer.replace(newer.find("2.4"), 3, "2.5");
  std::string transfer = good;
  // One line end becomes two bytes, as a text-mode transfer would do, and every later byte moves
  // along by one.
  transfer.replace(transfer.find("\n# Quillbox"), 1, "\r\n");
  std::string unknown_tag = good;
  unknown_tag[259] = 9;  // no stack begins with a button's hilite
  std::string no_end = good;
  no_end.back() = 4;  // a card where the end belongs
  struct Case {
    const char* what;
    std::string bytes;
    const char* result;
  };
  const Case cases[] = {
      {"newer version", newer, "stack was produced by a newer version"},
      {"text transfer", transfer, "stack was corrupted by a non-binary file transfer"},
      {"unknown tag", unknown_tag, kCorrupted},
      {"no end byte", no_end, kCorrupted},
      {"trailing junk after the end", good.substr(0, good.size() - 1) + std::string("\x05\0", 2), kCorrupted},
  };
  // One stack is open, so that a file without a header is no script.
  load(path("good.qb"));
  // Counted once the open stack is in place, so that its own blocks are part of the baseline.
  const uint64_t before = engine_live_blocks();
  for (const Case& c : cases) {
    QBStack* stack = nullptr;
    EXPECT_EQ(read_bytes(c.bytes, stack), QBStackFileStatus::kFailed) << c.what;
    EXPECT_EQ(stack, nullptr) << c.what;
    EXPECT_EQ(result(), c.result) << c.what;
    EXPECT_EQ(listed(), 1u) << c.what;
    EXPECT_EQ(QBfilekey, nullptr) << c.what;
    // The error text may hold memory of its own and must go before the blocks are counted.
    result_.clear(true);
    EXPECT_EQ(engine_live_blocks(), before) << c.what;
  }
}

TEST_F(StackFileTest, AFileCutAtAnyByteIsRefused) {
  char* digest = scramble_password_digest(QBString::fromCString("pw"), "ninechars");
  QBStack* stack = rich_stack();
  // A protected file is used, so the cuts also fall inside scrambled data.
  stack->setPassword(digest, "ninechars");
  engine_delete(digest);
  const std::string good = save_loose(stack, path("good.qb"));
  // Keeps one stack open for the whole sweep, so a piece too short to hold the header is not taken
  // for a script to run.
  load(path("good.qb"));
  const uint64_t before = engine_live_blocks();
  // Runs from 0, an empty stream, to one less than the size, where only the closing zero byte is
  // missing.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    QBStack* back = nullptr;
    const QBStackFileStatus status = read_bytes(good.substr(0, cut), back);
    EXPECT_EQ(status, QBStackFileStatus::kFailed) << cut;
    EXPECT_EQ(back, nullptr) << cut;
    // Some message must be there at every cut; the exact text is left to the tests with fixed
    // damage.
    EXPECT_FALSE(result().empty()) << cut;
    EXPECT_EQ(listed(), 1u) << cut;
    result_.clear(true);
    EXPECT_EQ(engine_live_blocks(), before) << cut;
  }
  EXPECT_EQ(dispatch_.getFlags() & QB_DISPATCH_HOME_LOADED, 0u);
}

// A stack file cut short on disk, opened by its path as go and start-up open it,
// says that it is corrupted and where a whole copy may be.
TEST_F(StackFileTest, AStackFileCutOnDiskSaysItIsCorrupted) {
  const std::string good = save_loose(rich_stack(), path("whole.qb"));
  // Makes sure that 256 and 300 really cut the file.
  ASSERT_GT(good.size(), 300u);
  // A length of 256 keeps the charset byte at 255 and loses the kind that follows it. The casts
  // are needed because all values in the braces must have one type.
  for (size_t cut : {size_t{256}, size_t{300}, good.size() / 2, good.size() - 1}) {
    const std::string p = write_file("cut.qb", good.substr(0, cut));
    QBStack* stack = nullptr;
    EXPECT_EQ(dispatch_.loadStack(p.c_str(), stack), QBStackFileStatus::kFailed) << cut;
    EXPECT_EQ(stack, nullptr) << cut;
    EXPECT_EQ(result(), kCorrupted) << cut;
    result_.clear(true);
    // The same file goes through the second entry point, which reports by a null pointer and must
    // leave the same text.
    EXPECT_EQ(dispatch_.loadStackFile(p.c_str()), nullptr) << cut;
    EXPECT_EQ(result(), kCorrupted) << cut;
    result_.clear(true);
    // No stack is open in this test, and still the cut file is reported as damaged and not tried
    // as a script.
    EXPECT_EQ(listed(), 0u) << cut;
  }
}

TEST_F(StackFileTest, AFailedHomeLoadLeavesTheHomeBitClear) {
  std::string home_bytes = save_loose(rich_stack("Home"), path("h.qb"));
  home_bytes.replace(256, 3, std::string("\x01\0\0\0\0\0\0", 7));
  QBStack* stack = nullptr;
  // Three bytes are missing at the end, so the header has already announced a home file when the
  // read fails.
  EXPECT_EQ(read_bytes(home_bytes.substr(0, home_bytes.size() - 3), stack), QBStackFileStatus::kFailed);
  EXPECT_EQ(dispatch_.getFlags() & QB_DISPATCH_HOME_LOADED, 0u);
  // This is the real proof: had the bit stayed set, the whole file would be refused as a home
  // stack already loaded.
  EXPECT_EQ(read_bytes(home_bytes, stack), QBStackFileStatus::kOk) << result();
  EXPECT_EQ(QBStack::getHomeStack(), stack);
}

TEST_F(StackFileTest, LoadingTheSameFileTwiceAnswersTheOpenStack) {
  const std::string p = path("main.qb");
  save_loose(rich_stack(), p);
  QBStack* first = load(p);
  ASSERT_NE(first, nullptr);
  // The pointer must be the same one; a fresh copy of the stack would not do.
  EXPECT_EQ(load(p), first);
  EXPECT_EQ(listed(), 1u);
}

TEST_F(StackFileTest, WhileFileAccessIsDisabledScriptsReadNoStackFile) {
  const std::string p = path("data.qb");
  save_loose(rich_stack(), p);
  {
    // go, start using, there is a stack and stackFiles all load through here.
    QBSavedGlobal<bool> secure(QBnofiles, true);
    // The two entry points differ here: loadStackFile obeys the flag, while loadStack does not.
    EXPECT_EQ(dispatch_.loadStackFile(p.c_str()), nullptr);
    EXPECT_EQ(listed(), 0u);
    // A stack named on the command line still opens.
    EXPECT_NE(load(p), nullptr);
  }
  // The saved global has its former value again once the inner scope ends, so the same call now
  // succeeds.
  EXPECT_NE(dispatch_.loadStackFile(p.c_str()), nullptr);
}

TEST_F(StackFileTest, AnotherFileWithAnOpenStacksNameAsksTheScriptsToReload) {
  save_loose(rich_stack(), path("main.qb"));
  const std::string elsewhere = path("elsewhere.qb");
  // Both files hold a stack called Main, so only the path tells them apart.
  save_loose(rich_stack(), elsewhere);
  QBStack* open = load(path("main.qb"));
  QBTestObject top(QB_TYPE_CONTROL, "control", nullptr, 1, "top");
  QBTestObject asker(QB_TYPE_STACK, "stack", &top, 2, "asker");
  // The message goes to the default stack, so a recording object stands in for it. It has no
  // script, so nothing removes the open stack.
  QBdefaultstack = &asker;
  EXPECT_EQ(load(elsewhere), open);  // the handler did not remove it
  ASSERT_FALSE(asker.calls.empty());
  EXPECT_EQ(asker.calls.back().name, "reloadStack");
  EXPECT_EQ(asker.calls.back().params, 2u);
  EXPECT_EQ(listed(), 1u);
  // The open stack keeps its own path; the refused file must not rename it.
  EXPECT_STREQ(open->getFileName(), path("main.qb").c_str());
}

TEST_F(StackFileTest, AScriptFileFirstRunsWithoutAUserInterface) {
  const std::string p = write_file("script.qs", "on startUp\n  return \"\" with \"started\"\nend startUp");
  QBStack* stack = load(p);
  ASSERT_NE(stack, nullptr);
  EXPECT_TRUE(QBnoui);
  // The stack takes its name from the file, without the extension: script.qs gives "script".
  EXPECT_STREQ(stack->getName(), "script");
  EXPECT_EQ(QBstaticdefaultstack, stack);
  EXPECT_EQ(QBdefaultstack, stack);
  EXPECT_EQ(stack->getOwner(), &dispatch_);
  // Once a stack is open another plain file is no stack.
  const std::string other = write_file("text.txt", "just text\n");
  EXPECT_EQ(load(other, QBStackFileStatus::kFailed), nullptr);
  EXPECT_EQ(result(), "file is not a stack");
}

TEST_F(StackFileTest, AScriptWithoutHandlersFailsAndLeavesNoStack) {
  // Output to stderr is captured only to keep it out of the test's own; its text is not compared.
  testing::internal::CaptureStderr();
  const std::string p = write_file("empty.qs", "\n\n");
  EXPECT_EQ(load(p, QBStackFileStatus::kFailed), nullptr);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(listed(), 0u);
  // A stack made for the script must not stay behind as the default either.
  EXPECT_EQ(QBdefaultstack, nullptr);
}

TEST_F(StackFileTest, DeleteStackMovesTheDefaultStacksOn) {
  save_loose(rich_stack("One"), path("one.qb"));
  save_loose(rich_stack("Two"), path("two.qb"));
  QBStack* one = load(path("one.qb"));
  QBStack* two = load(path("two.qb"));
  // Both defaults point at the stack about to be deleted, so each of them would dangle if it were
  // not moved to the one that remains.
  QBstaticdefaultstack = two;
  QBdefaultstack = two;
  dispatch_.deleteStack(two, true);
  EXPECT_EQ(QBstaticdefaultstack, one);
  EXPECT_EQ(QBdefaultstack, one);
  EXPECT_EQ(listed(), 1u);
}

TEST_F(StackFileTest, SavingRefusesWhatItCannotWriteAndLeavesWhatItDoesNotOwn) {
  QBStack stack;
  stack.setName("Nameless");
  // The stack was never loaded or saved, so it has no file name to fall back on when the path is
  // null.
  EXPECT_EQ(dispatch_.saveStack(&stack, nullptr), QBStackFileStatus::kFailed);
  EXPECT_EQ(result(), "stack does not have a filename");
  const std::string locked = write_file("locked.qb", "previous");
  ASSERT_TRUE(os_set_permissions(locked.c_str(), 0444));
  EXPECT_EQ(dispatch_.saveStack(&stack, locked.c_str()), QBStackFileStatus::kFailed);
  EXPECT_EQ(result(), "can't open stack file, no permission");
  EXPECT_EQ(read_file(locked), "previous");
  // An empty name stands for the folder itself, which cannot be opened as a file to write.
  EXPECT_EQ(dispatch_.saveStack(&stack, path("").c_str()), QBStackFileStatus::kFailed);
  EXPECT_EQ(result(), "can't open stack file, no permission");
  // A missing parent folder gives the shorter message, without the part about permission.
  EXPECT_EQ(dispatch_.saveStack(&stack, path("no/such/folder.qb").c_str()), QBStackFileStatus::kFailed);
  EXPECT_EQ(result(), "can't open stack file");
  // A folder with something in it occupies the backup's name, so it can be neither overwritten nor
  // removed like a file.
  fs::create_directories(path("busy.qb~/inside"));
  write_file("busy.qb", "previous");
  // What holds the backup's name is no backup of this file: it stays.
  EXPECT_EQ(dispatch_.saveStack(&stack, path("busy.qb").c_str()), QBStackFileStatus::kOk) << result();
  EXPECT_TRUE(fs::is_directory(path("busy.qb~/inside")));
}

TEST_F(StackFileTest, ASaveInterruptedAtEveryWriteKeepsThePreviousFile) {
  const std::string p = path("main.qb");
  const std::string previous = save_loose(rich_stack("Previous"), p);
  QBStack* stack = rich_stack("Replacement");
  // A full save under another name measures the file, which bounds the sweep, and leaves the
  // previous file alone.
  const uint64_t size = read_file([&] {
    const std::string probe = path("probe.qb");
    EXPECT_EQ(dispatch_.saveStack(stack, probe.c_str()), QBStackFileStatus::kOk);
    return probe;
  }()).size();
  // The first step saves while the fault is set; the second looks at what is left on disk for the
  // same limit.
  qb_fault_sweep(QBFaultKind::kDiskFull, size, [&](uint64_t limit) { expectFailedSave(stack, p, limit); },
                 [&](uint64_t limit) { expectPreviousKept(p, previous, limit); });
  // These faults strike after the writes themselves have succeeded. A save that looked only at its
  // writes would report success here and replace the good file.
  for (void (*fail)() : {stream_fail_next_flush, stream_fail_next_close}) {
    fail();
    EXPECT_EQ(dispatch_.saveStack(stack, p.c_str()), QBStackFileStatus::kFailed);
    // The failures are ended before the file is read back, so that the check itself is not
    // disturbed.
    stream_end_failures();
    EXPECT_EQ(read_file(p), previous);
  }
  EXPECT_STREQ(stack->getFileName(), path("probe.qb").c_str());  // failed saves move nothing
  // The same stack object is saved after all the failures, which shows that they left it fit to be
  // written.
  ASSERT_EQ(dispatch_.saveStack(stack, p.c_str()), QBStackFileStatus::kOk) << result();
  EXPECT_NE(read_file(p), previous);
  EXPECT_FALSE(exists(p + "~"));
  delete stack;
}

TEST_F(StackFileTest, ASaveWhoseBytesNeverReachTheFileKeepsThePreviousFile) {
  const std::string p = path("main.qb");
  const std::string previous = save_loose(rich_stack("Previous"), p);
  QBStack* stack = rich_stack("Replacement");
  const std::string probe = path("probe.qb");
  ASSERT_EQ(dispatch_.saveStack(stack, probe.c_str()), QBStackFileStatus::kOk);
  // The size comes from the probe file, so main.qb still holds the previous stack when the sweep
  // begins.
  const uint64_t size = read_file(probe).size();
  // The file system takes only the first `limit` bytes the stream hands it.
  qb_fault_sweep(QBFaultKind::kWriteError, size, [&](uint64_t limit) { expectFailedSave(stack, p, limit); },
                 [&](uint64_t limit) { expectPreviousKept(p, previous, limit); });
  delete stack;
}

TEST_F(StackFileTest, ReadingJoinsTheOutOfMemorySweep) {
  char* digest = scramble_password_digest(QBString::fromCString("pw"), "ninechars");
  QBStack* stack = rich_stack();
  stack->setPassword(digest, "ninechars");
  engine_delete(digest);
  const std::string bytes = save_loose(stack, path("sweep.qb"));
  QBStack* back = nullptr;
  QBSweepSteps steps;
  // The sweep repeats this step with allocations failing from different points on, so it has to
  // start from the same state each time and report plainly whether the stack was read.
  steps.work = [&] { return read_bytes(bytes, back, "/sweep.qb") == QBStackFileStatus::kOk; };
  // Applies to runs in which the read succeeded; failFrom in the messages tells which run broke.
  steps.checkSuccess = [&](const QBSweepRun& run) {
    ASSERT_NE(back, nullptr) << run.failFrom;
    EXPECT_STREQ(back->getName(), "Main") << run.failFrom;
    EXPECT_EQ(listed(), 1u) << run.failFrom;
  };
  // Empties the list, so the next run does not find Main already open, and drops the pointer to
  // the stack that went with it.
  steps.undo = [&] {
    reset_stack_globals();
    back = nullptr;
    result_.clear(true);
  };
  qb_allocation_sweep("stack file", steps);
}

TEST_F(StackFileTest, StartupRunsAScriptFileAndSendsItStartUp) {
  // The program folder checked below is derived from this command name by dropping its last part:
  // "/opt/qb/bin/qb" gives "/opt/qb/bin".
  QBcmdname = "/opt/qb/bin/qb";
  const std::string p = write_file("run.qs", "on startUp\n  return \"\" with \"started\"\nend startUp\n");
  EXPECT_EQ(dispatch_.startup(p.c_str()), QBStackFileStatus::kOk) << result();
  EXPECT_TRUE(QBnoui);
  // The value after "with" arrives in the second result variable, which shows that the startUp
  // handler has run and not merely been loaded.
  EXPECT_EQ(value_of(&urlresult_), "started");
  EXPECT_STREQ(dispatch_.getProgramFolder(), "/opt/qb/bin");
  ASSERT_NE(dispatch_.getStartFolder(), nullptr);
  // The global outlives the fixture, so it is cleared for the tests that follow.
  QBcmdname = nullptr;
}

TEST_F(StackFileTest, StartupLoadsTheNamedStackAndGoesOnWithoutTools) {
  const std::string p = path("main.qb");
  save_loose(rich_stack(), p);
  EXPECT_EQ(dispatch_.startup(p.c_str()), QBStackFileStatus::kOk) << result();
  ASSERT_NE(QBmainstacks, nullptr);
  EXPECT_STREQ(QBmainstacks->getName(), "Main");
  // With no other stack open, the named one becomes the default in both globals.
  EXPECT_EQ(QBstaticdefaultstack, QBmainstacks);
  EXPECT_EQ(QBdefaultstack, QBmainstacks);
  // A real stack file keeps the user interface; in the test above a script file turned it off.
  EXPECT_FALSE(QBnoui);
}

TEST_F(StackFileTest, StartupReportsAStackThatCannotLoad) {
  // The error line begins with the command name, so it has to be known for the exact comparison
  // below.
  QBcmdname = "qb";
  testing::internal::CaptureStderr();
  EXPECT_EQ(dispatch_.startup(path("missing.qb").c_str()), QBStackFileStatus::kFailed);
  // At start-up the failure is written to stderr, along with the path that was asked for.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "qb: Can't load stack or script " + path("missing.qb") + "\n");
  EXPECT_EQ(QBmainstacks, nullptr);
  QBcmdname = nullptr;
}

}  // namespace
