// Path separators and normalising, base64 and URL encoding of values.
#include <gtest/gtest.h>

#include <string>

#include "core/base/memory.h"
#include "core/values/encoding.h"
#include "core/values/execpoint.h"
#include "support/values.h"

namespace {

using Coder = bool (*)(QBExecPoint&);

// Runs one coder on a fresh value and returns the text it leaves there, since coders rewrite the
// value in place. The size is passed along, so inputs with NUL bytes arrive whole.
std::string run(Coder coder, const std::string& input) {
  QBExecPoint ep;
  EXPECT_TRUE(ep.copyString(input.data(), static_cast<uint32_t>(input.size())));
  EXPECT_TRUE(coder(ep));
  EXPECT_EQ(ep.kind, QB_VALUE_STRING);
  return text_of(ep);
}

// util_fix_path works inside the characters it is given, hence the writable copy. Reading back
// through c_str() stops at the NUL, because the string object keeps its old size when the path
// shrinks.
std::string fixed(const char* path) {
  std::string copy = path;
  util_fix_path(copy.data());
  return copy.c_str();
}

TEST(PathTest, SeparatorsSwapBothWays) {
  std::string path = "c:\\data/x\\y";
  // The two kinds of slash trade places instead of becoming one kind, so the opposite call
  // restores the mixed input exactly.
  util_path_to_engine(path.data());
  EXPECT_EQ(path, "c:/data\\x/y");
  util_path_to_native(path.data());
  EXPECT_EQ(path, "c:\\data/x\\y");
}

TEST(PathTest, FixPathResolvesDotsAndDoubleSlashes) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"/a/b/../c/./d//e", "/a/c/d/e"},
      {"//server/share/x", "//server/share/x"},  // a leading "//" names a server
      {"/a//b", "/a/b"},
      {"/a/b/c/../../d", "/a/d"},                // chains resolve one after the other
      {"/../x", "/x"},                           // cannot climb above the root
      {"a/../b", "b"},                           // nor above a relative path's start
      {"a/b/../../c", "c"},
      {"/a/b/..", "/a/b/.."},                    // trailing dots stay
      {"/a/.", "/a/."},
      {"/a/./././b", "/a/b"},
      {"", ""},
      {"plain", "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(fixed(c.in), c.out) << c.in;
}

TEST(Base64Test, EncodesGroupsWithPaddingAndLineBreaks) {
  EXPECT_EQ(run(util_base64_encode, "abc"), "YWJj");
  EXPECT_EQ(run(util_base64_encode, "ab"), "YWI=");
  EXPECT_EQ(run(util_base64_encode, "a"), "YQ==");
  EXPECT_EQ(run(util_base64_encode, ""), "");
  // FF 00 80 splits into the six-bit groups 63, 48, 2 and 0, which read "/wCA". Sign extension of
  // the high bytes or stopping at the NUL would break this.
  EXPECT_EQ(run(util_base64_encode, std::string("\xFF\x00\x80", 3)), "/wCA");
  // 54 bytes fill one 72-character line, which ends with its line feed.
  const std::string line = run(util_base64_encode, std::string(54, 'x'));
  ASSERT_EQ(line.size(), 73u);
  EXPECT_EQ(line.back(), '\n');
  // The 55th byte starts a second line of one padded group, four characters long. That line is not
  // full and gets no line feed.
  const std::string two = run(util_base64_encode, std::string(55, 'x'));
  EXPECT_EQ(two.size(), 73u + 4u);
  EXPECT_EQ(two[72], '\n');
}

TEST(Base64Test, DecodeSkipsNoiseAndStopsAfterPadding) {
  EXPECT_EQ(run(util_base64_decode, "YWJj\nYQ=="), "abca");
  EXPECT_EQ(run(util_base64_decode, "YQ==YWJj"), "a");
  EXPECT_EQ(run(util_base64_decode, "YW Jj"), "abc");
  EXPECT_EQ(run(util_base64_decode, "YWI"), "ab");  // the end pads
  EXPECT_EQ(run(util_base64_decode, "Y"), "");       // three padded slots give nothing
  EXPECT_EQ(run(util_base64_decode, ""), "");
  // The NUL ends the input although five bytes were given. "YW" carries 12 bits, enough for the
  // single byte "a".
  EXPECT_EQ(run(util_base64_decode, std::string("YW\0Jj", 5)), "a");
}

TEST(Base64Test, RoundTripsEveryByte) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  // Doubling gives 512 bytes, which leaves 2 after groups of three, so the text spans several
  // lines and ends with padding.
  all += all;
  EXPECT_EQ(run(util_base64_decode, run(util_base64_encode, all)), all);
}

TEST(UrlCodingTest, EncodeAndDecode) {
  EXPECT_EQ(run(util_url_encode, "a b\n~"), "a+b%0D%0A%7E");
  EXPECT_EQ(run(util_url_encode, "Az09*-._"), "Az09*-._");
  EXPECT_EQ(run(util_url_encode, "\r\xFF%"), "%0D%FF%25");
  EXPECT_EQ(run(util_url_decode, "a+b%0D%0A%7e"), "a b\n~");
  EXPECT_EQ(run(util_url_decode, "x\r\ny\rz"), "x\ny\nz");  // raw line ends become LF
  EXPECT_EQ(run(util_url_decode, "%zz!"), std::string("\0!", 2));  // no digit counts as 0
  EXPECT_EQ(run(util_url_decode, "ab%4"), "ab%4");  // too short: the "%" stays
  EXPECT_EQ(run(util_url_decode, "ab%"), "ab%");
}

TEST(UrlCodingTest, NumbersAreEncodedAsTheirText) {
  QBExecPoint ep;
  ep.number = 1.5;
  ep.kind = QB_VALUE_NUMBER;
  // The value holds just a number here, so the encoder has to make its text first.
  ASSERT_TRUE(util_url_encode(ep));
  EXPECT_EQ(text_of(ep), "1.5");
}

TEST(UrlCodingTest, EncodersLeaveTheValueWhenMemoryRunsOut) {
  QBExecPoint ep;
  ASSERT_TRUE(ep.copyString("a b", 3));
  engine_fail_allocations_from(1);
  EXPECT_FALSE(util_url_encode(ep));
  EXPECT_FALSE(util_base64_encode(ep));
  // The failure setting outlasts the calls above, so it is switched off before the value is
  // checked.
  engine_fail_allocations_from(0);
  EXPECT_EQ(text_of(ep), "a b");
}

}  // namespace
