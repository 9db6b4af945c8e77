// The sound file readers, the conversions to device order and the loudness arithmetic.
#include "media/audio/sound_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/allocation_sweep.h"
#include "support/sound_files.h"

namespace {

using namespace sound_files;

// Passes the length beside the pointer, so zero bytes inside a test file count as content instead
// of ending it.
bool read(const std::string& file, QBSoundData& sound) {
  return sound_read_file(reinterpret_cast<const uint8_t*>(file.data()), file.size(), sound);
}

// An empty clip gives an empty string without touching `data`, which may be null then. Otherwise
// the length comes from `size`, so samples that hold zero bytes compare whole.
std::string samples_of(const QBSoundData& sound) {
  return sound.size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(sound.data.get()), sound.size);
}

// `width` counts bytes a sample, so a 16-bit file expects 2. `playable` stays true unless a row
// sets it, as the WAVE row that is not PCM does.
struct ReadCase {
  const char* what;
  std::string file;
  std::string samples;
  QBSoundFormat format;
  uint16_t channels, width, rate;
  bool playable = true;
};

// WAVE rows expect `Device` straight from the reader, while .snd and AIFF rows expect the encoding
// they were stored in, which `sound_to_device` turns later. Bytes in none of the three containers
// are taken as samples: 8-bit, mono, at 11000.
TEST(SoundRead, ReadsEachKindOfFile) {
  // The rows also fix what each walk skips. The offset of 28 passes over the four x bytes that
  // follow a 24-byte header. The rate 0x10000 + 1000 is 66536, of which 16 bits keep 1000. An odd
  // AIFF chunk is followed by a pad byte, but an odd WAVE chunk here is followed directly by the
  // next one.
  const std::vector<ReadCase> cases = {
      {".snd mu-law", snd(1, 8012, 1, "\x01\x02\x03"), "\x01\x02\x03", QBSoundFormat::MuLaw, 1, 1, 8012},
      {".snd 16-bit stereo, samples after a gap", snd(3, 22050, 2, "xxxx\x12\x34\x56\x78", 28), "\x12\x34\x56\x78",
       QBSoundFormat::SignedLinear, 2, 2, 22050},
      {".snd 8-bit", snd(2, 11025, 1, "ab"), "ab", QBSoundFormat::SignedLinear, 1, 1, 11025},
      {".snd 24-bit", snd(4, 8000, 1, "abc"), "abc", QBSoundFormat::SignedLinear, 1, 3, 8000},
      {".snd 32-bit", snd(5, 8000, 1, "abcd"), "abcd", QBSoundFormat::SignedLinear, 1, 4, 8000},
      {".snd unknown encoding keeps the defaults", snd(23, 8000, 1, "ab"), "ab", QBSoundFormat::SignedLinear, 1, 1,
       8000},
      {".snd rate past 16 bits keeps its low bits", snd(2, 0x10000 + 1000, 1, "a"), "a", QBSoundFormat::SignedLinear,
       1, 1, 1000},
      {"AIFF 16-bit", aiff(aiff_comm(1, 16, 44100) + aiff_ssnd("\x01\x02\x03\x04")), "\x01\x02\x03\x04",
       QBSoundFormat::SignedLinear, 1, 2, 44100},
      {"AIFF odd chunk padded, SSND ends the walk",
       aiff(chunk("NAME", "abc", true) + std::string(1, '\0') + aiff_comm(2, 8, 8000) + aiff_ssnd("xy") + "junk"),
       "xy", QBSoundFormat::SignedLinear, 2, 1, 8000},
      {"WAVE with an odd fmt length, no padding", wave(wave_fmt(1, 2, 22050, 16, 1) + chunk("data", "\x10\x20", false)),
       "\x10\x20", QBSoundFormat::Device, 2, 2, 22050},
      {"WAVE skips chunks before data",
       wave(wave_fmt(1, 1, 8000, 8) + chunk("LIST", "abc", false) + chunk("data", "\x80\x81", false)), "\x80\x81",
       QBSoundFormat::Device, 1, 1, 8000},
      {"WAVE that is not PCM reads but does not play",
       wave(wave_fmt(2, 1, 8000, 8) + chunk("data", "\x80", false)), "\x80", QBSoundFormat::Device, 1, 1, 8000,
       false},
      {"raw text", "Hello", "Hello", QBSoundFormat::SignedLinear, 1, 1, 11000},
      {".snd of a header alone", snd(2, 8000, 1, ""), "", QBSoundFormat::SignedLinear, 1, 1, 8000},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    QBSoundData sound;
    // A failed read ends the whole test, since the fields below would mean nothing; the checks
    // after it let the other rows run.
    ASSERT_TRUE(read(c.file, sound));
    EXPECT_EQ(samples_of(sound), c.samples);
    EXPECT_EQ(sound.format, c.format);
    EXPECT_EQ(sound.channels, c.channels);
    EXPECT_EQ(sound.width, c.width);
    EXPECT_EQ(sound.rate, c.rate);
    EXPECT_EQ(sound.playable, c.playable);
  }
}

// A refusal leaves the caller's clip as it was, even where a valid header came before the bad
// part.
TEST(SoundRead, RefusesFilesWhoseHeadersDoNotHold) {
  const std::string pcm = wave_fmt(1, 1, 8000, 8);
  // Several rows sit just past a limit. With a 24-byte header and two samples a .snd file ends at
  // 26, so offset 27 is refused. Bits become whole bytes: 4 give width 0 and 64 give width 8,
  // neither accepted. A rate of 65536 leaves 0 in 16 bits and counts as none.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {".snd shorter than its header", std::string(".snd\0\0\0\x18\0\0\0\0\0\0\0\x02", 16)},
      {".snd offset past the end", snd(2, 8000, 1, "ab", 27)},
      {".snd no channels", snd(2, 8000, 0, "ab")},
      {".snd three channels", snd(2, 8000, 3, "ab")},
      {".snd rate 0", snd(2, 0, 1, "ab")},
      {"AIFF without SSND", aiff(aiff_comm(1, 8, 8000))},
      {"AIFF chunk past the end", aiff(aiff_comm(1, 8, 8000) + chunk("SSND", std::string(9, '\0'), true, 100))},
      {"AIFF SSND shorter than 8", aiff(aiff_comm(1, 8, 8000) + chunk("SSND", "abcd", true))},
      {"AIFF COMM too short", aiff(chunk("COMM", "abcd", true) + aiff_ssnd("ab"))},
      {"AIFF width 0", aiff(aiff_comm(1, 4, 8000) + aiff_ssnd("ab"))},
      {"AIFF negative bits", aiff(aiff_comm(1, -16, 8000) + aiff_ssnd("ab"))},
      {"AIFF width 8", aiff(aiff_comm(1, 64, 8000) + aiff_ssnd("ab"))},
      {"AIFF rate 0", aiff(aiff_comm(1, 8, 0) + aiff_ssnd("ab"))},
      {"AIFF rate a multiple of 65536", aiff(aiff_comm(1, 8, 65536) + aiff_ssnd("ab"))},
      {"AIFF negative channels", aiff(aiff_comm(-1, 8, 8000) + aiff_ssnd("ab"))},
      {"WAVE without fmt", wave(chunk("data", "ab", false))},
      {"WAVE without data", wave(pcm)},
      {"WAVE data past the end", wave(pcm + chunk("data", "ab", false, 3))},
      {"WAVE fmt past the end", wave(chunk("fmt ", "ab", false, 40))},
      {"WAVE fmt too short", wave(chunk("fmt ", "abcd", false) + chunk("data", "ab", false))},
      {"WAVE data before fmt only", wave(chunk("data", "ab", false) + pcm)},
      {"WAVE stereo-plus", wave(wave_fmt(1, 6, 8000, 8) + chunk("data", "ab", false))},
      {"WAVE width 0", wave(wave_fmt(1, 1, 8000, 4) + chunk("data", "ab", false))},
      {"WAVE rate 0", wave(wave_fmt(1, 1, 0, 8) + chunk("data", "ab", false))},
  };
  for (const auto& [what, file] : cases) {
    SCOPED_TRACE(what);
    QBSoundData sound;
    // No row uses this rate, so a reader that filled the clip before finishing its checks would be
    // noticed.
    sound.rate = 1234;
    EXPECT_FALSE(read(file, sound));
    EXPECT_EQ(sound.rate, 1234);
    EXPECT_EQ(sound.data, nullptr);
  }
}

TEST(SoundRead, OutOfMemoryLeavesNothing) {
  const std::string file = aiff(aiff_comm(1, 16, 44100) + aiff_ssnd("\x01\x02\x03\x04"));
  QBSoundData sound;
  QBSweepSteps steps;
  // The steps hold `file` and `sound` by reference, so both must outlive the sweep. `undo` puts an
  // empty clip in place, so samples from one read cannot pass for the result of the next.
  steps.work = [&] { return read(file, sound); };
  steps.checkSuccess = [&](const QBSweepRun&) { EXPECT_EQ(samples_of(sound), "\x01\x02\x03\x04"); };
  steps.undo = [&] { sound = QBSoundData(); };
  qb_allocation_sweep("reading an AIFF file", steps);
}

TEST(SoundConvert, MuLawBecomesAnEightBitCopy) {
  // 0xFF and 0x7F are the two zeros, 0x00 the most negative value, 0x80 the most
  // positive.
  QBSoundData sound;
  // The length is given because the third byte is zero and would end a plain literal.
  ASSERT_TRUE(read(snd(1, 8000, 1, std::string("\xFF\x7F\x00\x80", 4)), sound));
  QBSoundData out;
  bool converted = false;
  ASSERT_TRUE(sound_to_device(sound, out, converted));
  EXPECT_TRUE(converted);
  // Device samples of 8 bits are unsigned with silence at 0x80, where both zeros land. The
  // extremes decode to -32124 and 32124; their high bytes, rounded down, are -126 and 125, and
  // adding 128 gives 0x02 and 0xFD.
  EXPECT_EQ(samples_of(out), "\x80\x80\x02\xFD");
  EXPECT_EQ(out.format, QBSoundFormat::Device);
  EXPECT_EQ(out.width, 1);
  // The clip as stored is untouched.
  EXPECT_EQ(sound.format, QBSoundFormat::MuLaw);
  EXPECT_EQ(samples_of(sound), std::string("\xFF\x7F\x00\x80", 4));
}

TEST(SoundConvert, SignedLinearTurnsInPlace) {
  QBSoundData eight;
  ASSERT_TRUE(read(snd(2, 8000, 1, std::string("\x00\x7F\x80\xFF", 4)), eight));
  QBSoundData unused;
  // Starts as the opposite of the expected result, which shows that the call writes it.
  bool converted = true;
  ASSERT_TRUE(sound_to_device(eight, unused, converted));
  EXPECT_FALSE(converted);
  // Signed to unsigned flips the top bit: 0x00 becomes 0x80 and 0x80 becomes 0x00.
  EXPECT_EQ(samples_of(eight), std::string("\x80\xFF\x00\x7F", 4));
  EXPECT_EQ(eight.format, QBSoundFormat::Device);
  // 16-bit pairs are swapped; the odd last byte stays as it is.
  QBSoundData sixteen;
  ASSERT_TRUE(read(snd(3, 8000, 1, "abcde"), sixteen));
  // This call also marks the clip as `Device`. Without that mark the repeat below would swap the
  // pairs back to "abcde".
  ASSERT_TRUE(sound_to_device(sixteen, unused, converted));
  EXPECT_EQ(samples_of(sixteen), "badce");
  // Device order stays as it is.
  ASSERT_TRUE(sound_to_device(sixteen, unused, converted));
  EXPECT_EQ(samples_of(sixteen), "badce");
  EXPECT_EQ(unused.data, nullptr);
}

TEST(SoundConvert, WideSamplesPlayAsSixteenBits) {
  // Big-endian 24-bit: the two high bytes, swapped; a partial sample is dropped.
  QBSoundData big;
  ASSERT_TRUE(read(snd(4, 8000, 1, "abcdefg"), big));
  QBSoundData out;
  bool converted = false;
  ASSERT_TRUE(sound_to_device(big, out, converted));
  EXPECT_TRUE(converted);
  // "abc" gives "ba", "def" gives "ed", and the lone "g" is no whole sample.
  EXPECT_EQ(samples_of(out), "baed");
  EXPECT_EQ(out.width, 2);
  // Narrowing goes to a new buffer, so unlike the 16-bit case the stored clip keeps its bytes and
  // its width.
  EXPECT_EQ(samples_of(big), "abcdefg");
  EXPECT_EQ(big.width, 3);
  // Little-endian 32-bit WAVE: the two last bytes.
  QBSoundData little;
  ASSERT_TRUE(read(wave(wave_fmt(1, 2, 8000, 32) + chunk("data", "abcdefgh", false)), little));
  QBSoundData wide;
  ASSERT_TRUE(sound_to_device(little, wide, converted));
  // The high half of a little-endian sample comes last and is already in device order: "abcd"
  // gives "cd" without a swap.
  EXPECT_EQ(samples_of(wide), "cdgh");
  EXPECT_EQ(wide.channels, 2);
}

TEST(SoundConvert, RefusesFieldsThatCannotPlay) {
  // What a stack file's record may hold: every field is checked before the samples
  // are walked.
  struct Case {
    const char* what;
    uint16_t format, channels, width, rate;
  };
  // Each row has one bad field and valid ones around it, so a refusal can be put down to that
  // field.
  const Case cases[] = {{"width 0", 0, 1, 0, 8000}, {"width 5", 2, 1, 5, 8000}, {"no channels", 1, 0, 1, 8000},
                        {"three channels", 0, 3, 1, 8000}, {"rate 0", 0, 1, 1, 0}, {"format 3", 3, 1, 1, 8000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QBSoundData sound;
    sound.data.reset(engine_alloc_array<uint8_t>(4));
    sound.size = 4;
    // The cast lets a number outside the three formats into the field, as in the row with format
    // 3.
    sound.format = static_cast<QBSoundFormat>(c.format);
    sound.channels = c.channels;
    sound.width = c.width;
    sound.rate = c.rate;
    QBSoundData out;
    bool converted = false;
    EXPECT_FALSE(sound_can_play(sound));
    EXPECT_FALSE(sound_to_device(sound, out, converted));
  }
}

TEST(SoundLoudness, Arithmetic) {
  // Both halves carry the same 16-bit level. Two loudnesses of 50 give a quarter of 65535, which
  // is 16383.75, cut to 0x3FFF.
  EXPECT_EQ(sound_play_volume(50, 50), 0x3FFF3FFFu);
  EXPECT_EQ(sound_play_volume(100, 100), 0xFFFFFFFFu);
  EXPECT_EQ(sound_play_volume(0, 100), 0u);
  EXPECT_EQ(sound_master_volume(100), 0xFFFFFFFFu);
  EXPECT_EQ(sound_master_volume(50), 0x7FFF7FFFu);
  // The value is clamped while it is still 64 bits wide; narrowed first, -3 would turn into 65533
  // and clamp to 100.
  const std::vector<std::pair<int64_t, uint16_t>> clamps = {{-3, 0}, {0, 0}, {1, 1}, {100, 100}, {250, 100}};
  for (const auto& [value, loudness] : clamps) EXPECT_EQ(sound_clamp_loudness(value), loudness) << value;
  // Full reads 100; anything else v x 100 / 65536 + 1.
  EXPECT_EQ(sound_volume_loudness(0xFFFFFFFFu), 100);
  EXPECT_EQ(sound_volume_loudness(0x7FFF7FFFu), 50);
  EXPECT_EQ(sound_volume_loudness(0), 1);
  // The added 1 makes up for two roundings down: 37 gives the level 24247, which reads back as 36
  // and then 37.
  EXPECT_EQ(sound_volume_loudness(sound_master_volume(37)), 37);
}

TEST(SoundLoudness, DurationIsSizeOverTheByteRate) {
  QBSoundData sound;
  // Two channels of two bytes at 8000 take 32000 bytes a second, so 16000 bytes last half a
  // second.
  ASSERT_TRUE(read(snd(3, 8000, 2, std::string(16000, 'x')), sound));
  EXPECT_DOUBLE_EQ(sound_duration(sound), 0.5);
}

}  // namespace
