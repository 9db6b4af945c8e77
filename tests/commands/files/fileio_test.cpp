// The file and process commands run from compiled handlers: open, close, read, write
// and seek of files in a temporary folder, child processes, and kill.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "commands/files/close.h"
#include "commands/files/kill.h"
#include "commands/files/open.h"
#include "commands/files/read.h"
#include "commands/files/seek.h"
#include "commands/files/write.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/engine/openfiles.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "core/script/nodefactory.h"
#include "core/values/variable.h"
#include "platform/globals.h"
#include "platform/os.h"
#include "platform/stream.h"
#include "support/allocation_sweep.h"
#include "support/script_fixture.h"
#include "support/temp_folder.h"
#include "support/test_object.h"
#include "support/values.h"

namespace {

QBString str(const char* text) { return QBString::fromCString(text); }

class FileCommandsTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    QBparseerrors.clear();
    QBexecerrors.clear();
    QBresult = &result_;
  }
  void TearDown() override {
    io_close_all_open_files();
    io_close_all_processes();
    QBresult = nullptr;
    QBnofiles = false;
    QBparseerrors.clear();
    QBexecerrors.clear();
    TempFolderTest::TearDown();
  }

  // Runs `body` as handler h of the card with "F" standing for the quoted path of
  // file "f" of the folder. Returns the global "out" and the result after the last
  // command, as "out|result", or "<error ...>" when the handler failed.
  std::string run(const std::string& body) {
    std::string text = body;
    const std::string quoted = "\"" + path("f") + "\"";
    for (size_t at = text.find('F'); at != std::string::npos; at = text.find('F', at + quoted.size())) {
      text.replace(at, 1, quoted);
    }
    script_ = "on h\nglobal out\nput empty into out\n" + text + "\nend h\n";
    card_.setScript(script_.c_str());
    result_.clear(true);
    QBexecerrors.clear();
    const QBMessageStatus status = card_.handleMessage(QB_HANDLER_MESSAGE, str("h"), nullptr, false, false);
    if (status != QBMessageStatus::kHandled) {
      return "<error " + error_text(QBparseerrors) + "|" + error_text(QBexecerrors) + ">";
    }
    return value_of(QBHandlerlist::findGlobal(str("out"))) + "|" + value_of(&result_);
  }

  // Undoes a run for the allocation sweep: its open files, compiled script, globals,
  // result and errors.
  void undoRun() {
    io_close_all_open_files();
    card_.setScript("");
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

  // The allocation sweep of `body`: a run succeeds when the script ends without an
  // error, and `check` sees what it left in out and the result. Each run's files and
  // processes go after it.
  uint64_t sweepScript(const char* what, const std::string& body,
                       const std::function<void(const std::string& got, const QBSweepRun&)>& check) {
    std::string got;
    QBSweepSteps steps;
    steps.work = [&] {
      got = run(body);
      return got.rfind("<error", 0) != 0;
    };
    steps.checkSuccess = [&](const QBSweepRun& sweep) { check(got, sweep); };
    steps.undo = [&] {
      io_close_all_processes();
      undoRun();
      got.clear();
      got.shrink_to_fit();
    };
    return qb_allocation_sweep(what, steps);
  }

  QBVariable result_{str("result")};
  std::string script_;
  QBTestObject root_{QB_TYPE_CONTROL, "control", nullptr, 100, "root"};
  QBTestObject stack_{QB_TYPE_STACK, "stack", &root_, 1, "s"};
  QBTestObject card_{QB_TYPE_CARD, "card", &stack_, 2, "c"};
};

struct Case {
  const char* body;
  const char* expected;  // out|result
};

TEST_F(FileCommandsTest, FactoryMakesTheFileCommands) {
  const auto made = [](uint16_t id) { return std::unique_ptr<QBStatement>(new_statement(id)); };
  EXPECT_NE(dynamic_cast<QBOpen*>(made(QB_CMD_OPEN).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBClose*>(made(QB_CMD_CLOSE).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBRead*>(made(QB_CMD_READ).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBWrite*>(made(QB_CMD_WRITE).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBSeek*>(made(QB_CMD_SEEK).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBKill*>(made(QB_CMD_KILL).get()), nullptr);
}

TEST_F(FileCommandsTest, TextReads) {
  const Case cases[] = {
      // A CR ends a line and the byte after it is put back; CR LF is one line end.
      {"read from file F for 2 lines\nput it into out", "a\rb\n|"},
      {"read from file F for 1 line\nread from file F for 1 line\nput it into out", "b\n|"},
      {"read from file F until empty\nput it into out", "a\rb\nc,d e\r\nf|eof"},
      {"read from file F until numToChar(4)\nput it into out", "a\rb\nc,d e\r\nf|eof"},
      {"read from file F until \",\"\nput it into out", "a\rb\nc,|"},
      {"read from file F for 1 item\nput it into out", "a\rb\nc,|"},
      {"read from file F for 9 lines\nput it into out", "a\rb\nc,d e\rf|eof"},
      {"read from file F at 1 for 3 chars\nput it into out", "a\rb|"},
      {"read from file F at -1 for 3 chars\nput it into out", "f|eof"},
      {"read from file F at eof for 3 chars\nput it into out", "|eof"},
      {"read from file F at 5 for 2 words\nput it into out", "c,d e\r|"},
      {"read from file F for 0 lines\nput it into out", "|"},
      // A delimited read at the end takes nothing.
      {"read from file F until empty\nread from file F until \",\"\nput it into out", "|eof"},
      {"read from file F until \"zz\" in 1 second\nput it into out", "a\rb\nc,d e\r\nf|eof"},
      // Each read's text stays whole beside the next one's, and the file's name may
      // come from a variable.
      {"read from file F for 1 line\nput it into a\nread from file F for 2 chars\n"
       "put a & \"/\" & it into out", "a\r/b\n|"},
      {"read from file F for 1 line\nget it\nread from file F for 1 line\nput it & it into out",
       "b\nb\n|"},
      {"put F into n\nread from file n for 1 word\nread from file n until empty\nput it into out",
       "b\nc,d e\r\nf|eof"},
  };
  write_file("f", "a\rb\nc,d e\r\nf");
  // A mapped file is scanned in memory, an unmapped one byte by byte: the same reads.
  for (const bool mapped : {true, false}) {
    QBusemmap = mapped;
    for (const Case& c : cases) {
      const std::string body = std::string("open file F for binary read\n") + c.body;
      EXPECT_EQ(run(body), c.expected) << c.body << (mapped ? " (mapped)" : "");
    }
  }
  QBusemmap = true;
}

// Reads of every kind over a mapped file and through the handle, each allocation
// failing in turn: a run that succeeds read everything.
TEST_F(FileCommandsTest, ReadsSurviveTheAllocationSweep) {
  write_file("f", "one\rtwo\r\nthree,four five\n\x01\x02\x03\x04zz");
  const std::string body =
      "open file F for binary read\n"
      "read from file F for 1 line\nput it after out\n"
      "read from file F until return\nput it after out\n"
      "read from file F for 1 item\nput it after out\n"
      "read from file F for 2 words\nput it after out\n"
      "read from file F for 2 uint1\nput it after out\n"
      "read from file F for 1 uint2\nput it after out\n"
      "read from file F until \"zz\"\nput it after out\n"
      "read from file F at 1 for 3 chars\nput it after out\n"
      "read from file F until empty\nput the number of chars in it after out\n"
      "close file F";
  const std::string expected = "one\rtwo\rthree,four five\n1,2772zzone28|";
  for (const bool mapped : {true, false}) {
    QBusemmap = mapped;
    ASSERT_EQ(run(body), expected) << (mapped ? "mapped" : "through the handle");
    undoRun();
    EXPECT_GT(sweepScript(mapped ? "reading a mapped file" : "reading a file", body,
                          [&](const std::string& got, const QBSweepRun& sweep) {
                            EXPECT_EQ(got, expected) << qb_fault_words(sweep.kind) << sweep.failFrom;
                          }),
              1u);
  }
  QBusemmap = true;
}

// Writes of text and binary numbers, at a place and appended, each allocation failing
// in turn and alone: a run that succeeds left the whole file.
TEST_F(FileCommandsTest, WritesSurviveTheAllocationSweep) {
  const std::string body =
      "open file F for binary write\nwrite \"abc,\" & 12345 to file F\nclose file F\n"
      "open file F for binary update\nseek to 1 in file F\nwrite \"66,67\" to file F as uint1\n"
      "close file F\nopen file F for append\nwrite \"z\" to file F\nclose file F\n"
      "put \"done\" && there is a file F into out";
  ASSERT_EQ(run(body), "done true|");
  ASSERT_EQ(read_file(path("f")), "aBC,12345z");
  undoRun();
  EXPECT_GT(sweepScript("writing a file", body,
                        [&](const std::string& got, const QBSweepRun& sweep) {
                          EXPECT_EQ(got, "done true|") << qb_fault_words(sweep.kind) << sweep.failFrom;
                          EXPECT_EQ(read_file(path("f")), "aBC,12345z") << qb_fault_words(sweep.kind) << sweep.failFrom;
                        }),
            1u);
}

// A delimiter of several bytes is found at its first place, a carriage return also
// standing for a line feed that begins it, over a mapped file as through the handle.
TEST_F(FileCommandsTest, LongDelimitersEndAtTheirFirstPlace) {
  const Case cases[] = {
      {"until \"aab\"", "xaaab|"},
      {"until \"ab\"", "xaaab|"},
      {"until \"aabz\"", "xaaabyaabz|"},
      {"until \"abab\"", "xaaabyaabz\r\ncd\nce|eof"},
      {"until numToChar(10) & \"c\"", "xaaabyaabz\r\nc|"},
      {"until numToChar(10) & numToChar(10)", "xaaabyaabz\r\n|"},
      {"until numToChar(10) & \"y\"", "xaaabyaabz\r\ncd\nce|eof"},
      {"until \"a\" & numToChar(10)", "xaaabyaabz\r\ncd\nce|eof"},
      {"until \"aab\"\nread from file F until \"aab\"", "yaab|"},
      {"until \"e\" & numToChar(10)", "xaaabyaabz\r\ncd\nce|eof"},
  };
  write_file("f", "xaaabyaabz\r\ncd\nce");
  for (const bool mapped : {true, false}) {
    QBusemmap = mapped;
    for (const Case& c : cases) {
      const std::string body = std::string("open file F for binary read\nread from file F ") + c.body +
                               "\nput it into out";
      EXPECT_EQ(run(body), c.expected) << c.body << (mapped ? " (mapped)" : "");
      io_close_all_open_files();
    }
  }
  QBusemmap = true;
}

// While memory is low the system reads nothing: every form of read gives an empty
// text and its error, never bytes of its block that no read filled.
TEST_F(FileCommandsTest, ReadsWhileMemoryIsLowGiveNoBytes) {
  write_file("f", "one,two\nthree four five six");
  const char* const forms[] = {
      "for 20 chars", "for 3 uint1", "for 2 lines", "for 2 items", "for 2 words",
      "until \"six\"", "until \",\"", "until empty",
  };
  for (const bool mapped : {true, false}) {
    QBusemmap = mapped;
    for (const char* form : forms) {
      QBlowmemory = true;
      const std::string got = run(std::string("open file F for binary read\nread from file F ") + form +
                                  "\nput it into out");
      QBlowmemory = false;
      io_close_all_open_files();
      EXPECT_EQ(got, "|error reading file") << form << (mapped ? " (mapped)" : "");
    }
  }
  QBusemmap = true;
}

TEST_F(FileCommandsTest, TextModeTurnsLineEndsIntoLineFeeds) {
  write_file("f", std::string("a\rb\r\nc\0d", 8));
  EXPECT_EQ(run("open file F for read\nread from file F until empty\nput it into out"), "a\nb\nc d|eof");
  io_close_all_open_files();
  EXPECT_EQ(run("open file F for write\nwrite \"x\" & numToChar(10) & \"y\" to file F\nclose file F"), "|");
  // The platform's line end: CR LF on Windows, a line feed as it is elsewhere.
  EXPECT_EQ(read_file(path("f")), os_text_crlf() ? "x\r\ny" : "x\ny");
}

TEST_F(FileCommandsTest, WritePositionsAndModes) {
  const Case cases[] = {
      {"open file F for write\nwrite \"abc\" to file F\nwrite \"X\" to file F at 0\nclose file F", "|"},
      {"open file F for append\nwrite \"de\" to file F\nclose file F", "|"},
      {"open file F for update\nwrite \"Y\" to file F at -1\nread from file F at 1 for 9 chars\n"
       "put it into out\nclose file F",
       "XbcdY|"},
      {"open file F for binary update\nseek to 1 in file F\nwrite \"Q\" to file F\nseek rel 1 in file F\n"
       "read from file F for 9 chars\nput it into out\nclose file F",
       "dY|"},
      {"open file F for write\nwrite \"a\" to file F at \"x\"", "|error seeking in file"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.body), c.expected) << c.body;
  // A write-only file is cut after what was written unless it was repositioned.
  EXPECT_EQ(read_file(path("f")), "");
  EXPECT_EQ(run("open file F for write\nwrite \"abcdef\" to file F\nclose file F\n"
                "open file F for append\nseek to 2 in file F\nwrite \"Z\" to file F\nclose file F"),
            "|");
  EXPECT_EQ(read_file(path("f")), "abZdef");
}

TEST_F(FileCommandsTest, BinaryNumbersReadBackAsWritten) {
  const Case cases[] = {
      {"write \"1,2\" to file F as int2", "1,2"},
      {"write \"-1,255\" to file F as int1", "-1,-1"},
      {"write \"70000,-5\" to file F as int4", "70000,-5"},
      {"write \"4294967295,7\" to file F as uint4", "4294967295,7"},
      {"write \"-3,5000000000\" to file F as int8", "-3,5000000000"},
      {"write \"1.5,-0.25\" to file F as real8", "1.5,-0.25"},
      {"write \"2.5\" to file F as real4", "2.5"},
  };
  for (const Case& c : cases) {
    std::string body = c.body;
    const std::string unit = body.substr(body.rfind(' ') + 1);
    const std::string script = "open file F for binary write\n" + body + "\nclose file F\n" +
                               "open file F for binary read\nread from file F for 3 " + unit +
                               "\nput it into out";
    EXPECT_EQ(run(script), std::string(c.expected) + "|eof") << c.body;
  }
  EXPECT_EQ(run("open file F for binary write\nwrite \"1,2\" to file F as int2\nclose file F"), "|");
  EXPECT_EQ(read_file(path("f")), std::string("\0\1\0\2", 4));
}

TEST_F(FileCommandsTest, ShortBinaryReadFormatsCompleteValues) {
  write_file("f", "\x01\x02\x03");
  EXPECT_EQ(run("open file F for binary read\nread from file F for 4 uint1\nput it into out"), "1,2,3|eof");
  io_close_all_open_files();
  EXPECT_EQ(run("open file F for binary read\nread from file F for 2 uint2\nput it into out"), "258|eof");
}

TEST_F(FileCommandsTest, BadBinaryPieceWritesThePiecesBeforeIt) {
  // The write fails and records the piece, and the handler goes on.
  EXPECT_EQ(run("open file F for binary write\nwrite \"7,x,8\" to file F as int1\nput \"on\" into out"),
            "on|error writing file");
  EXPECT_NE(error_text(QBexecerrors).find("221"), std::string::npos) << error_text(QBexecerrors);
  io_close_all_open_files();
  EXPECT_EQ(read_file(path("f")), "\x07");
}

TEST_F(FileCommandsTest, BadOperandsStopWithTheirErrors) {
  write_file("f", "abc");
  const struct {
    const char* body;
    const char* error;
  } cases[] = {
      {"read from file F at \"x\" for 1 char", "470"},
      {"read from file F for \"many\" chars", "477"},
      // More bytes than a value can hold, counted without overflow.
      {"read from file F for 4000000000000000000 int8", "477"},
      {"read from file F for 1 char in \"soon\" seconds", "474"},
      {"seek to \"x\" in file F", "521"},
      {"kill 100000 process \"/bin/cat\"", "278"},
  };
  for (const auto& c : cases) {
    io_close_all_open_files();
    const std::string out = run(std::string("open file F for read\n") + c.body);
    EXPECT_NE(out.find(c.error), std::string::npos) << c.body << ": " << out;
  }
}

TEST_F(FileCommandsTest, StreamsThatAreNotOpen) {
  const Case cases[] = {
      {"read from file F for 1 line", "|file is not open for read"},
      {"write \"a\" to file F", "|file is not open for write"},
      {"close file F", "|file is not open"},
      {"open file F for write\nread from file F for 1 line", "|file is not open for read"},
      {"open file F for read\nwrite \"a\" to file F", "|file is not open for write"},
      {"open file F for neither", "|can't open that file"},
      {"open file F & \"/none/x\" for read", "|can't open that file"},
  };
  for (const Case& c : cases) {
    io_close_all_open_files();
    EXPECT_EQ(run(c.body), c.expected) << c.body;
  }
  EXPECT_NE(run("seek to 1 in file F").find("522"), std::string::npos);
}

TEST_F(FileCommandsTest, AMessageClauseOfAFileIsAcceptedAndUnused) {
  EXPECT_EQ(run("open file F for write with message \"m\"\nwrite \"a\" to file F\nclose file F"), "|");
  EXPECT_EQ(run("open file F with message \"m\"\nread from file F until empty\nput it into out"), "a|eof");
}

TEST_F(FileCommandsTest, ReopeningANameClosesTheFirst) {
  EXPECT_EQ(run("open file F for write\nwrite \"one\" to file F\nopen file F for read\n"
                "read from file F until empty\nput it into out"),
            "one|eof");
  EXPECT_EQ(QBnopenfiles, 1);
}

// One read statement keeps finding its file while others close before it in the
// table, and finds the new file when its name is closed and opened again.
TEST_F(FileCommandsTest, AReadFollowsItsFileThroughOpensAndCloses) {
  write_file("f", "a\nb\n");
  write_file("f.g", "x\n");
  EXPECT_EQ(run("open file F & \".g\" for read\nopen file F for read\n"
                "repeat with i = 1 to 5\n"
                "  read from file F for 1 line\n"
                "  if the result is empty then put it after out else put \"-\" after out\n"
                "  if i is 1 then close file F & \".g\"\n"
                "  if i is 2 then\n    close file F\n    open file F for write\n"
                "    write \"n\" & numToChar(10) to file F\n    close file F\n"
                "    open file F for read\n  end if\n"
                "  if i is 3 then close file F\n"
                "end repeat"),
            "a\nb\nn\n--|file is not open for read");
  EXPECT_EQ(QBnopenfiles, 0);
}

TEST_F(FileCommandsTest, DisabledFileAccessRefusesOpenButNotOpenedFiles) {
  EXPECT_EQ(run("open file F for write"), "|");
  QBnofiles = true;
  EXPECT_EQ(run("write \"z\" to file F\nclose file F"), "|");
  EXPECT_NE(run("open file F for read").find("368"), std::string::npos);
  EXPECT_FALSE(exists(path("g")));
}

#ifndef _WIN32

// Reads of a mapped file that another program cut after it was opened: each ends with
// the bytes before the cut and "eof". The file is letters and line feeds, no zero
// byte: a read until a zero byte finds none before the cut. The starts lie on both
// sides of 128 KB, so that a read that passes the cut also leaves the page it is in.
TEST_F(FileCommandsTest, ReadsOfAFileCutMeanwhileEndAtTheCut) {
  std::string bytes = "head\n";
  while (bytes.size() < 200000) bytes += static_cast<char>('a' + bytes.size() % 26);
  bytes[150000] = '\n';
  const size_t cut = 70000;
  const struct {
    const char* read;
    std::string expected;  // out|result
  } cases[] = {
      {"read from file F for 1 line", "head\n|"},
      {"read from file F at 6 until return", bytes.substr(5, cut - 5) + "|eof"},
      {"read from file F at 69001 for 2 lines", bytes.substr(69000, cut - 69000) + "|eof"},
      {"read from file F at 69001 until numToChar(0)", bytes.substr(69000, cut - 69000) + "|eof"},
      {"read from file F at 69001 until \"zz\"", bytes.substr(69000, cut - 69000) + "|eof"},
      {"read from file F at 69001 for 100000 chars", bytes.substr(69000, cut - 69000) + "|eof"},
      {"read from file F at 140001 for 10 chars", "|eof"},
      {"read from file F at 140001 for 1 line", "|eof"},
      // Within the page the cut falls in, whose rest the system shows as zeros.
      {"read from file F at 69991 for 20 chars", bytes.substr(69990, 10) + "|eof"},
      {"read from file F at 70011 for 5 chars", "|eof"},
      {"read from file F at 70011 until \"zz\"", "|eof"},
      {"read from file F at 69991 for 3 words", bytes.substr(69990, 10) + "|eof"},
  };
  for (const auto& c : cases) {
    write_file("f", bytes);
    ASSERT_EQ(run("open file F for binary read"), "|");
    ASSERT_EQ(QBnopenfiles, 1);
    ASSERT_NE(QBopenfiles[0].read->flags & QB_STREAM_MAPPED, 0);
    std::filesystem::resize_file(path("f"), cut);
    const std::string got = run(std::string(c.read) + "\nput it into out");
    EXPECT_EQ(got.size(), c.expected.size()) << c.read;
    EXPECT_TRUE(got == c.expected) << c.read << ": " << got.substr(0, 40) << "..."
                                   << got.substr(got.size() < 40 ? 0 : got.size() - 40);
    // The stream ends at the cut, and what lies before it still reads.
    EXPECT_EQ(run("read from file F at 1 for 1 line\nput it into out"), "head\n|") << c.read;
    io_close_all_open_files();
  }
}

TEST_F(FileCommandsTest, ProcessesReadAndWrite) {
  const Case cases[] = {
      {"open process \"/bin/cat\" for update\nwrite \"hello\" & return & \"world\" & return to process \"/bin/cat\"\n"
       "read from process \"/bin/cat\" for 2 lines in 5 seconds\nput it into out",
       "hello\nworld\n|"},
      {"open process \"/bin/cat\" for update\nput there is a process \"/bin/cat\" into out", "true|"},
      {"open process \"/bin/cat\" for update\nopen process \"/bin/cat\" for read", "|process is already open"},
      // Nothing comes from a cat that was given nothing.
      {"open process \"/bin/cat\" for update\nread from process \"/bin/cat\" for 1 line in 10 ticks\n"
       "put it into out",
       "|timed out"},
      // The end-of-file character closes the child's input: cat then ends.
      {"open process \"/bin/cat\" for binary update\nwrite \"ab\" & numToChar(4) & \"cd\" to process \"/bin/cat\"\n"
       "read from process \"/bin/cat\" until empty in 5 seconds\nread from process \"/bin/cat\" until numToChar(4) in 5 seconds\n"
       "put it into out",
       "ab|eof"},
      {"open process \"/bin/echo\" for read\nread from process \"/bin/echo\" until numToChar(4) in 5 seconds\n"
       "put it into out",
       "\n|eof"},
      {"open process \"/nonexistent/program\" for read", "|not opened"},
      // Neither reading nor writing: the child just runs.
      {"open process \"/bin/true\" for neither", "|"},
      {"read from process \"/bin/cat\" for 1 line", "|process is not open for read"},
      {"write \"a\" to process \"/bin/cat\"", "|process is not open for write"},
      {"close process \"/bin/cat\"", "|process is not open"},
      {"open process \"/bin/cat\" for write\nread from process \"/bin/cat\" for 1 line", "|process is not open for read"},
  };
  for (const Case& c : cases) {
    io_close_all_processes();
    EXPECT_EQ(run(c.body), c.expected) << c.body;
  }
}

// Opening a process, each allocation failing in turn and alone: a run that goes on
// started it, and one whose memory ran out stops rather than reading "not opened".
TEST_F(FileCommandsTest, OpeningAProcessSurvivesTheAllocationSweep) {
  const std::string body = "open process \"/bin/cat\" for update\nput there is a process \"/bin/cat\" into out";
  EXPECT_GT(sweepScript("opening a process", body,
                        [](const std::string& got, const QBSweepRun& sweep) {
                          EXPECT_EQ(got, "true|") << qb_fault_words(sweep.kind) << sweep.failFrom;
                        }),
            1u);
}

TEST_F(FileCommandsTest, EndedProcessesLeaveTheTableOnceRead) {
  EXPECT_EQ(run("open process \"/bin/echo\" for read\nwait 20 ticks\nput there is a process \"/bin/echo\" into out"),
            "true|");
  EXPECT_EQ(run("read from process \"/bin/echo\" for 1 line\nput there is a process \"/bin/echo\" into out"),
            "false|");
  // Without pipes, or with only its input, a child that ended has nothing to be read.
  for (const char* mode : {"neither", "write"}) {
    EXPECT_EQ(run(std::string("open process \"/bin/true\" for ") + mode + "\nwait 20 ticks\n"
                  "put there is a process \"/bin/true\" into out"),
              "false|")
        << mode;
  }
}

// Signal 0 asks a child to end as 15 does; this one ends only on a signal.
TEST_F(FileCommandsTest, KillWithSignalZeroEndsAChild) {
  write_file("f", "#!/bin/sh\nexec sleep 30\n");
  std::filesystem::permissions(path("f"), std::filesystem::perms::owner_all);
  EXPECT_EQ(run("open process F for update\nkill 0 process F\nput there is a process F into out"), "false|");
}

TEST_F(FileCommandsTest, KillEndsAChild) {
  const Case cases[] = {
      {"open process \"/bin/cat\" for update\nkill process \"/bin/cat\"\nput there is a process \"/bin/cat\" into out",
       "false|"},
      {"open process \"/bin/cat\" for update\nkill 9 process \"/bin/cat\"\nwait 20 ticks\n"
       "put there is a process \"/bin/cat\" into out",
       "false|"},
      {"open process \"/bin/cat\" for update\nclose process \"/bin/cat\"\nkill \"/bin/cat\"\n"
       "put there is a process \"/bin/cat\" into out",
       "false|"},
      // Neither the engine's process group nor every process is signalled.
      {"kill 0\nkill 4294967295\nkill -1\nput 1 into out", "1|"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.body), c.expected) << c.body;
}

#endif

TEST_F(FileCommandsTest, DisabledAccessRefusesProcesses) {
  QBnofiles = true;
  EXPECT_NE(run("open process \"/bin/cat\" for read").find("368"), std::string::npos);
  EXPECT_NE(run("kill process \"/bin/cat\"").find("277"), std::string::npos);
  EXPECT_EQ(run("put there is a process \"/bin/cat\" into out"), "false|");
  EXPECT_EQ(QBnprocesses, 0);
}

class FileParseTest : public ScriptFixture {};

TEST_F(FileParseTest, ParseErrors) {
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  expectParseErrors({
      {"open", "263"},
      {"open file f for", "262"},
      {"open file f for sideways", "259"},
      {"open file f for read with message", "258"},
      {"close", "52"},
      {"read file f for 1 line", "310"},
      {"read from", "312"},
      {"read from stdout for 1 line", "308"},
      {"read from file f", "309"},
      {"read from file f while 1", "311"},
      {"read from file f for", "305"},
      {"write", "453"},
      {"write \"a\"", "456"},
      {"write \"a\" to", "457"},
      {"write \"a\" to stdin", "455"},
      {"seek", "361"},
      {"seek by 1 in file f", "356"},
      {"seek to 1 of file f", "360"},
      {"seek to 1 in", "362"},
      {"seek to 1 in socket f", "358"},
      {"kill", "209"},
      {"kill 9 file f", "210"},
  });
}

}  // namespace
