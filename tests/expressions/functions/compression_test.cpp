// compress and decompress: gzip members written by the engine and by gzip, the
// optional header fields, and damaged members, which are always an error.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/nodefactory.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "expressions/functions/compression.h"
#include "expressions/functions/function.h"
#include "support/expression_eval.h"

namespace {

using Bytes = std::vector<unsigned char>;

// "hello hello hello\n" as gzip -n writes it: no flags, time 0.
const Bytes kGzipHello = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xcb,
                          0x48, 0xcd, 0xc9, 0xc9, 0x57, 0xc8, 0x40, 0x90, 0x5c, 0x00, 0x3b,
                          0x7c, 0x8a, 0xdf, 0x12, 0x00, 0x00, 0x00};
// The same as gzip writes it from the file hello.txt: the name field and a time.
const Bytes kGzipHelloNamed = {0x1f, 0x8b, 0x08, 0x08, 0xd7, 0xee, 0x21, 0x6b, 0x02, 0x03,
                               0x68, 0x65, 0x6c, 0x6c, 0x6f, 0x2e, 0x74, 0x78, 0x74, 0x00,
                               0xcb, 0x48, 0xcd, 0xc9, 0xc9, 0x57, 0xc8, 0x40, 0x90, 0x5c,
                               0x00, 0x3b, 0x7c, 0x8a, 0xdf, 0x12, 0x00, 0x00, 0x00};
// gzip -n of empty input.
const Bytes kGzipEmpty = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03,
                          0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// The text of both hello members, 18 characters with the line feed, which is why their trailers
// end in 0x12, 0, 0, 0.
const char kHello[] = "hello hello hello\n";

// Pointer and length are both given, so zero bytes inside a member count as data and do not end
// the string.
QBString bytes_string(const Bytes& bytes) {
  return QBString(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
}

// data is the decompressed text when status is QB_GZIP_OK and empty otherwise, so a test of a
// failure has only the status to compare.
struct Decoded {
  QBGzipStatus status;
  std::string data;
};

// The text is read from ep only after success; what a failed call leaves there takes no part in a
// test.
Decoded decode(const Bytes& member) {
  QBExecPoint ep;
  const QBGzipStatus status = gzip_decompress(bytes_string(member), ep);
  return {status, status == QB_GZIP_OK ? text_of(ep) : std::string()};
}

// A failed compress is reported here but does not stop the caller, which still gets the bytes that
// ep holds. EngineMembersReadBack checks the length before it indexes them.
Bytes encode(const std::string& data) {
  QBExecPoint ep;
  EXPECT_TRUE(gzip_compress(QBString(data.data(), static_cast<uint32_t>(data.size())), ep));
  const std::string member = text_of(ep);
  return Bytes(member.begin(), member.end());
}

// kGzipHello with header fields put in after the fixed header and the flags set.
Bytes with_fields(uint8_t flags, const Bytes& fields) {
  // The fixed header is 10 bytes and its flags are at offset 3. The fields go in before the
  // remaining 19 bytes, 11 of deflate data and 8 of trailer, which stay valid because the CRC and
  // size in the trailer cover only the uncompressed text.
  Bytes member(kGzipHello.begin(), kGzipHello.begin() + 10);
  member[3] = flags;
  member.insert(member.end(), fields.begin(), fields.end());
  member.insert(member.end(), kGzipHello.begin() + 10, kGzipHello.end());
  return member;
}

class CompressionTest : public ::testing::Test {
 protected:
  void SetUp() override { clearErrors(); }
  void TearDown() override { clearErrors(); }
  // The error lists are global, so they are emptied on both sides of each test: a leftover code
  // would otherwise show up in the next evaluation.
  static void clearErrors() {
    QBexecerrors.clear();
    QBparseerrors.clear();
  }
};

TEST_F(CompressionTest, EngineMembersReadBack) {
  std::string binary;
  // Every byte value once, the zero byte first, so a conversion that stops at a zero or treats
  // high bytes as negative loses data here.
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  std::string long_text;
  // 48890 bytes, more than the 32768 that deflate can look back over, so matches have to work
  // across a moving window.
  for (int i = 0; i < 5000; ++i) long_text += "line " + std::to_string(i) + "\n";
  for (const std::string& data : {std::string(), std::string("a"), binary, long_text}) {
    const Bytes member = encode(data);
    // 10 bytes of header, at least 2 of deflate data and 8 of trailer; empty input gives exactly
    // 20. It is an ASSERT because the offsets taken below need that length.
    ASSERT_GE(member.size(), 20u);
    // Deflate, no flags, time 0, no extra flags, the operating system 3.
    EXPECT_EQ(Bytes(member.begin(), member.begin() + 10),
              (Bytes{0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3}));
    // The size is stored low byte first: 48890 is 0xFA, 0xBE, 0, 0. The top byte is made unsigned
    // before its shift, as 0x80 or more moved up 24 bits does not fit a signed int.
    const uint32_t size = member[member.size() - 4] | member[member.size() - 3] << 8 |
                          member[member.size() - 2] << 16 | static_cast<uint32_t>(member.back()) << 24;
    EXPECT_EQ(size, data.size());
    const Decoded back = decode(member);
    EXPECT_EQ(back.status, QB_GZIP_OK);
    EXPECT_EQ(back.data, data);
  }
  // Only the long text is held to a ratio; for tiny input the 18 bytes of header and trailer
  // outweigh any saving.
  EXPECT_LT(encode(long_text).size(), long_text.size() / 2);
}

TEST_F(CompressionTest, MembersWrittenByGzip) {
  // The flag values are 2 for a header CRC, 4 for an extra field, 8 for a name and 16 for a
  // comment, so 24 is name and comment, in that order. An extra field starts with its length, low
  // byte first: 3, 0 and then three bytes.
  struct Case {
    const char* what;
    Bytes member;
    const char* data;
  } cases[] = {
      {"no name", kGzipHello, kHello},
      {"name and time", kGzipHelloNamed, kHello},
      {"empty", kGzipEmpty, ""},
      {"extra field", with_fields(4, {3, 0, 'a', 'b', 'c'}), kHello},
      {"empty extra field", with_fields(4, {0, 0}), kHello},
      {"comment", with_fields(16, {'h', 'i', 0}), kHello},
      {"name and comment", with_fields(24, {'n', 0, 'c', 0}), kHello},
      // The header CRC is the low half of the CRC-32 of the header before it.
      {"header CRC", with_fields(2, {0xa7, 0x77}), kHello},
  };
  for (const Case& c : cases) {
    const Decoded back = decode(c.member);
    EXPECT_EQ(back.status, QB_GZIP_OK) << c.what;
    EXPECT_EQ(back.data, c.data) << c.what;
  }
}

TEST_F(CompressionTest, DamagedMembersAreErrors) {
  Bytes wrong_size = kGzipHello;
  // The size says 17 where the stream gives 18 bytes.
  wrong_size[wrong_size.size() - 4] = 17;
  Bytes huge_size = kGzipHello;
  // The top byte of the size, which now claims 4278190098 bytes.
  huge_size[huge_size.size() - 1] = 0xFF;  // never allocated from the trailer alone
  Bytes zero_size = kGzipHello;
  zero_size[zero_size.size() - 4] = 0;
  Bytes wrong_crc = kGzipHello;
  // One bit of the first CRC byte, 0x3b to 0x3a.
  wrong_crc[wrong_crc.size() - 8] ^= 1;
  Bytes between = kGzipHello;
  // The last 8 bytes are still a correct trailer, so only the stream ending one byte early gives
  // the damage away.
  between.insert(between.end() - 8, 0);
  Bytes bad_deflate = kGzipHello;
  // Offset 10 is the first deflate byte; its bits 1 and 2 hold the block type, and both set make
  // type 3.
  bad_deflate[10] = 0xFF;  // reserved block type
  // QB_GZIP_NOT_GZIP is for input whose header or length cannot be a member's: 17 bytes is one
  // short of header plus trailer. QB_GZIP_CORRUPT is for a readable header whose checks or data do
  // not agree. In "comment reaching the trailer" the 18 bytes put the trailer at offset 10, so the
  // zero at offset 11 may not serve as the comment's end.
  struct Case {
    const char* what;
    Bytes member;
    QBGzipStatus status;
  } cases[] = {
      {"empty", {}, QB_GZIP_NOT_GZIP},
      {"nine bytes", Bytes(kGzipHello.begin(), kGzipHello.begin() + 9), QB_GZIP_NOT_GZIP},
      {"header only", Bytes(kGzipHello.begin(), kGzipHello.begin() + 10), QB_GZIP_NOT_GZIP},
      {"seventeen bytes", Bytes(kGzipHello.begin(), kGzipHello.begin() + 17), QB_GZIP_NOT_GZIP},
      {"magic", Bytes{0x1f, 0x8c, 8, 0, 0, 0, 0, 0, 0, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       QB_GZIP_NOT_GZIP},
      {"method", Bytes{0x1f, 0x8b, 7, 0, 0, 0, 0, 0, 0, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, QB_GZIP_NOT_GZIP},
      {"reserved flag", Bytes{0x1f, 0x8b, 8, 32, 0, 0, 0, 0, 0, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       QB_GZIP_NOT_GZIP},
      {"extra longer than the data", with_fields(4, {0xFF, 0xFF, 1}), QB_GZIP_NOT_GZIP},
      {"extra over the trailer", with_fields(4, {28, 0}), QB_GZIP_NOT_GZIP},
      {"extra length cut", Bytes{0x1f, 0x8b, 8, 4, 0, 0, 0, 0, 0, 3, 1}, QB_GZIP_NOT_GZIP},
      {"name without its end", Bytes{0x1f, 0x8b, 8, 8, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c', 'd', 'e', 'f',
                                     'g', 'h', 'i'},
       QB_GZIP_NOT_GZIP},
      {"comment reaching the trailer", Bytes{0x1f, 0x8b, 8, 16, 0, 0, 0, 0, 0, 3, 'a', 0, 0, 0, 0, 0, 0, 0},
       QB_GZIP_NOT_GZIP},
      {"header CRC cut", Bytes{0x1f, 0x8b, 8, 2, 0, 0, 0, 0, 0, 3, 0xa7}, QB_GZIP_NOT_GZIP},
      {"header CRC wrong", with_fields(2, {0xa7, 0x78}), QB_GZIP_CORRUPT},
      {"size field", wrong_size, QB_GZIP_CORRUPT},
      {"size field past the data", huge_size, QB_GZIP_CORRUPT},
      {"size field zero", zero_size, QB_GZIP_CORRUPT},
      {"CRC", wrong_crc, QB_GZIP_CORRUPT},
      {"bytes between the stream and the trailer", between, QB_GZIP_CORRUPT},
      {"deflate data", bad_deflate, QB_GZIP_CORRUPT},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.member).status, c.status) << c.what;

  // Every cut of a member and every changed byte after the header fails.
  for (size_t n = 0; n < kGzipHelloNamed.size(); ++n) {
    // The named member lets cuts fall inside the name too. The status is left open, since it
    // depends on whether header or data is cut.
    EXPECT_NE(decode(Bytes(kGzipHelloNamed.begin(), kGzipHelloNamed.begin() + n)).status, QB_GZIP_OK) << n;
  }
  // It starts at 10 because header bytes such as the time are not covered by the trailer's CRC,
  // and a change there may still read back.
  for (size_t i = 10; i < kGzipHello.size(); ++i) {
    Bytes changed = kGzipHello;
    changed[i] ^= 0x41;
    EXPECT_NE(decode(changed).status, QB_GZIP_OK) << i;
  }
}

TEST_F(CompressionTest, Functions) {
  // Error 141 answers text that is no member, 142 a member cut after a good header: 25 characters
  // are past the 18 of header and trailer. The length of 7 shows that the zero character survives
  // both ways.
  expect_values({
      {"length(decompress(compress(\"abc\" & numToChar(0) & \"def\")))", "7"},
      {"decompress(compress(\"\"))", ""},
      {"the decompress of the compress of 12.50", "12.50"},
      {"decompress(compress(3 * 4))", "12"},
      {"length(compress(\"\"))", "20"},
      {"decompress(\"\")", "error 141"},
      {"decompress(\"123456789\")", "error 141"},
      {"decompress(\"not a gzip member at all\")", "error 141"},
      {"decompress(char 1 to 25 of compress(\"some text to cut\"))", "error 142"},
  });
}

TEST_F(CompressionTest, ParseErrors) {
  // Both functions take exactly one argument, and each has one code for too few and too many.
  expect_function_parse_errors({
      {QB_FN_COMPRESS, "()", "54"},
      {QB_FN_COMPRESS, "(1, 2)", "54"},
      {QB_FN_DECOMPRESS, "()", "74"},
      {QB_FN_DECOMPRESS, "(1, 2)", "74"},
  });
}

TEST_F(CompressionTest, UnderMemoryShortage) {
  // The nesting puts both functions in one expression, so the sweep covers the two together.
  sweep_expressions({
      {"decompress(compress(\"a text that goes through deflate and back\"))",
       "a text that goes through deflate and back"},
  });
}

}  // namespace
