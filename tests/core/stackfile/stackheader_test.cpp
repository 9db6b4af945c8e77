// The top of stack files: the header the engine writes and what the reader refuses.
#include <gtest/gtest.h>

#include <string>

#include "core/stackfile/iohelpers.h"
#include "core/stackfile/stackheader.h"
#include "platform/stream.h"
#include "support/temp_folder.h"

namespace {

// Run as a shell script, the file starts qb on itself ($0) with the caller's arguments. exec
// replaces the shell, so the shell does not go on to the binary data behind this text.
constexpr char kText[] =
    "#!/bin/sh\n# Quillbox 2.4 stack\n# The following is not ASCII text,\n"
    "# so now would be a good time to q out of more\f\nexec qb $0 \"$@\"\n";

// The bytes of a header: the text padded with NULs to 255, charset, kind, and the
// reserved strings as empty prefixes.
std::string header_bytes(const std::string& text, uint8_t kind, uint8_t charset = 0) {
  // Charset sits at offset 255 and kind at 256. A home file has three reserved strings and ends at
  // 263 bytes, any other has one and ends at 259; each string is a two-byte count of zero.
  std::string bytes = text;
  bytes.resize(255, '\0');
  bytes.push_back(static_cast<char>(charset));
  bytes.push_back(static_cast<char>(kind));
  const int strings = kind == QB_STACK_FILE_HOME ? 3 : 1;
  for (int i = 0; i < strings; ++i) bytes.append(2, '\0');
  return bytes;
}

// Feeds the bytes to the reader from memory and passes back its status; the fields end up in the
// caller's header.
QBHeaderStatus read(const std::string& bytes, QBStackFileHeader& header) {
  QBStream* stream = os_open_memory_stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
  const QBHeaderStatus status = stackfile_read_header(stream, header);
  os_close_file(stream);
  return status;
}

using StackHeaderFileTest = TempFolderTest;

TEST_F(StackHeaderFileTest, WritesTheShellScriptHeader) {
  for (const uint8_t kind : {QB_STACK_FILE_HOME, QB_STACK_FILE_OTHER}) {
    const std::string p = path("h");
    QBStream* stream = os_open_file(p.c_str(), "wb", false, false, 0);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stackfile_write_header(stream, kind), QBIOStatus::kNormal);
    ASSERT_EQ(os_close_file(stream), QBIOStatus::kNormal);
    const std::string bytes = read_file(p);
    EXPECT_EQ(bytes, header_bytes(kText, kind));
    EXPECT_EQ(bytes.substr(0, 10), "#!/bin/sh\n");
    // The text is 130 characters long, so the first NUL marks the start of the padding, which
    // fills the remaining 125 bytes up to 255.
    EXPECT_EQ(bytes.find('\0'), 130u);
  }
}

TEST(StackHeaderTest, ReadsWhatTheEngineWrites) {
  for (const uint8_t kind : {QB_STACK_FILE_HOME, QB_STACK_FILE_OTHER}) {
    QBStackFileHeader header;
    // The extra byte stands for whatever follows the header in a full file; the reader must accept
    // it and not insist on the end of the stream.
    const std::string bytes = header_bytes(kText, kind) + "\x03";
    EXPECT_EQ(read(bytes, header), QB_HEADER_OK);
    EXPECT_STREQ(header.version, "2.4");
    EXPECT_EQ(header.kind, kind);
    EXPECT_EQ(header.charset, 0);
  }
}

TEST(StackHeaderTest, OlderVersionsAndMacFilesRead) {
  QBStackFileHeader header;
  std::string text = kText;
  // The new version has as many characters as the old one, so the rest of the text keeps its
  // place.
  text.replace(text.find("2.4"), 3, "1.3");
  EXPECT_EQ(read(header_bytes(text, 2, 1), header), QB_HEADER_OK);
  EXPECT_STREQ(header.version, "1.3");
  EXPECT_EQ(header.charset, 1);
}

// The status depends on how far the data gets. Without the tag it is no stack, a tag in the wrong
// place points to a text transfer, and a tag in the right place with bad or missing data behind it
// counts as corrupted.
TEST(StackHeaderTest, RefusesWhatIsNoStackOrDamaged) {
  struct Case {
    const char* what;
    std::string bytes;
    QBHeaderStatus status;
  };
  std::string crlf = kText;
  // Puts a carriage return before the line feed that precedes the tag, as a transfer in text mode
  // would, and so moves the tag from offset 10 to 11.
  crlf.replace(crlf.find("\n# Quillbox"), 1, "\r\n");
  std::string newer = kText;
  // One step above 2.4, the version the engine itself writes, is already refused, so the limit is
  // tested right at its edge.
  newer.replace(newer.find("2.4"), 3, "2.5");
  std::string garbled = kText;
  garbled.replace(garbled.find("2.4"), 3, "x.y");
  // The cuts fall in different parts of the layout: 40 is past the version line but inside the
  // text, 200 is in the padding, 256 keeps the charset and loses the kind, and 260 ends one byte
  // into the second home string. The last case claims 0x7FFF = 32767 bytes with none behind the
  // count.
  const Case cases[] = {
      {"plain text", "on startUp\n  answer 1\nend startUp\n", QB_HEADER_NOT_STACK},
      {"empty", "", QB_HEADER_NOT_STACK},
      {"line ends of a text transfer", header_bytes(crlf, 2), QB_HEADER_TRANSFER},
      {"tag at the very start", header_bytes("# Quillbox 2.4 stack\n", 2), QB_HEADER_TRANSFER},
      {"newer version", header_bytes(newer, 2), QB_HEADER_NEWER},
      {"no version", header_bytes(garbled, 2), QB_HEADER_CORRUPTED},
      {"cut in the text", std::string(kText).substr(0, 40), QB_HEADER_CORRUPTED},
      {"cut in the padding", header_bytes(kText, 2).substr(0, 200), QB_HEADER_CORRUPTED},
      {"cut before the kind", header_bytes(kText, 2).substr(0, 256), QB_HEADER_CORRUPTED},
      {"cut in the home strings", header_bytes(kText, 1).substr(0, 260), QB_HEADER_CORRUPTED},
      {"reserved string longer than the file", header_bytes(kText, 2).substr(0, 257) + "\x7F\xFF", QB_HEADER_CORRUPTED},
  };
  for (const Case& c : cases) {
    QBStackFileHeader header;
    EXPECT_EQ(read(c.bytes, header), c.status) << c.what;
  }
}

}  // namespace
