/*
 * Checks the stack file read and write helpers byte for byte, from plain integers to counted
 * strings, lines and the Mac and Windows character tables. Expected bytes are built with bytes();
 * written() runs a writer against a real file and returns what landed there, and Reader serves
 * bytes back from memory. Tests that need a file on the reading side use make_file and turn
 * QBusemmap off, so that the helpers meet an unmapped stream. Globals such as QBfilekey, QBmacfile
 * and QBlowmemory change what the same calls do, so Setting puts each back when its scope ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/values/execpoint.h"
#include "core/base/globals.h"
#include "core/stackfile/globals.h"
#include "platform/globals.h"
#include "core/stackfile/iohelpers.h"
#include "core/base/memory.h"
#include "platform/os.h"
#include "platform/stream.h"

namespace {

namespace fs = std::filesystem;

// Takes ints so that values above 0x7F can be listed without a narrowing error, and keeps a
// length, so NULs in the middle survive where a plain C literal would end at the first one.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Sets a global for the lifetime of the guard and puts the old value back.
template <class T>
class Setting {
 public:
  // The old value is saved before the new one is stored. Since the destructor restores it, a
  // failed ASSERT that returns early from a test still leaves the global as it was.
  Setting(T& global, T value) : global_(global), old_(global) { global_ = value; }
  ~Setting() { global_ = old_; }

 private:
  T& global_;
  T old_;
};

// Reads go through memory streams over built bytes; writes go to a real file,
// since only files can be written.
class StackFileIO : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and test name keep tests that run at the same time in separate folders. A
    // killed run may have left a folder under the same name, so it is cleared before use.
    dir_ = fs::temp_directory_path() /
           (std::string("qb_io_") + std::to_string(os_process_id()) + "_" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The error_code overload does not throw, so a folder that cannot be deleted does not turn a
    // passed test into a failed one.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // What `write` puts into a new file; `status` gets the status of the last step.
  std::string written(const std::function<QBIOStatus(QBStream*)>& write, QBIOStatus* status = nullptr) {
    const std::string p = (dir_ / "out").string();
    // The same name is used on each call, and tests call this several times, so "wb" has to start
    // the file empty for the comparisons to hold.
    QBStream* s = os_open_file(p.c_str(), "wb", false, false, 0);
    EXPECT_NE(s, nullptr);
    const QBIOStatus result = write(s);
    if (status != nullptr) *status = result;
    // Closed before the file is read back, because bytes still buffered in the stream would
    // otherwise be absent from the result. The close status counts as well, as a late write error
    // can first show there.
    EXPECT_EQ(os_close_file(s), QBIOStatus::kNormal);
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string make_file(const std::string& data) {
    const std::string p = (dir_ / "in").string();
    // The stream is flushed and closed as it goes out of scope, so the file is complete once the
    // caller has the path.
    std::ofstream out(p, std::ios::binary);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return p;
  }

  fs::path dir_;
};

// A memory stream over a copy of the bytes, closed with the reader.
class Reader {
 public:
  explicit Reader(std::string data) : data_(std::move(data)) {
    stream_ = os_open_memory_stream(data_.data(), static_cast<uint32_t>(data_.size()));
  }
  // The destructor body runs before the members are destroyed, so the stream is closed while the
  // bytes it was opened on still exist.
  ~Reader() { os_close_file(stream_); }
  QBStream* get() const { return stream_; }
  uint64_t position() const { return os_tell(stream_); }

 private:
  std::string data_;
  QBStream* stream_ = nullptr;
};

// Takes over a string read by io_read_string.
std::string take(char*& text) {
  std::string out = text != nullptr ? std::string(text) : std::string("<none>");
  engine_delete(text);
  text = nullptr;
  return out;
}

// The most significant byte comes first on any host. Negative values go out in two's complement:
// -2 in 16 bits is 0xFFFE, and -0x12345678 is 0x100000000 - 0x12345678 = 0xEDCBA988.
TEST_F(StackFileIO, IntegersAreWrittenBigEndian) {
  EXPECT_EQ(written([](QBStream* s) { return io_write_u16(0x1234, s); }), bytes({0x12, 0x34}));
  EXPECT_EQ(written([](QBStream* s) { return io_write_u32(0x12345678, s); }),
            bytes({0x12, 0x34, 0x56, 0x78}));
  EXPECT_EQ(written([](QBStream* s) { return io_write_i16(-2, s); }), bytes({0xFF, 0xFE}));
  EXPECT_EQ(written([](QBStream* s) { return io_write_i32(-0x12345678, s); }),
            bytes({0xED, 0xCB, 0xA9, 0x88}));
  // The second write runs if the first succeeded, so one status covers both and a failure of the
  // first is not hidden by the second.
  EXPECT_EQ(written([](QBStream* s) {
              return io_write_u8(0xAB, s) == QBIOStatus::kNormal ? io_write_i8(-1, s) : QBIOStatus::kError;
            }),
            bytes({0xAB, 0xFF}));
}

TEST(StackFileRead, IntegersAreReadBigEndian) {
  // The 14 bytes are used up exactly by the six reads below (1 + 1 + 2 + 2 + 4 + 4), which puts
  // the last u8 read at the end of the stream.
  Reader r(bytes({0xAB, 0xFF, 0x12, 0x34, 0xFF, 0xFE, 0x12, 0x34, 0x56, 0x78, 0xED, 0xCB, 0xA9,
                  0x88}));
  uint8_t u8 = 0;
  int8_t i8 = 0;
  uint16_t u16 = 0;
  int16_t i16 = 0;
  uint32_t u32 = 0;
  int32_t i32 = 0;
  EXPECT_EQ(io_read_u8(u8, r.get()), QBIOStatus::kNormal);
  EXPECT_EQ(io_read_i8(i8, r.get()), QBIOStatus::kNormal);
  EXPECT_EQ(io_read_u16(u16, r.get()), QBIOStatus::kNormal);
  EXPECT_EQ(io_read_i16(i16, r.get()), QBIOStatus::kNormal);
  EXPECT_EQ(io_read_u32(u32, r.get()), QBIOStatus::kNormal);
  EXPECT_EQ(io_read_i32(i32, r.get()), QBIOStatus::kNormal);
  EXPECT_EQ(u8, 0xAB);
  EXPECT_EQ(i8, -1);
  EXPECT_EQ(u16, 0x1234);
  EXPECT_EQ(i16, -2);
  EXPECT_EQ(u32, 0x12345678u);
  EXPECT_EQ(i32, -0x12345678);
  // At the end a read fails and leaves the value alone.
  EXPECT_EQ(io_read_u8(u8, r.get()), QBIOStatus::kError);
  EXPECT_EQ(u8, 0xAB);
}

TEST_F(StackFileIO, RealsKeepHostOrder) {
  const float f = 1.5f;
  const double d = -1234.0625;
  // The expectation is copied from memory rather than spelled out, so the test holds on hosts of
  // either byte order. Both numbers are exact sums of powers of two (1234.0625 is 1234 + 1/16), so
  // comparing with equality is sound.
  std::string expected(reinterpret_cast<const char*>(&f), sizeof f);
  expected.append(reinterpret_cast<const char*>(&d), sizeof d);
  const std::string out = written([&](QBStream* s) {
    return io_write_real4(f, s) == QBIOStatus::kNormal ? io_write_real8(d, s) : QBIOStatus::kError;
  });
  ASSERT_EQ(out, expected);
  Reader r(out);
  float f2 = 0;
  double d2 = 0;
  EXPECT_EQ(io_read_real4(f2, r.get()), QBIOStatus::kNormal);
  EXPECT_EQ(io_read_real8(d2, r.get()), QBIOStatus::kNormal);
  EXPECT_EQ(f2, f);
  EXPECT_EQ(d2, d);
}

// The prefix is 1, 2 or 4 bytes wide, high byte first, and counts the characters plus the NUL:
// "abc" gives 4. An empty string therefore has count 1 and a lone NUL, while a null pointer is a
// bare count of 0, and the two stay distinct when read back.
TEST_F(StackFileIO, StringFieldsCountTheirNul) {
  struct Case {
    const char* text;
    int width;
    std::string field;
  };
  const Case cases[] = {
      {"abc", 1, bytes({4, 'a', 'b', 'c', 0})},
      {"abc", 2, bytes({0, 4, 'a', 'b', 'c', 0})},
      {"abc", 4, bytes({0, 0, 0, 4, 'a', 'b', 'c', 0})},
      {"", 1, bytes({1, 0})},
      {"", 4, bytes({0, 0, 0, 1, 0})},
      {nullptr, 1, bytes({0})},
      {nullptr, 2, bytes({0, 0})},
      {nullptr, 4, bytes({0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text != nullptr ? c.text : "<none>") + " width " +
                 std::to_string(c.width));
    // Starts as kError so that the check below passes only if the write really reported kNormal.
    QBIOStatus status = QBIOStatus::kError;
    EXPECT_EQ(written([&](QBStream* s) { return io_write_string(c.text, s, c.width); }, &status),
              c.field);
    EXPECT_EQ(status, QBIOStatus::kNormal);
    Reader r(c.field);
    char* text = nullptr;
    EXPECT_EQ(io_read_string(text, r.get(), c.width), QBIOStatus::kNormal);
    EXPECT_EQ(take(text), c.text != nullptr ? c.text : "<none>");
    // The read must stop exactly behind the field; one byte more or less would shift whatever
    // follows it in a file.
    EXPECT_EQ(r.position(), c.field.size());
  }
}

TEST_F(StackFileIO, LongTextsAreCutToTheirWidth) {
  const std::string t300(300, 'x');
  std::string out = written([&](QBStream* s) { return io_write_string(t300.c_str(), s, 1); });
  // A one-byte count goes up to 255 and includes the NUL, which leaves room for 254 of the 300
  // characters. The cut is silent: the write does not add any mark to the field.
  EXPECT_EQ(out, bytes({255}) + std::string(254, 'x') + bytes({0}));

  const std::string t70k(70000, 'y');
  out = written([&](QBStream* s) { return io_write_string(t70k.c_str(), s, 2); });
  // Same rule for two bytes: the count stops at 65535, so 65534 characters and the NUL are kept.
  EXPECT_EQ(out, bytes({0xFF, 0xFF}) + std::string(65534, 'y') + bytes({0}));

  // The four-byte prefix holds it whole.
  out = written([&](QBStream* s) { return io_write_string(t70k.c_str(), s, 4); });
  // The count is 70000 + 1 = 70001, which is 0x00011171.
  EXPECT_EQ(out, bytes({0x00, 0x01, 0x11, 0x71}) + t70k + bytes({0}));
  Reader r(out);
  char* text = nullptr;
  EXPECT_EQ(io_read_string(text, r.get(), 4), QBIOStatus::kNormal);
  EXPECT_EQ(take(text), t70k);
}

// A width of 3 is handled differently on each side. The writer returns kError and puts nothing in
// the file; the reader returns kNormal with a null text and does not move the position, so a
// caller cannot notice a wrong width from the read status.
TEST_F(StackFileIO, OtherWidthsAreRefused) {
  QBIOStatus status = QBIOStatus::kNormal;
  EXPECT_EQ(written([](QBStream* s) { return io_write_string("abc", s, 3); }, &status), "");
  EXPECT_EQ(status, QBIOStatus::kError);
  Reader r(bytes({4, 'a', 'b', 'c', 0}));
  char* text = nullptr;
  EXPECT_EQ(io_read_string(text, r.get(), 3), QBIOStatus::kNormal);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(r.position(), 0u);
}

// The count of 3 covers 'a', 'b' and 'c' with no NUL among them. The last counted byte is replaced
// by a NUL, so the result is "ab" and can be used as a C string whatever the data holds.
TEST(StackFileRead, TheLastByteOfAStringIsAlwaysItsNul) {
  Reader r(bytes({3, 'a', 'b', 'c'}));
  char* text = nullptr;
  EXPECT_EQ(io_read_string(text, r.get(), 1), QBIOStatus::kNormal);
  EXPECT_EQ(take(text), "ab");
}

// A record of every field kind, cut at every byte: every cut fails with kError,
// and no cut reads a byte past the data (the sanitizer build checks the copies).
TEST(StackFileRead, EveryCutOfARecordFails) {
  // The 26 bytes are a u8, a u16, a u32 and three strings whose counts are 1, 2 and 4 bytes wide:
  // 3 for "hi", 4 for "abc" and 5 for "defg".
  const std::string record = bytes({7, 0x12, 0x34, 0, 0, 1, 0, 3, 'h', 'i', 0, 0, 4, 'a', 'b',
                                    'c', 0, 0, 0, 0, 5, 'd', 'e', 'f', 'g', 0});
  auto read_record = [](QBStream* s, std::vector<std::string>& texts) {
    // The three numbers are read to move the position on; their values play no part in the checks.
    uint8_t a;
    uint16_t b;
    uint32_t c;
    QBIOStatus status = io_read_u8(a, s);
    if (status == QBIOStatus::kNormal) status = io_read_u16(b, s);
    if (status == QBIOStatus::kNormal) status = io_read_u32(c, s);
    for (int width : {1, 2, 4}) {
      if (status != QBIOStatus::kNormal) break;
      char* text = nullptr;
      status = io_read_string(text, s, width);
      if (status != QBIOStatus::kNormal) {
        // A failed read must leave null, since the caller has no way to tell a partly filled
        // buffer that it ought to release.
        EXPECT_EQ(text, nullptr);
        break;
      }
      texts.push_back(take(text));
    }
    return status;
  };
  {
    // The uncut record has to read well first; otherwise the failures below could come from a
    // wrong record instead of the cuts.
    Reader whole(record);
    std::vector<std::string> texts;
    ASSERT_EQ(read_record(whole.get(), texts), QBIOStatus::kNormal);
    EXPECT_EQ(texts, (std::vector<std::string>{"hi", "abc", "defg"}));
  }
  for (size_t cut = 0; cut < record.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    // A buffer of exactly the cut size, so that a read past it is seen.
    char* data = static_cast<char*>(engine_malloc(cut == 0 ? 1 : cut));
    // Cut 0 asks for one byte, so this check does not depend on what a request for zero bytes
    // returns. The stream is still opened with length 0.
    ASSERT_NE(data, nullptr);
    memcpy(data, record.data(), cut);
    QBStream* s = os_open_memory_stream(data, static_cast<uint32_t>(cut));
    std::vector<std::string> texts;
    EXPECT_EQ(read_record(s, texts), QBIOStatus::kError);
    // The stream goes first, then the buffer it was opened on.
    os_close_file(s);
    engine_delete(data);
  }
}

// Each count is larger than what follows it. The first two are huge, and 0x80000000 would turn
// negative in a signed 32-bit number; the third is off by one, claiming 4 bytes where 3 remain.
TEST(StackFileRead, LengthsClaimingMoreThanTheStreamHoldsFail) {
  struct Case {
    std::string field;
    int width;
  };
  const Case cases[] = {
      {bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 0}), 4},
      {bytes({0x80, 0x00, 0x00, 0x00, 'a', 'b', 0}), 4},
      {bytes({0x00, 0x00, 0x00, 0x04, 'a', 'b', 0}), 4},
      {bytes({0xFF, 0xFF, 'a', 0}), 2},
      {bytes({0xFF, 'a', 0}), 1},
  };
  // Without reserves a failed allocation fails at once, with no retry.
  engine_release_reserves();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field.size()) + " bytes, width " + std::to_string(c.width));
    Reader r(c.field);
    // A pointer that is neither null nor valid shows that the failing read itself sets text to
    // null. It must not be dereferenced or released.
    char* text = reinterpret_cast<char*>(1);
    // Refused before any allocation: the failure armed here is still pending after.
    engine_fail_next_allocations(1);
    EXPECT_EQ(io_read_string(text, r.get(), c.width), QBIOStatus::kError);
    // Had the read tried to allocate, it would have used up the armed failure and this request
    // would succeed. A null probe thus proves that the count was compared with the remaining bytes
    // first.
    void* probe = engine_malloc(1);
    EXPECT_EQ(probe, nullptr);
    engine_delete(probe);
    // Disarms whatever may be left, so that the next case opens its Reader without an injected
    // failure.
    engine_fail_next_allocations(0);
    EXPECT_EQ(text, nullptr);
  }
}

// The count check must also work without a mapped buffer. The prefix claims 0x7FFFFFF0 bytes, just
// under 2 GB, and three are there.
TEST_F(StackFileIO, LyingLengthsFailOnAFileReadThroughItsHandle) {
  Setting<bool> no_maps(QBusemmap, false);
  const std::string p = make_file(bytes({0x7F, 0xFF, 0xFF, 0xF0, 'a', 'b', 0}));
  QBStream* s = os_open_file(p.c_str(), "rb", true, false, 0);
  ASSERT_NE(s, nullptr);
  // Guards the purpose of the test: with a mapped stream it would repeat the memory cases above.
  ASSERT_EQ(s->flags & QB_STREAM_MAPPED, 0);
  char* text = nullptr;
  EXPECT_EQ(io_read_string(text, s, 4), QBIOStatus::kError);
  EXPECT_EQ(text, nullptr);
  os_close_file(s);
}

TEST_F(StackFileIO, ProtectedStringsAreScrambledAndReadBack) {
  // The key stays set for the writes and the reads, as both take it from this global and a text
  // written under one key needs the same one to come back.
  Setting<const char*> key(QBfilekey, "Kx7#pQ2a");
  const std::string long_text(300, 'z');
  const std::string out = written([&](QBStream* s) {
    QBIOStatus status = io_write_string("secret text", s, 2);
    if (status == QBIOStatus::kNormal) status = io_write_string(long_text.c_str(), s, 1);
    return status;
  });
  // "secret text" takes a 2-byte count and 11 characters plus NUL; the long text takes a 1-byte
  // count and 255 bytes. Scrambling changes neither the lengths nor the counts.
  ASSERT_EQ(out.size(), 2 + 12 + 1 + 255u);
  EXPECT_EQ(out.substr(0, 2), bytes({0, 12}));
  EXPECT_NE(out.substr(2, 11), "secret text");
  // Offset 13 is the byte behind the 2-byte count and the 11 characters. The closing NUL is stored
  // as it is, outside the scrambled part.
  EXPECT_EQ(out[13], '\0');
  EXPECT_EQ(out[out.size() - 1], '\0');

  Reader r(out);
  char* text = nullptr;
  EXPECT_EQ(io_read_string(text, r.get(), 2), QBIOStatus::kNormal);
  EXPECT_EQ(take(text), "secret text");
  // A cut text comes back as its first 254 characters.
  EXPECT_EQ(io_read_string(text, r.get(), 1), QBIOStatus::kNormal);
  EXPECT_EQ(take(text), std::string(254, 'z'));
}

// With QBmacfile set, the read translates the characters on the way in: 0xD5 becomes 0x92 and 0x80
// becomes 0xC4, while 'a' is the same in both sets.
TEST(StackFileRead, MacintoshStringsAreTranslated) {
  Setting<bool> mac(QBmacfile, true);
  Reader r(bytes({4, 'a', 0xD5, 0x80, 0}));
  char* text = nullptr;
  EXPECT_EQ(io_read_string(text, r.get(), 1), QBIOStatus::kNormal);
  EXPECT_EQ(take(text), bytes({'a', 0x92, 0xC4}));
}

TEST(StackFileRead, ReadsFailWhileMemoryIsLow) {
  Reader r(bytes({1, 2, 3, 4}));
  uint8_t v = 0;
  {
    Setting<bool> low(QBlowmemory, true);
    EXPECT_EQ(io_read_u8(v, r.get()), QBIOStatus::kError);
  }
  // The value 1 is the first byte of the stream, so the refused read did not consume anything and
  // can be repeated once memory is back.
  EXPECT_EQ(io_read_u8(v, r.get()), QBIOStatus::kNormal);
  EXPECT_EQ(v, 1);
}

// The count goes in as items wanted and comes out as whole items read. Three items of 2 bytes need
// 6, the stream has 5, so 2 items and kEof come back; the odd 'e' belongs to no counted item and
// is left out of the comparison.
TEST(StackFileRead, RawReadsReportTheItemsRead) {
  Reader r("abcde");
  char buffer[8] = {};
  uint32_t count = 3;
  EXPECT_EQ(io_read(buffer, 2, count, r.get()), QBIOStatus::kEof);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
}

TEST(StackFileRead, RestOfAStreamBecomesAString) {
  Reader r("abcdef");
  ASSERT_EQ(os_seek_set(r.get(), 2), QBIOStatus::kNormal);
  QBExecPoint ep;
  // An integer is put in first to show that the read replaces the kind as well as the text.
  ep.setInt(5);
  EXPECT_EQ(io_read_rest(r.get(), ep), QBIOStatus::kNormal);
  EXPECT_EQ(ep.kind, QB_VALUE_STRING);
  EXPECT_EQ(std::string(ep.text, ep.length), "cdef");
  EXPECT_TRUE(os_is_eof(r.get()));
  // At the end of the stream the result is an empty string with kNormal, not kEof, and the former
  // "cdef" is gone.
  EXPECT_EQ(io_read_rest(r.get(), ep), QBIOStatus::kNormal);
  EXPECT_EQ(ep.kind, QB_VALUE_STRING);
  EXPECT_EQ(ep.length, 0u);
}

TEST_F(StackFileIO, RestOfAFileReadThroughItsHandle) {
  Setting<bool> no_maps(QBusemmap, false);
  const std::string p = make_file("0123456789");
  // The last argument is the offset to start at, so the rest is the 7 bytes from '3' on.
  QBStream* s = os_open_file(p.c_str(), "rb", true, false, 3);
  ASSERT_NE(s, nullptr);
  QBExecPoint ep;
  EXPECT_EQ(io_read_rest(s, ep), QBIOStatus::kNormal);
  EXPECT_EQ(std::string(ep.text, ep.length), "3456789");
  os_close_file(s);
}

TEST(CharacterTranslation, MacRomanAndWindowsSamples) {
  struct Case {
    int mac;
    int iso;
  };
  // Both directions: quotes, letters with accents, the currency sign, and Mac
  // characters that the Windows set lacks, which take control bytes.
  const Case both[] = {{0xD5, 0x92}, {0xD2, 0x93}, {0x80, 0xC4}, {0x8E, 0xE9}, {0xDB, 0xA4},
                       {0xAD, 0x0E}, {0xB9, 0x15}, {0xBA, 0x16}, {0xDF, 0x1F}, {0x01, 0x8A},
                       {0xA0, 0x86}, {0xCA, 0xA0}, {0x41, 0x41}, {0x00, 0x00}, {0x0A, 0x0A}};
  for (const Case& c : both) {
    // Each pair is tried in both directions on a one-byte buffer that is changed in place. The
    // results are cast to uint8_t because char may be signed, and 0xC4 would then compare as a
    // negative number.
    char m = static_cast<char>(c.mac);
    io_mac_to_iso(&m, 1);
    EXPECT_EQ(static_cast<uint8_t>(m), c.iso) << std::hex << c.mac;
    char i = static_cast<char>(c.iso);
    io_iso_to_mac(&i, 1);
    EXPECT_EQ(static_cast<uint8_t>(i), c.mac) << std::hex << c.iso;
  }
}

TEST(CharacterTranslation, EveryByteMappedBothWaysRoundTrips) {
  // Nine Mac control bytes translate to themselves while a Mac character already
  // took their place on the Windows side, and nine Windows control bytes come back
  // as the Mac bytes of the characters they stand for: those do not return.
  const std::string mac_one_way = bytes({0x16, 0x17, 0x18, 0x19, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F});
  const std::string iso_one_way = bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0B, 0x0C});
  std::string all(256, '\0');
  for (int b = 0; b < 256; ++b) all[b] = static_cast<char>(b);

  // One copy goes Mac, Windows, Mac and the other starts from the Windows side. Mac 0x1F shows a
  // loss: it stays 0x1F, but that place belongs to Mac 0xDF, so 0xDF comes back.
  std::string mac = all;
  io_mac_to_iso(mac.data(), 256);
  io_iso_to_mac(mac.data(), 256);
  std::string iso = all;
  io_iso_to_mac(iso.data(), 256);
  io_mac_to_iso(iso.data(), 256);
  std::string mac_failed;
  std::string iso_failed;
  for (int b = 0; b < 256; ++b) {
    // Bytes are collected in rising order, so comparing with the sorted lists above catches a byte
    // that newly fails as well as one that no longer does.
    if (mac[b] != all[b]) mac_failed.push_back(all[b]);
    if (iso[b] != all[b]) iso_failed.push_back(all[b]);
  }
  EXPECT_EQ(mac_failed, mac_one_way);
  EXPECT_EQ(iso_failed, iso_one_way);

  // The Windows high half is reached from the Mac side by exactly one byte each.
  int reached[256] = {};
  std::string forward = all;
  io_mac_to_iso(forward.data(), 256);
  // The cast keeps the index between 0 and 255; a signed char above 0x7F would index before the
  // array.
  for (char c : forward) ++reached[static_cast<uint8_t>(c)];
  for (int b = 0x80; b < 256; ++b) EXPECT_EQ(reached[b], 1) << std::hex << b;
}

// The line feed is consumed but not stored, which puts the position at 2 after "a". An empty line
// is "" with kNormal and the end is "" with kEof, so callers must go by the status. A last line
// without a line feed still counts as a line.
TEST(LineReading, SplitsAtLineFeeds) {
  Reader r("a\n\nb");
  char line[16];
  EXPECT_EQ(io_read_line(line, sizeof line, r.get()), QBIOStatus::kNormal);
  EXPECT_STREQ(line, "a");
  EXPECT_EQ(r.position(), 2u);
  EXPECT_EQ(io_read_line(line, sizeof line, r.get()), QBIOStatus::kNormal);
  EXPECT_STREQ(line, "");
  EXPECT_EQ(io_read_line(line, sizeof line, r.get()), QBIOStatus::kNormal);
  EXPECT_STREQ(line, "b");
  EXPECT_EQ(io_read_line(line, sizeof line, r.get()), QBIOStatus::kEof);
  EXPECT_STREQ(line, "");
}

TEST_F(StackFileIO, LongLinesComeInPiecesFromAFile) {
  Setting<bool> no_maps(QBusemmap, false);
  const std::string p = make_file("abcdefgh\nxy\n");
  QBStream* s = os_open_file(p.c_str(), "rb", true, false, 0);
  ASSERT_NE(s, nullptr);
  // Six bytes hold five characters and the NUL. "abcdefgh" therefore arrives as "abcde" and "fgh",
  // both with kNormal, and the status does not tell a piece from a whole line.
  char line[6];
  EXPECT_EQ(io_read_line(line, sizeof line, s), QBIOStatus::kNormal);
  EXPECT_STREQ(line, "abcde");
  EXPECT_EQ(io_read_line(line, sizeof line, s), QBIOStatus::kNormal);
  EXPECT_STREQ(line, "fgh");
  EXPECT_EQ(io_read_line(line, sizeof line, s), QBIOStatus::kNormal);
  EXPECT_STREQ(line, "xy");
  // The line feed that ends the file does not open another, empty line.
  EXPECT_EQ(io_read_line(line, sizeof line, s), QBIOStatus::kEof);
  os_close_file(s);
}

}  // namespace
