// md5Digest: the digests of RFC 1321's test suite as raw bytes, hashing fed in any
// pieces, numbers hashed as their text, and the function's errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/nodefactory.h"
#include "core/script/scriptpoint.h"
#include "expressions/functions/function.h"
#include "expressions/functions/md5digest.h"
#include "support/expression_eval.h"

namespace {

std::string hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// The digest of `text` fed to md5_update in pieces of `piece` bytes.
std::string digest_in_pieces(const std::string& text, size_t piece) {
  QBMd5Context context;
  md5_start(context);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t at = 0; at < text.size(); at += piece) {
    md5_update(context, bytes + at, std::min(piece, text.size() - at));
  }
  unsigned char digest[16];
  md5_final(context, digest);
  return hex(std::string(reinterpret_cast<const char*>(digest), 16));
}

class Md5DigestTest : public ::testing::Test {
 protected:
  void SetUp() override { clearErrors(); }
  void TearDown() override { clearErrors(); }
  static void clearErrors() {
    QBexecerrors.clear();
    QBparseerrors.clear();
  }
};

const std::string kDigits80 =
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890";

TEST_F(Md5DigestTest, TheSuiteOfTheStandard) {
  struct Case {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {kDigits80, "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    // Pieces that cross the 64-byte blocks and the 56-byte padding boundary.
    for (size_t piece : {1, 3, 55, 56, 63, 64, 65, 1000}) {
      EXPECT_EQ(digest_in_pieces(c.text, piece), c.digest) << c.text << " in pieces of " << piece;
    }
  }
  // Lengths around the padding boundaries.
  EXPECT_EQ(digest_in_pieces(std::string(55, 'a'), 7), "ef1772b6dff9a122358552954ad0df65");
  EXPECT_EQ(digest_in_pieces(std::string(56, 'a'), 7), "3b0c8ac703f828b04c6c197006d17218");
  EXPECT_EQ(digest_in_pieces(std::string(64, 'a'), 7), "014842d480b571495a4a0363793f7367");
}

TEST_F(Md5DigestTest, Function) {
  struct Case {
    const char* expression;
    const char* digest;
  } cases[] = {
      {"md5Digest(\"abc\")", "900150983cd24fb0d6963f7d28e17f72"},
      {"md5Digest(\"\")", "d41d8cd98f00b204e9800998ecf8427e"},
      {"the md5Digest of \"message digest\"", "f96b697d7cb7938d525a2f31aaf161d0"},
      // A number is hashed as its text under the number format.
      {"md5Digest(1)", "c4ca4238a0b923820dcc509a6f75849b"},
      {"md5Digest(2 / 4)", "d310cb367d993fb6fb584b198a2fd72c"},
      // Every byte counts, a NUL included.
      {"md5Digest(\"a\" & numToChar(0))", "4144e195f46de78a3623da7364d04f11"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex(evaluate_expression(c.expression)), c.digest) << c.expression;
  expect_values({{"length(md5Digest(\"anything\"))", "16"}});
}

TEST_F(Md5DigestTest, ParseErrors) {
  expect_function_parse_errors({{QB_FN_MD5DIGEST, "()", "240"}, {QB_FN_MD5DIGEST, "(1, 2)", "240"}});
}

TEST_F(Md5DigestTest, UnderMemoryShortage) {
  sweep_expressions({{"length(md5Digest(\"a text\" & 12))", "16"}});
}

}  // namespace
