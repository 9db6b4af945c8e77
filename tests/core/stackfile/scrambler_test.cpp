/*
 * Checks that scrambling can be undone, that its result depends on the key and that it stays the
 * same from build to build. The encoders return a new buffer, held by Owned, while the decoders
 * work in place. Lengths differ between the two: encoding takes the number of characters, decoding
 * takes that number plus one for the closing NUL. A null key selects the keyless mode, which keeps
 * printable text printable.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/memory.h"
#include "core/stackfile/scrambler.h"

namespace {

// Owns a buffer from the scrambler.
struct Owned {
  char* p;
  explicit Owned(char* buffer) : p(buffer) {}
  ~Owned() { engine_delete(p); }
  // A copy would release the same buffer a second time, so copying is ruled out.
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
};

// The values run from 32 to 126. Since 7 and 95 share no factor, each run of 95 characters holds
// all printable ones, and i / 95 shifts the next run by one: position 0 gives 32, position 1 gives
// 39 and position 95 gives 33.
std::string printable_text(size_t n) {
  std::string t;
  for (size_t i = 0; i < n; ++i) t.push_back(static_cast<char>(32 + (i * 7 + i / 95) % 95));
  return t;
}

// Every byte value, NUL included.
std::string binary_text(size_t n) {
  std::string t;
  for (size_t i = 0; i < n; ++i) t.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
  return t;
}

bool all_printable(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c < 32 || c > 126) return false;
  }
  return true;
}

// Copies by length, because encoded binary data cannot be measured with strlen.
std::string encoded(const std::string& text, const char* key) {
  Owned out(scramble_encode(text.data(), static_cast<uint32_t>(text.size()), key));
  EXPECT_NE(out.p, nullptr);
  return out.p != nullptr ? std::string(out.p, text.size()) : std::string();
}

TEST(Scrambler, DecodingRestoresEveryText) {
  const char* keys[] = {nullptr, "Kx7#pQ2a", "ab", "a much longer key text"};
  for (const char* key : keys) {
    // The lengths 7, 8 and 9 lie around the eight key bytes that count, and the keys include one
    // shorter and one longer than that.
    for (size_t n : {0, 1, 7, 8, 9, 1000}) {
      for (const std::string& text : {printable_text(n), binary_text(n)}) {
        SCOPED_TRACE(std::string(key != nullptr ? key : "<keyless>") + ", length " +
                     std::to_string(n));
        Owned out(scramble_encode(text.data(), static_cast<uint32_t>(n), key));
        ASSERT_NE(out.p, nullptr);
        EXPECT_EQ(out.p[n], '\0');
        // An empty text cannot change and a very short one might match its own encoding by chance,
        // so a difference is asked for from 8 bytes on.
        if (n >= 8) {
          EXPECT_NE(std::string(out.p, n), text);
        }
        // The count takes in the NUL, so a text of 7 characters is decoded with 8. Passing n would
        // leave the last character scrambled.
        scramble_decode(out.p, key, static_cast<uint32_t>(n + 1));
        EXPECT_EQ(std::string(out.p, n), text);
        EXPECT_EQ(out.p[n], '\0');
      }
    }
  }
}

TEST(Scrambler, KeylessOutputOfPrintableTextIsPrintable) {
  for (size_t n : {1, 7, 8, 9, 1000}) {
    const std::string text = printable_text(n);
    Owned out(scramble_encode_text(text.c_str()));
    ASSERT_NE(out.p, nullptr);
    // Printable output holds no NUL, which is why the text forms can do without a length.
    EXPECT_EQ(strlen(out.p), n);
    EXPECT_TRUE(all_printable(out.p, n)) << n;
    scramble_decode_text(out.p);
    EXPECT_EQ(std::string(out.p), text);
  }
}

TEST(Scrambler, KeylessModeKeepsOtherBytesOutOfThePrintableRange) {
  // "end" is a literal of its own because a hex escape takes all hex digits that follow, and \xE9
  // would swallow the 'e'. The text has 10 printable characters and 4 others.
  const std::string text = std::string("tab\there\x01\x7F\xE9") + "end";
  const std::string out = encoded(text, nullptr);
  size_t printable_in = 0;
  size_t printable_out = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    printable_in += all_printable(&text[i], 1);
    printable_out += all_printable(&out[i], 1);
  }
  EXPECT_EQ(printable_in, printable_out);
}

TEST(Scrambler, KeysChangeTheResult) {
  // The two keys differ in their eighth character, the last one that counts.
  const std::string text = printable_text(1000);
  const std::string a = encoded(text, "Kx7#pQ2a");
  const std::string b = encoded(text, "Kx7#pQ2b");
  const std::string none = encoded(text, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(a, none);
  // Only the first eight bytes of a key count.
  EXPECT_EQ(encoded(text, "Kx7#pQ2aZZZ"), a);
  // Decoding with another key does not give the text back.
  std::string wrong = a;
  // data() has a NUL behind the last character, so a count of size() + 1 stays within the string.
  scramble_decode_keyed(wrong.data(), "Kx7#pQ2b", static_cast<uint32_t>(wrong.size() + 1));
  EXPECT_NE(wrong, text);
}

TEST(Scrambler, KeyedFormsMatchTheGeneralOnes) {
  const std::string text = binary_text(50);
  Owned out(scramble_encode_keyed(text.data(), 50, "key"));
  ASSERT_NE(out.p, nullptr);
  EXPECT_EQ(std::string(out.p, 50), encoded(text, "key"));
  scramble_decode_keyed(out.p, "key", 51);
  EXPECT_EQ(std::string(out.p, 50), text);
}

// As the NUL is counted, 1 means an empty text and 0 not even that. Zero needs care, since taking
// one off an unsigned 0 would wrap to a huge length.
TEST(Scrambler, ShortLengthsDecodeNothing) {
  char one[] = "x";
  scramble_decode(one, nullptr, 0);
  scramble_decode(one, "key", 1);
  EXPECT_STREQ(one, "x");
}

// Protected stacks saved by any build must read in every other: these fixed
// results pin the tables and constants.
TEST(Scrambler, ResultsAreFixedAcrossBuilds) {
  // A new result here must not be met by changing the expected value, as stacks saved earlier
  // would then no longer decode.
  EXPECT_EQ(encoded("Quillbox stack", "12345678"),
            std::string("\xFA/\x16oo<\x9C\x93\xDB\xB5\xAF\xEB\xF0T", 14));
  EXPECT_EQ(encoded("Quillbox stack", nullptr), "t9dTV/(SFPL|EW");
  Owned digest(scramble_password_digest("secret"_qb, "stackkey"));
  ASSERT_NE(digest.p, nullptr);
  EXPECT_STREQ(digest.p, "C#6u4L80");
}

// The digest has eight characters whether the password has none or 35. The lower bound is 33, so a
// space does not occur either.
TEST(PasswordDigest, EightPrintableCharacters) {
  const char* keys[] = {nullptr, "", "stackkey", "012345678"};
  const char* passwords[] = {"", "a", "secret", "a rather long password of many words"};
  for (const char* key : keys) {
    for (const char* password : passwords) {
      Owned digest(scramble_password_digest(QBString::fromCString(password), key));
      ASSERT_NE(digest.p, nullptr);
      EXPECT_EQ(strlen(digest.p), 8u);
      for (int i = 0; i < 8; ++i) {
        EXPECT_GE(digest.p[i], 33);
        EXPECT_LE(digest.p[i], 126);
      }
    }
  }
}

TEST(PasswordDigest, DependsOnPasswordAndKey) {
  auto digest = [](const char* password, const char* key) {
    Owned d(scramble_password_digest(QBString::fromCString(password), key));
    // The string is copied before d releases the buffer at the end of the lambda.
    return std::string(d.p != nullptr ? d.p : "");
  };
  EXPECT_EQ(digest("secret", "key"), digest("secret", "key"));
  EXPECT_NE(digest("secret", "key"), digest("secreu", "key"));
  EXPECT_NE(digest("secret", "key"), digest("secret", "kez"));
  EXPECT_NE(digest("secret", "key"), digest("Secret", "key"));
  EXPECT_NE(digest("", "key"), digest("", nullptr));
}

}  // namespace
