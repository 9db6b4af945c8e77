// qb_fuzz_seeds FOLDER: writes the seed corpus of every target into FOLDER/<target>/
// and, for the script compiler, the dictionary FOLDER/script.dict of the engine's
// keywords. Where the engine writes such data itself (array records, point lists,
// colormaps, numbers) the seeds are its own output; the texts of scripts and patterns
// are written out as given here.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "controls/field/field.h"
#include "controls/scrollbar/scrollbar.h"
#include "controls/button/button.h"
#include "controls/eps/eps.h"
#include "controls/player/player.h"
#include "media/video/videoclip.h"
#include "media/audio/audioclip.h"
#include "controls/graphic/graphic.h"
#include "controls/palette/colorpalette.h"
#include "core/base/memory.h"
#include "core/graphics/color.h"
#include "core/graphics/geometry.h"
#include "core/script/keywords.h"
#include "core/stackfile/globals.h"
#include "core/values/date.h"
#include "core/values/encoding.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "core/values/variable.h"
#include "expressions/functions/compression.h"
#include "objects/base/object.h"
#include "objects/base/object_properties.h"
#include "fuzz_support.h"
#include "objects/base/objref.h"
#include "objects/stack/card.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/stack.h"
#include "core/stackfile/scrambler.h"
#include "objects/control/group.h"
#include "platform/registry_store.h"
#include "platform/stream.h"
#include "core/base/bytebuilder.h"
#include "support/hc_containers.h"
#include "support/sound_files.h"
#include "media/formats/gif.h"
#include "media/formats/jpeg_codec.h"
#include "media/formats/png_codec.h"
#include "media/formats/writers.h"
#include "media/image/image.h"

namespace fs = std::filesystem;

namespace {

// Shared by all the builders below. It is set on an error and never cleared, and main turns it
// into the exit code. Most builders go on after an error, so that one bad seed does not cost the
// others.
bool failed = false;

// Opens FOLDER/<name> for writing through the engine's own streams.
QBStream* open_seed(const fs::path& file) {
  // A null result has already been reported and counted in failed, so callers only skip the seed.
  // They must not pass the null on to close_seed.
  QBStream* stream = os_open_file(file.string().c_str(), "wb", false, false, 0);
  if (stream == nullptr) {
    fprintf(stderr, "%s: cannot be written\n", file.string().c_str());
    failed = true;
  }
  return stream;
}

void close_seed(QBStream* stream, const fs::path& file) {
  // Closing is checked as well as writing, because buffered bytes may reach the disk only here.
  // The stream must not be used after this call, whatever it returned.
  if (os_close_file(stream) != QBIOStatus::kNormal) {
    fprintf(stderr, "%s: cannot be written\n", file.string().c_str());
    failed = true;
  }
}

void write_bytes(const fs::path& file, const std::string& bytes) {
  QBStream* stream = open_seed(file);
  if (stream == nullptr) return;
  // An empty text skips the write but still opens and closes the file, which leaves an empty seed:
  // a valid input for a target.
  if (!bytes.empty() &&
      os_write_file(bytes.data(), 1, static_cast<uint32_t>(bytes.size()), stream) != QBIOStatus::kNormal) {
    failed = true;
  }
  close_seed(stream, file);
}

// One seed file per text: 1, 2, ...
class Corpus {
 public:
  // A folder that exists already is no error. Counting starts at 1 for each Corpus object, so a
  // second object for the same target would write over the files of the first.
  Corpus(const fs::path& root, const char* target) : folder_(root / target) {
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) failed = true;
  }
  // Every call uses up a number, even when the file is not written later. Call it once per seed
  // and keep the path, which close_seed needs again for its message.
  fs::path next() { return folder_ / std::to_string(++count_); }
  void add(const std::string& bytes) { write_bytes(next(), bytes); }

 private:
  fs::path folder_;
  uint32_t count_ = 0;
};

// An ep with no text may hold a null pointer, from which std::string must not be built. The length
// is passed so that NULs inside the text survive.
std::string text_of(const QBExecPoint& ep) { return std::string(ep.text != nullptr ? ep.text : "", ep.length); }

void number_seeds(const fs::path& root) {
  Corpus corpus(root, "number");
  // buffer and size are handed to every util_format_real call in the loop, and the buffer is freed
  // once after it. Each seed is copied out before the next value is written.
  char* buffer = nullptr;
  uint32_t size = 0;
  for (double value : {0.0, 1.0, -1.5, 3.14159265358979, 1e300, -2.5e-300, 123456789012.0}) {
    const uint32_t length = util_format_real(buffer, size, value, 0, 6, 0);
    if (length != 0) corpus.add(std::string(buffer, length));
  }
  engine_delete(buffer);
  // Texts for the target's other parsers: "1,2" suits a point and "1,2,3,4" a rectangle. 65535,
  // -32768 and 4294967295 are the limits of the 16-bit unsigned, 16-bit signed and 32-bit unsigned
  // readers. The last two are numberFormat patterns.
  for (const char* text : {"0x1F", "017", " 42 ", "1e5", "-0", "1,2", "1,2,3,4", "65535", "-32768",
                           "4294967295", "00.##", "0.00##"}) {
    corpus.add(text);
  }
}

void color_seeds(const fs::path& root) {
  Corpus corpus(root, "color");
  char* names = nullptr;
  uint32_t length = 0;
  if (color_names_text(names, length)) {
    // A few names from the table, one per seed.
    const std::string all(names, length);
    // After each name the search jumps 100 bytes ahead and then goes on to the next line end, so a
    // seed always starts at the beginning of a name. A name ending at 3 sets the search off at
    // 103; a line end found at 109 makes the next start 110. When no line end is found, start
    // becomes npos and the loop ends.
    size_t start = 0;
    for (int n = 0; n < 5 && start < all.size(); ++n) {
      const size_t end = all.find('\n', start);
      corpus.add(all.substr(start, end - start));
      start = all.find('\n', end + 100 < all.size() ? end + 100 : all.size());
      if (start != std::string::npos) ++start;
    }
    engine_delete(names);
  }
  for (const char* text : {"#FF0080", "#F08", "#FFFF0000FFFF", "255,0,128", "12", "300", "light blue"}) {
    corpus.add(text);
  }
  // A colormap as the engine writes it: named cells, numbered cells, empty cells.
  QBColor colors[4];
  // The entries start as nulls because the loop at the end passes all four to engine_delete, even
  // when the list did not parse and no name was stored.
  char* cell_names[4] = {};
  if (color_parse_list(QBString::fromCString("red\n10,20,30\n\n#00FF00"), colors, cell_names, 4)) {
    char* text = nullptr;
    if (color_colormap_text(colors, cell_names, 4, text, length)) {
      corpus.add(std::string(text, length));
      engine_delete(text);
    }
  }
  for (char* name : cell_names) engine_delete(name);
}

void date_seeds(const fs::path& root) {
  Corpus corpus(root, "date");
  // The forms the engine writes, each after a settings byte.
  for (int32_t form : {QB_DATE_SECONDS, QB_DATE_ITEMS, QB_DATE_LONG_TIME, QB_DATE_SHORT_DATE,
                       QB_DATE_ABBREVIATED_DATE, QB_DATE_LONG_DATE, QB_DATE_INTERNET_DATE}) {
    // One moment is negative and one is greater than 2147483647, so the forms are also written for
    // times that a signed 32-bit count could not hold or that lie before its zero.
    for (int64_t moment : {int64_t{1040808615}, int64_t{-1000000000}, int64_t{4102444800}}) {
      QBExecPoint ep;
      if (QBDate::format(ep, form, moment)) corpus.add(std::string(1, '#') + text_of(ep));
    }
  }
  // Dates with parts out of range, such as month 13 and hour 25, are meant to be refused or
  // adjusted by the reader. The last literal is split after \xa3 because a hex escape runs on
  // through every hex digit that follows, and would swallow the 05 of the date.
  for (const char* text : {"#12/25/2002 10:30 PM", "#25 Dec 2002 10:00:00 -0030", "#2002,13,0,25,61,-1,1",
                           "#10:30 AX", "\xa3" "05.01.2002"}) {
    corpus.add(text);
  }
}

void geometry_seeds(const fs::path& root) {
  Corpus corpus(root, "geometry");
  for (const char* text : {"=640x480+10+20", "100x200-5-5", "+0+0", "x50", "1,2,3,4", "10,20"}) {
    corpus.add(text);
  }
}

void points_seeds(const fs::path& root) {
  Corpus corpus(root, "points");
  QBPoint* points = nullptr;
  uint16_t count = 0;
  QBRectangle rect;
  util_set_rect(rect, 10, 20, 100, 50);
  // points stays null when the call fails, and is released at the end of the function on every
  // path.
  if (util_roundrect_points(points, count, rect, 8)) {
    QBExecPoint ep;
    if (util_format_points(points, count, ep)) corpus.add(text_of(ep));
    // Two lines with a separator between them.
    if (count >= 3) {
      // The second point becomes the separator, so the three entries read as one point, a break
      // and one point. This changes the array in place and must come after the full list has been
      // written.
      points[1].x = QB_POINT_SEPARATOR;
      QBExecPoint lines;
      if (util_format_points(points, 3, lines)) corpus.add(text_of(lines));
    }
  }
  engine_delete(points);
}

void regex_seeds(const fs::path& root) {
  Corpus corpus(root, "regex");
  for (const char* text : {"a(b+)c\nxxabbbcyy", "^(\\d+)-(\\w*)$\n123-abc", "(?i)hello|world\nsay HELLO",
                           "([[:alpha:]]+)\\s+\\1\nthe the end", "(a|b)*?c{2,3}\nababcccx",
                           "(?<year>\\d{4})-(?<m>\\d\\d)\non 2024-05-01"}) {
    corpus.add(text);
  }
  // The length is given because a string built from the pointer alone would stop after "a.b\nxa".
  // The subject offers the dot a NUL in one place and a line end in another, between an a and a b.
  corpus.add(std::string("a.b\nxa\0bya\nb", 13));
}

// Pattern, replacement and subject, one a line (the subject may run on).
void pattern_seeds(const fs::path& root) {
  Corpus corpus(root, "pattern");
  // The target splits at the first two line ends only. In "(?m)^.\n.\nab\ncd" the pattern is
  // "(?m)^.", the replacement "." and the subject the two lines "ab" and "cd". Some patterns can
  // match nothing at all, as x* does before the a of "abc", which is where a replacing loop has to
  // move on by itself.
  for (const char* text : {"a\nb\naaa", "^a\nb\naaa", "x*\n-\nabc", "(o) (w)\n\\1\nhello world",
                           "\\bA\nx\naa Aa", "(?m)^.\n.\nab\ncd", "[[:upper:]]+\n_\nMiXeD CaSe",
                           "(a)|(b)(c)?\nz\nxbcab"}) {
    corpus.add(text);
  }
  // The explicit length keeps the NULs. The pattern itself contains one here, and so does the
  // subject.
  corpus.add(std::string("a\0b\nx\nya\0bz", 12));
}

// The first byte tells the target whether the key text is set (bit 0).
void array_record_seeds(const fs::path& root) {
  Corpus corpus(root, "array_record");
  struct Case {
    std::vector<std::pair<std::string, std::string>> elements;
    bool keyed;
  };
  // An array with no elements, one element, consecutive number keys mixed with an empty key and a
  // value holding a NUL, keys of two dimensions, one written under the key text, and a value of
  // 70000 bytes, which is more than a 16-bit length can count.
  const std::vector<Case> cases = {
      {{}, false},
      {{{"a", "1"}}, false},
      {{{"1", "one"}, {"2", "two"}, {"3", "three"}, {"", "empty key"}, {"nul", std::string("a\0b", 3)}},
       false},
      {{{"1,1", "x"}, {"1,2", "y"}, {"2,1", "z"}, {"2,2", "w"}}, false},
      {{{"secret", "value"}, {"other", "text"}}, true},
      {{{"big", std::string(70000, 'z')}}, false},
  };
  for (const Case& c : cases) {
    QBVariable variable;
    for (const auto& [key, value] : c.elements) {
      QBExecPoint ep;
      if (!ep.copyString(value.data(), static_cast<uint32_t>(value.size()))) failed = true;
      // Key and value both go in by pointer and length, so the empty key and the NUL inside a
      // value arrive whole.
      if (!variable.store(ep, QBString(key.data(), static_cast<uint32_t>(key.size())), true, false)) {
        failed = true;
      }
    }
    const fs::path file = corpus.next();
    QBStream* stream = open_seed(file);
    if (stream == nullptr) continue;
    const char flags = c.keyed ? 1 : 0;
    // The key text has to be set before writeArray and must agree with the flag byte, from which
    // the target learns whether to set it for reading. It is cleared after the write, also after a
    // failed one, so that the next case starts without it.
    QBfilekey = c.keyed ? kFuzzFileKey : nullptr;
    if (os_write_file(&flags, 1, 1, stream) != QBIOStatus::kNormal ||
        variable.writeArray(stream) != QBIOStatus::kNormal) {
      failed = true;
    }
    QBfilekey = nullptr;
    close_seed(stream, file);
  }
}

// Object-reference records as the engine writes them, one after another.
void objref_seeds(const fs::path& root) {
  Corpus corpus(root, "objref");
  // No ids give an empty file, which the target takes as a list that ends at once. The others
  // include zero and the largest 32-bit id. The target expects tag 7 and a big-endian id, so 1002
  // is the bytes 07 00 00 03 EA.
  const std::vector<std::vector<uint32_t>> cases = {{}, {1002}, {1002, 1003, 0xFFFFFFFF}, {0}};
  for (const std::vector<uint32_t>& ids : cases) {
    const fs::path file = corpus.next();
    QBStream* stream = open_seed(file);
    if (stream == nullptr) continue;
    for (uint32_t id : ids) {
      QBObjref ref;
      ref.setId(id);
      if (ref.save(stream) != QBIOStatus::kNormal) failed = true;
    }
    close_seed(stream, file);
  }
}

// The first byte: bits 0-1 the version (2 is "2.4"), bit 2 the key text.
void object_record_seeds(const fs::path& root) {
  Corpus corpus(root, "object_record");
  struct Setting {
    uint16_t property;
    const char* text;
  };
  // Over 70000 characters, more than a 16-bit length can count. The string must outlive cases,
  // which keeps only the pointer from its c_str().
  const std::string long_script = "on mouseUp\n" + std::string(70000, '-') + "\nend mouseUp\n";
  const std::vector<std::vector<Setting>> cases = {
      {},
      {{QB_NAME, "Button \"1\""}, {QB_P_RECT, "10,20,110,60"}, {QB_P_SCRIPT, "on mouseUp\n  beep\nend mouseUp"}},
      {{QB_P_ALT_ID, "7"}, {QB_P_INK, "blend"}, {QB_P_BORDER_WIDTH, "4"}, {QB_P_SHADOW_OFFSET, "-3"},
       {QB_P_CANT_SELECT, "true"}, {QB_P_SHOW_FOCUS_BORDER, "false"}},
      {{QB_P_CUSTOM_KEYS, "speed\nsize"}, {QB_P_CUSTOM_PROPERTY_SETS, "colors\nsizes"},
       {QB_P_CUSTOM_PROPERTY_SET, "colors"}, {QB_P_CUSTOM_KEYS, "red\ngreen"}},
      {{QB_P_SCRIPT, long_script.c_str()}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    QBObject object;
    object.setId(static_cast<uint32_t>(1002 + i));
    // The settings are applied in the order listed, and in the fourth case that order matters: the
    // custom keys are set once before "colors" is chosen as the property set and once after it.
    for (const Setting& setting : cases[i]) {
      if (object.setPropertyText(setting.property, QBString::fromCString(setting.text)) == QBEvalStatus::kError) {
        failed = true;
      }
    }
    // The case with custom properties and property sets is the one written under the key text. It
    // is picked by its place in cases, so a case inserted before it moves the choice.
    const bool keyed = i == 3;
    const fs::path file = corpus.next();
    QBStream* stream = open_seed(file);
    if (stream == nullptr) continue;
    // The target takes the version from bits 0-1 and the key from bit 2. The plain value 2 means
    // "2.4" without a key; the keyed value 6 still gives 2 in the low bits and has bit 2 set.
    const char flags = static_cast<char>(2 | (keyed ? 4 : 0));
    QBfilekey = keyed ? kFuzzFileKey : nullptr;
    if (os_write_file(&flags, 1, 1, stream) != QBIOStatus::kNormal ||
        object.writeRecord(stream) != QBIOStatus::kNormal || object.writePropertySets(stream) != QBIOStatus::kNormal) {
      failed = true;
    }
    QBfilekey = nullptr;
    close_seed(stream, file);
  }
}

// Card records as the engine writes them, each followed by the tag of a button
// record; the first byte as for object records.
void card_record_seeds(const fs::path& root) {
  Corpus corpus(root, "card_record");
  const std::vector<std::vector<uint32_t>> cases = {{}, {1002}, {1002, 1003, 1004}};
  // One pass more than there are cases: the last one repeats the card with a single reference,
  // this time written under the key text. The third card alone gets a name and a script.
  for (size_t i = 0; i < cases.size() + 1; ++i) {
    QBCard card;
    card.setId(static_cast<uint32_t>(1002 + i));
    if (i == 2 && (!card.setName("Intro") || !card.setScript("on openCard\n  beep\nend openCard"))) failed = true;
    const bool keyed = i == cases.size();
    for (uint32_t id : cases[keyed ? 1 : i]) {
      if (card.addReference(id) == nullptr) failed = true;
    }
    const fs::path file = corpus.next();
    QBStream* stream = open_seed(file);
    if (stream == nullptr) continue;
    const char flags = static_cast<char>(2 | (keyed ? 4 : 0));
    // The references after a card have no count, and a reader takes them for as long as it meets
    // their tag. This byte is a different tag, so the list ends at another record and not only at
    // the end of the data.
    const char next_record = 8;
    QBfilekey = keyed ? kFuzzFileKey : nullptr;
    if (os_write_file(&flags, 1, 1, stream) != QBIOStatus::kNormal || card.save(stream) != QBIOStatus::kNormal ||
        os_write_file(&next_record, 1, 1, stream) != QBIOStatus::kNormal) {
      failed = true;
    }
    QBfilekey = nullptr;
    close_seed(stream, file);
  }
}

// The first byte: bits 0-1 the version (2 is "2.4"), bit 2 a Macintosh file; then
// a stack record with its substacks as the engine writes it.
void stack_record_seeds(const fs::path& root) {
  Corpus corpus(root, "stack_record");
  // The first stack has only its name. The second adds texts, a font, colours, groups, cards and a
  // substack. The third is the second with a password.
  for (int i = 0; i < 3; ++i) {
    QBStack stack;
    stack.setName("Main");
    if (i >= 1) {
      uint16_t index = 0;
      if (!stack.setTitle("Title") || !stack.setExternals("lib.so") || !stack.setMenubar("Menus") ||
          !stack.setStackFiles("other,other.qb\n") || !stack.findOrAddFont("Courier", 12, 1, index)) {
        failed = true;
      }
      stack.setDecorations(0x21, 1003);
      auto* colors = new QBLinkColors;
      stack.setLinkColors(colors);
      // Two cards sharing a background that holds a group, and a card group.
      auto* background = new QBGroup;
      // Every id comes from the stack that will hold the object, so no two objects of one stack
      // share an id. The substack's card below takes its id from the substack for the same reason.
      background->setId(stack.newObjectId());
      auto* inner = new QBGroup;
      inner->setId(stack.newObjectId());
      inner->setFlag(true, QB_GROUP_CARD_GROUP);
      background->addControl(inner);
      auto* own = new QBGroup;
      own->setId(stack.newObjectId());
      own->setFlag(true, QB_GROUP_CARD_GROUP);
      // Both groups become controls of the stack before the cards refer to them. The cards then
      // add the same group objects, which is how one background is shared; only the second card
      // also gets the card group. The inner group is reached through the background and is not
      // added to the stack itself.
      stack.addControl(background);
      stack.addControl(own);
      for (int n = 0; n < 2; ++n) {
        auto* card = new QBCard;
        card->setId(stack.newObjectId());
        stack.appendCard(card);
        if (card->addControl(background) == nullptr || (n == 1 && card->addControl(own) == nullptr)) failed = true;
      }
      auto* sub = new QBStack;
      sub->setName("Sub");
      auto* subcard = new QBCard;
      subcard->setId(sub->newObjectId());
      sub->appendCard(subcard);
      stack.addSubstack(sub);
    }
    if (i == 2) {
      // The digest and setPassword must be given the same second text, or the stored digest would
      // not belong to the text stored beside it. The digest is released here once the stack has
      // been given it.
      char* digest = scramble_password_digest(QBString::fromCString("secret"), "ninechars");
      if (digest == nullptr || !stack.setPassword(digest, "ninechars")) failed = true;
      engine_delete(digest);
    }
    const fs::path file = corpus.next();
    QBStream* stream = open_seed(file);
    if (stream == nullptr) continue;
    const char flags = 2;
    // A zero byte stands where the reader would look for the tag of a further record.
    const char end = 0;
    if (os_write_file(&flags, 1, 1, stream) != QBIOStatus::kNormal ||
        stack.writeRecord(stream) != QBIOStatus::kNormal || os_write_file(&end, 1, 1, stream) != QBIOStatus::kNormal) {
      failed = true;
    }
    close_seed(stream, file);
  }
}

// The first byte chooses the property: 0 textAlign, 1 textFont, 2 textHeight,
// 3 textSize, 4 textStyle.
void textattr_seeds(const fs::path& root) {
  Corpus corpus(root, "textattr");
  const struct {
    char property;
    const char* value;
  } cases[] = {{0, "center"}, {0, "Justify"}, {1, "Helvetica"}, {2, "18"}, {3, ""}, {3, "12"}, {4, "plain"},
               {4, "Bold, Italic"}, {4, "box,threedbox,underline,strikeout,link"},
               {4, "ultracondensed,extrabold,oblique"}};
  // The property is stored as a byte of that value, not as a digit character: {0, "center"} is a
  // NUL followed by "center". The case with an empty value is a seed of a single byte.
  for (const auto& c : cases) corpus.add(std::string(1, c.property) + c.value);
}

// A file kept in the source tree, whole.
std::string kept_file(const fs::path& file) {
  // A file that cannot be opened gives an empty string, just as an empty file does. Callers test
  // for that and skip it. Binary mode keeps line ends and every byte as stored.
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void script_seeds(const fs::path& root) {
  Corpus corpus(root, "script");
  // The endless repeat and the handler that calls itself are deliberate: under the script target
  // they end through its interrupt budget. The other scripts go through the control structures,
  // operators, chunks, containers and waits.
  for (const char* text : {
           "on mouseUp\n  get 1 + 2 * 3\n  get it & \"a\"\n  return it\nend mouseUp\n",
           "function fact n\n  if n <= 1 then return 1\n  return n * fact(n - 1)\nend fact\n"
           "on calc\n  get fact(10)\nend calc\n",
           "global g\nlocal l\nconstant k = \"text\"\non run\n  repeat with i = 1 to 10\n"
           "    get i & k\n    if i mod 2 = 0 then next repeat\n    else exit repeat\n"
           "  end repeat\nend run\n",
           "on sw x\n  switch x\n  case 1\n  case \"two\"\n    get 2\n    break\n  default\n"
           "    get 0\n  end switch\nend sw\n",
           "on t\n  try\n    throw \"oops\"\n  catch e\n    get e\n  finally\n    get \"done\"\n"
           "  end try\nend t\n",
           "on arr\n  repeat for each element e in a\n    get e\n  end repeat\n"
           "  repeat while it is not empty\n    get empty\n  end repeat\n"
           "  repeat until it > 3\n    get it + 1\n  end repeat\nend arr\n",
           "on loop\n  repeat forever\n    get it & \"x\"\n  end repeat\nend loop\n",
           "on r\n  r\nend r\n",
           "on cmd a, b\n  myCmd a, b\n  pass cmd\nend cmd\non myCmd x, y\n  return x + y\nend myCmd\n",
           "on ops\n  get (1 < 2) and not (3 > 4) or \"a\" is in \"abc\" and 7 div 2 is 3\n"
           "  get \"ab\" && \"cd\" contains \"b c\"\n  get 2 ^ 10 - -1 bitAnd 255\nend ops\n",
           "on chunks\n  get \"a,b\" & return & \"c d \" & quote & \"e f\" & quote\n"
           "  get char 2 of word 3 of line 1 of it & item -1 of line 2 to -1 of it\n"
           "  get the last word of the middle line of it && any char of token 3 of it\n"
           "  get the number of words of line 2 of it + the number of items in it\n"
           "  repeat with i = 1 to the number of lines of it\n    get line i of it\n"
           "  end repeat\n  get char 2 to -2 of (word 1 of \"xyz abc\")\nend chunks\n",
           "on values\n  put 1 into x\n  put \"a\" before x\n  put x after x\n  put x into v[\"k\"]\n"
           "  put x\n  put \"b\" after msg\n  replace \"a\" with \"bb\" in x\n"
           "  do \"put x & 2 into y\" & return & \"get y\"\n  debugdo \"get x\"\n"
           "  do \"get 1\" as \"other\"\n  doMenu \"nothing\"\nend values\n",
           "on waits\n  wait 1 tick\n  wait 0 seconds with messages\n  wait until true\n"
           "  wait while false\n  wait for messages\n  get there is a file \"/\" or there is not a folder \"/\"\n"
           "  get there is a url \"file:/x\"\n  quit 2\nend waits\n",
       }) {
    corpus.add(text);
  }
  // The scripts of the program's own tests.
  const fs::path cases = fs::path(QB_SOURCE_DIR) / "tests/program/cases";
  std::error_code error;
  // With an error code the iterator does not throw when the folder cannot be opened; the loop then
  // runs no times and failed stays as it was. The order of entries is up to the file system, so
  // the same script can get another seed number elsewhere.
  for (const auto& entry : fs::directory_iterator(cases, error)) {
    if (entry.path().extension() != ".qbs") continue;
    const std::string text = kept_file(entry.path());
    if (!text.empty()) corpus.add(text);
  }
}

// libFuzzer dictionary lines: "word", with quotes, backslashes and bytes outside
// printable ASCII escaped.
std::string dictionary_entry(const char* word) {
  std::string line = "\"";
  for (const char* p = word; *p != '\0'; ++p) {
    // Without the cast a byte above 127 could be negative where char is signed. It would then pass
    // as less than 32 and be printed with more than two hex digits.
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\' || c < 32 || c > 126) {
      // Room for the backslash, the x, two digits and the NUL. A line end becomes \x0A and a quote
      // \x22.
      char hex[5];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      line += hex;
    } else {
      line += static_cast<char>(c);
    }
  }
  return line + "\"\n";
}

// Whole stack files as the dispatcher saves them, after the fuzz target's first byte
// (0: nothing open yet, 1: a stack is open); and a script file.
void stackfile_seeds(const fs::path& root) {
  Corpus corpus(root, "stackfile");
  // The saved file is made beside the target's folder and not in it, so it never counts as a seed.
  // Each pass saves to the same path and copies the bytes into a seed with the first byte added.
  const fs::path scratch = root / "stackfile.tmp";
  QBDispatch dispatch;
  for (int i = 0; i < 3; ++i) {
    QBStack stack;
    stack.setName("Main");
    stack.setScript("on mouseUp\n  get 1\nend mouseUp\n");
    if (i >= 1) {
      uint16_t index = 0;
      if (!stack.setStackFiles("other,other.qb\n") || !stack.findOrAddFont("Courier", 12, 1, index)) failed = true;
      auto* sub = new QBStack;
      sub->setName("Sub");
      stack.addSubstack(sub);
      // Cards sharing a background, and a card group holding a group of its own.
      auto group = [&stack](const char* name, bool background) {
        auto* g = new QBGroup;
        g->setName(name);
        g->setId(stack.newObjectId());
        // The flag is set for a card group and cleared for a background, hence the negation. Every
        // group also takes its id from the stack being built.
        g->setFlag(!background, QB_GROUP_CARD_GROUP);
        return g;
      };
      QBGroup* shared = group("bg", true);
      QBGroup* own = group("cg", false);
      // The inner group goes into the card group before the card group goes into the stack, so the
      // whole tree is in place when the stack is saved.
      own->addControl(group("inner", false));
      stack.addControl(shared);
      stack.addControl(own);
      for (int c = 0; c < 2; ++c) {
        auto* card = new QBCard;
        card->setId(stack.newObjectId());
        stack.appendCard(card);
        if (card->addControl(shared) == nullptr || (c == 1 && card->addControl(own) == nullptr)) failed = true;
        card->clearReferences();
      }
    }
    if (i == 2) {
      char* digest = scramble_password_digest(QBString::fromCString("secret"), "ninechars");
      if (digest == nullptr || !stack.setPassword(digest, "ninechars")) failed = true;
      engine_delete(digest);
    }
    if (dispatch.saveStack(&stack, scratch.string().c_str()) != QBStackFileStatus::kOk) {
      failed = true;
      continue;
    }
    std::ifstream in(scratch, std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them this line would
    // declare a function named bytes. The input stream closes at the end of the pass, before the
    // next save writes to the same path.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first byte is 0 for the first and third stack and 1 for the second, so only the second
    // is loaded while another stack is open.
    corpus.add(std::string(1, static_cast<char>(i & 1)) + bytes);
  }
  std::error_code ignored;
  fs::remove(scratch, ignored);
  // The script file is plain text with the same kind of first byte, 0 for nothing open yet. Its
  // NUL is added by count, as a literal would end there.
  corpus.add(std::string(1, '\0') + "on startUp\n  get 1\nend startUp\n");
}

void chunk_reference_seeds(const fs::path& root) {
  Corpus corpus(root, "chunk_reference");
  // References by number, by id, by name, from the end and in parentheses, and a chunk of a
  // group's text. "foo" starts with none of the object words.
  for (const char* text : {"card 2", "card id 1003 of stack \"s\"", "group \"inner\" of background 1",
                           "the last card", "background \"bg\" of this stack", "char 2 to 4 of group 1",
                           "button -1 of group id 1011", "foo", "card (1)"}) {
    corpus.add(text);
  }
}

void encoding_seeds(const fs::path& root) {
  Corpus corpus(root, "encoding");
  // What the encoders write, and a few texts that read as paths.
  for (const char* text : {"a b\n~", "abc", "a", "\xFF\x01 mixed *-._"}) {
    QBExecPoint ep;
    if (ep.copyString(text, static_cast<uint32_t>(strlen(text))) && util_base64_encode(ep)) {
      corpus.add(std::string(ep.text, ep.length));
    }
    // The text is copied in again because the base64 encoder left its output in ep. Encoding that
    // instead would give a seed of base64 characters only.
    if (ep.copyString(text, static_cast<uint32_t>(strlen(text))) && util_url_encode(ep)) {
      corpus.add(std::string(ep.text, ep.length));
    }
  }
  // The paths climb with "..", in one case above their own start, and repeat slashes. "%4" is an
  // escape cut off after one digit. "YQ==YWJj" is the base64 of "a" followed by that of "abc", so
  // the padding stands in the middle of the text.
  for (const char* text : {"/a/b/../c/./d//e", "//server/share/x", "a/../../b", "%4", "YQ==YWJj"}) corpus.add(text);
}

// Members the engine writes, and a header with every optional field.
void gzip_seeds(const fs::path& root) {
  Corpus corpus(root, "gzip");
  // The texts are an empty one, a single byte, and one that repeats itself and so gives the
  // compressor something to refer back to. The last is built with a length because it holds a NUL.
  for (const std::string& text : {std::string(), std::string("a"), std::string("abcabcabcabcabc\n\0\xFF", 19)}) {
    QBExecPoint ep;
    if (gzip_compress(QBString(text.data(), static_cast<uint32_t>(text.size())), ep)) corpus.add(text_of(ep));
  }
  corpus.add(std::string("\x1F\x8B\x08\x1E\0\0\0\0\0\x03\x02\0xyn\0c\0\x5B\x2C\x03\0\0\0\0\0\0\0\0\0", 28));
}

// A format length, the format, then data for it.
void binary_seeds(const fs::path& root) {
  Corpus corpus(root, "binary");
  // The leading byte counts the characters of the format: 0x0B for the eleven of "a3nNb8H4x1d".
  // The literal is split after it because a hex escape would also take the a that follows as a
  // digit. The bytes after the format are the data it is applied to.
  corpus.add(std::string("\x0B" "a3nNb8H4x1d" "abc\x01\x02\0\0\0\x07\xA0\xC0\xFE\0\0\0\0\0\0\0\xF8\x3F", 33));
  corpus.add(std::string("\x06" "A*C2h*" "text  \0", 14));
  corpus.add(std::string("\x04" "x2n*" "\xFF\xFF\x01\x02", 9));
}

void format_seeds(const fs::path& root) {
  Corpus corpus(root, "format");
  // The last text asks for far more output than its own length, 500 characters for the string
  // alone, and "%*.*f" takes its width and precision from arguments. The third text has escapes,
  // among them a hex escape with one digit before a letter that is none.
  for (const char* text : {"%d|%5.2f|%s|%-8.3e|%x", "%#o %+g %05c %.2s", "\\t\\101\\x4g\\q%%", "%*.*f %hd %ld",
                           "%.300f%.40d%500s"}) {
    corpus.add(text);
  }
}

// A seed of literal bytes, NULs included.
template <size_t N>
void add_bytes(Corpus& corpus, const char (&bytes)[N]) {
  // The array's size is known from its type, so NULs inside the literal are kept. One is taken off
  // for the NUL that ends every literal and is not part of the seed.
  corpus.add(std::string(bytes, N - 1));
}

// Flags (open, failed, kind), count, delimiter length, delimiter, received bytes.
void socket_read_seeds(const fs::path& root) {
  Corpus corpus(root, "socket_read");
  // Flags 0x05, count 0, a delimiter of one byte, the line end itself, and then two received
  // lines. The next seed has the two-byte delimiter CR LF, and the rest have length 0 with the
  // received bytes right after it.
  add_bytes(corpus, "\x05\x00\x01\nline one\nline two\n");
  add_bytes(corpus, "\x05\x00\x02\r\nGET / HTTP/1.0\r\n\r\n");
  add_bytes(corpus, "\x01\x04\x00" "abcdefghij");
  // A literal is split where the text begins with a to f: the compiler would otherwise read those
  // letters as part of the hex escape before them.
  add_bytes(corpus, "\x00\x04\x00" "ab");
  add_bytes(corpus, "\x08\x00\x00to the end");
  add_bytes(corpus, "\x0d\x00\x00what is there");
}

// Form, delimiter code, the file: lines with each line end, words and items, binary
// numbers, zero bytes.
void file_read_seeds(const fs::path& root) {
  Corpus corpus(root, "file_read");
  add_bytes(corpus, "\x00\x0aone\ntwo\r\nthree\rfour");
  add_bytes(corpus, "\x81\x0aone\r\ntwo\r\n\r\n");
  // Items split at a comma, code 0x2c: there is an empty item between two commas, an item with a
  // NUL inside it, and a comma at the very end of the file with nothing after it.
  add_bytes(corpus, "\x05\x2c" "a,b,,c\x00" "d,");
  add_bytes(corpus, "\x07\x00 the  quick\tbrown\nfox ");
  add_bytes(corpus, "\x08\x00x,y\nz,w");
  add_bytes(corpus, "\x0b\x00\x00\x00\x00\x00\x00\x00\xf0\x3f\x01\x02");
  add_bytes(corpus, "\x0d\x00xxabyyab");
}

// Sound files of every kind the readers take, built as the tests build them (the
// engine writes no sound files).
void sound_read_seeds(const fs::path& root) {
  using namespace sound_files;
  Corpus corpus(root, "sound_read");
  corpus.add(snd(1, 8012, 1, std::string("\xFF\x7F\x00\x80", 4)));
  corpus.add(snd(3, 22050, 2, "xxxx\x12\x34\x56\x78", 28));
  corpus.add(snd(4, 8000, 1, "abcdef"));
  corpus.add(aiff(aiff_comm(1, 16, 44100) + aiff_ssnd("\x01\x02\x03\x04")));
  // The NAME chunk has three bytes, and the zero byte after it brings the next chunk to an even
  // offset, as AIFF requires.
  corpus.add(aiff(chunk("NAME", "abc", true) + std::string(1, '\0') + aiff_comm(2, 24, 8000) + aiff_ssnd("abcdef")));
  corpus.add(wave(wave_fmt(1, 2, 22050, 16, 1) + chunk("data", "\x10\x20\x30\x40", false)));
  corpus.add(wave(wave_fmt(1, 1, 8000, 32) + chunk("LIST", "abc", false) + chunk("data", "abcdefgh", false)));
  // A seed with no sound header at all, for the path on which every reader declines.
  corpus.add("plain text played as a sound");
}

void script_dictionary(const fs::path& root) {
  std::string dictionary;
  // Each table is walked by its own size from keywordtablesizes. A word that stands in several
  // tables is written once for each; nothing here filters repeats.
  for (uint16_t table = 0; table < QB_TABLE_COUNT; ++table) {
    for (uint16_t row = 0; row < keywordtablesizes[table]; ++row) {
      dictionary += dictionary_entry(keywordtables[table][row].name);
    }
  }
  for (const QBConstant& constant : constanttable) dictionary += dictionary_entry(constant.name);
  // Pieces of syntax that are wanted whether or not the tables have them. Blanks are part of the
  // words "end ", "on " and "function ". The line end goes through dictionary_entry too and is
  // written as \x0A, since each dictionary entry has to stay on one line.
  for (const char* word : {"\n", "end ", "on ", "function ", "(", ")", "[", "]", "\"", "#", ",", "--"}) {
    dictionary += dictionary_entry(word);
  }
  write_bytes(root / "script.dict", dictionary);
}

// Groups as the engine writes them: empty, with a label and margins, nested, and
// protected.
void field_record_seeds(const fs::path& root) {
  Corpus corpus(root, "field_record");
  // Three fields and a scrollbar. The first field has only text, the second adds styled ranges,
  // and the third is also set to scrolling.
  for (int i = 0; i < 4; ++i) {
    // The stack is declared before the control so that it is destroyed after it: the fields name
    // it as their owner for as long as they exist. The builders below that give a control an owner
    // keep the same order.
    QBStack stack;
    std::unique_ptr<QBControl> control;
    if (i < 3) {
      auto* field = new QBField;
      control.reset(field);
      field->setOwner(&stack);
      field->setId(1005);
      field->setText(7, QBString::fromCString("one two\nthree"), 0);
      if (i >= 1) {
        // The ranges overlap on purpose: 0 to 3 and 2 to 6 share a part, and so do 2 to 6 and 4 to
        // 7. The record therefore has to hold stretches of text with one attribute and stretches
        // with two. The leading 7 must be the one used in setText, where the text was put.
        field->setTextAttribute(7, 236, QBString::fromCString("bold"), 0, 3);
        field->setTextAttribute(7, 174, QBString::fromCString("red"), 2, 6);
        field->setTextAttribute(7, 474, QBString::fromCString("link"), 4, 7);
        field->setPropertyText(467, QBString::fromCString("10,20"));
      }
      if (i == 2) field->setPropertyText(360, QBString::fromCString("scrolling"));
    } else {
      auto* bar = new QBScrollbar;
      control.reset(bar);
      bar->setId(1006);
      bar->setPropertyText(438, QBString::fromCString("10"));
      bar->setPropertyText(439, QBString::fromCString("20"));
      bar->setPropertyText(434, QBString::fromCString("15"));
    }
    const fs::path file = corpus.next();
    QBStream* stream = open_seed(file);
    if (stream == nullptr) continue;
    const char flags = 3;
    // As in the stack records, a zero byte where the tag of a following record would be.
    const char end = 0;
    if (os_write_file(&flags, 1, 1, stream) != QBIOStatus::kNormal || control->save(stream) != QBIOStatus::kNormal ||
        os_write_file(&end, 1, 1, stream) != QBIOStatus::kNormal) {
      failed = true;
    }
    close_seed(stream, file);
  }
}

// Buttons as the engine writes them: plain, a check box hilited per card, an option
// menu with its text and choice, and one with icons, label and accelerator.
void button_record_seeds(const fs::path& root) {
  Corpus corpus(root, "button_record");
  // One button for each value of i, starting from the same name and id; the first keeps every
  // other property at its default.
  for (int i = 0; i < 4; ++i) {
    QBStack stack;
    QBButton button;
    button.setOwner(&stack);
    button.setId(1007);
    button.setName("b");
    if (i == 1) {
      button.setPropertyText(360, QBString::fromCString("checkbox"));
      button.setPropertyText(376, QBString::fromCString("false"));
      button.setPropertyText(370, QBString::fromCString("true"));
    } else if (i == 2) {
      button.setPropertyText(360, QBString::fromCString("menu"));
      button.setPropertyText(383, QBString::fromCString("option"));
      button.setPropertyText(461, QBString::fromCString("one\ntwo\nthree"));
      button.setPropertyText(381, QBString::fromCString("2"));
    } else if (i == 3) {
      button.setPropertyText(374, QBString::fromCString("12"));
      button.setPropertyText(395, QBString::fromCString("Label"));
      button.setPropertyText(386, QBString::fromCString("f5"));
      button.setPropertyText(397, QBString::fromCString("3"));
      button.setMargins(2, 4, 6, 8);
    }
    const fs::path file = corpus.next();
    QBStream* stream = open_seed(file);
    if (stream == nullptr) continue;
    const char flags = 2;
    const char end = 0;
    if (os_write_file(&flags, 1, 1, stream) != QBIOStatus::kNormal || button.save(stream) != QBIOStatus::kNormal ||
        os_write_file(&end, 1, 1, stream) != QBIOStatus::kNormal) {
      failed = true;
    }
    close_seed(stream, file);
  }
}

// Menu texts: cascades, separators, marks, mnemonics and accelerators, in several
// modes and looks.
void menu_text_seeds(const fs::path& root) {
  Corpus corpus(root, "menu_text");
  // The first byte holds the mode and look, and the rest is the menu. Tabs put items under the
  // title above them: New and Open belong to File, Undo to Edit. The literal is split because the
  // F of File would count as a hex digit.
  corpus.add(std::string("\x02" "File\n\tNew/n\n\tOpen/o\n\t-\n\t&Quit/q\nEdit\n\t(Undo"));
  corpus.add(std::string("\x03!rOne\n!xTwo\n-\n!rThree\n(!cGrey"));
  corpus.add(std::string("\x0c&Print\nR&&D\nand//or\nEnd/"));
  corpus.add(std::string("\x01one\n(two\nthree"));
}

void html_seeds(const fs::path& root) {
  Corpus corpus(root, "html");
  // Between them the texts have an empty paragraph, named and numbered entities, escaped quotes
  // inside an attribute, a size given relative to the current one, a line end inside preformatted
  // text, and a comment.
  const char* const texts[] = {
      "<p>a</p>\n<p></p>\n<p><b>b</b></p>",
      "<h1>Title</h1>text<br>more &amp; &lt;less&gt; &eacute;&#9;",
      "<font face=\"Arial,w\" size=\"+2\" color=\"#FF0000\" bgcolor=\"0,0,255\">x</font>",
      "<a href=\"go &quot;there&quot;\">link</a><img src=\"pic\"><sub>s</sub><sup>p</sup>",
      "<pre>one\ntwo</pre><title>t</title><!-- c --><expanded><threedbox>z</threedbox></expanded>",
  };
  for (const char* text : texts) corpus.add(text);
}

void group_record_seeds(const fs::path& root) {
  Corpus corpus(root, "group_record");
  // An empty group, one with properties, one that also holds a group within a group, and the same
  // nested group again written under the key text.
  for (int i = 0; i < 4; ++i) {
    QBGroup group;
    group.setId(1003);
    if (i >= 1) {
      group.setPropertyText(QB_P_LABEL, QBString::fromCString("Options"));
      group.setPropertyText(389, QBString::fromCString("1,2,3,4"));
      group.setPropertyText(QB_P_CUSTOM_KEYS, QBString::fromCString("speed"));
    }
    if (i >= 2) {
      QBGroup* inner = new QBGroup;
      inner->setId(1004);
      inner->setName("inner");
      QBGroup* innermost = new QBGroup;
      innermost->setId(1005);
      // The innermost group is added before its parent goes into the outer one. Only the outer
      // group is a local object; the nested ones are created with new and handed over.
      inner->addControl(innermost);
      group.addControl(inner);
    }
    const bool keyed = i == 3;
    const fs::path file = corpus.next();
    QBStream* stream = open_seed(file);
    if (stream == nullptr) continue;
    // Bit 2 is set exactly when the record is written under the key text. The flag and QBfilekey
    // both follow from keyed, so they cannot disagree.
    const char flags = static_cast<char>(3 | (keyed ? 4 : 0));
    QBfilekey = keyed ? kFuzzFileKey : nullptr;
    if (os_write_file(&flags, 1, 1, stream) != QBIOStatus::kNormal || group.save(stream) != QBIOStatus::kNormal)
      failed = true;
    QBfilekey = nullptr;
    close_seed(stream, file);
  }
}

// The real HyperCard stacks kept with the tests, as they are and wrapped in MacBinary
// and BinHex; the bitmap target gets the image planes of their BMAP blocks.
void hypercard_seeds(const fs::path& root) {
  Corpus stacks(root, "hc_stack");
  Corpus planes(root, "hc_bitmap");
  const fs::path kept = fs::path(QB_SOURCE_DIR) / "tests/import/hypercard/reader/stacks";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(kept, error)) {
    if (entry.path().extension() != ".stack") continue;
    const std::string raw = kept_file(entry.path());
    if (raw.empty()) continue;
    stacks.add(raw);
    // Each stack small enough gives two more seeds, wrapped together with a resource fork of one
    // icon and one sound. Larger stacks are added only in their raw form, which keeps the corpus
    // small.
    if (raw.size() <= 16384) {
      const std::string fork = hc_resource_fork({{{"ICON", 128, "icon", std::string(128, 'x')}},
                                                 {{"snd ", 1, "sound", hc_sound(1, 22254, 60, "abcd")}}});
      stacks.add(hc_mac_binary("seed", "STAK", raw, fork));
      stacks.add(hc_binhex("seed", "STAK", raw, fork));
    }
    // The BMAP blocks of a version-2 stack: the width and height bytes, then the code.
    for (size_t pos = 0; pos + 8 <= raw.size();) {
      // Reads a big-endian word. The caller has to make sure that at + 3 lies inside raw. Each
      // byte is made unsigned before the shift, as a negative char would set all the higher bits.
      const auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(raw[at])) << 24 |
               static_cast<uint32_t>(static_cast<uint8_t>(raw[at + 1])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(raw[at + 2])) << 8 | static_cast<uint8_t>(raw[at + 3]);
      };
      // Only the low three bytes of the first word are used as the block's size; the four bytes
      // after that word are the block's type.
      const uint32_t blockSize = u32(pos) & 0x00FFFFFF;
      // The size must cover its own eight-byte header and stay within the file. A size of 0 would
      // leave pos where it is and the loop would never end; one too large would let the copy below
      // run past the data.
      if (blockSize < 8 || blockSize > raw.size() - pos) break;
      // More than 64 bytes are needed before the word at 56 is read, and this also keeps blockSize
      // - 64 from wrapping below zero.
      if (raw.compare(pos + 4, 4, "BMAP") == 0 && blockSize > 64) {
        const uint32_t maskSize = u32(pos + 56);
        // The image follows the 64 bytes of header and the mask, and must have at least one byte.
        // With a block of 200 bytes and a mask of 36 it starts at offset 100 and is 100 bytes
        // long.
        if (maskSize < blockSize - 64) {
          std::string seed = {static_cast<char>(15), static_cast<char>(255)};
          seed += raw.substr(pos + 64 + maskSize, blockSize - 64 - maskSize);
          planes.add(seed);
        }
      }
      pos += blockSize;
    }
  }
  // These stacks belong to the source tree, so a folder that cannot be opened counts as a failure,
  // unlike the fetched images, which may be absent.
  if (error) failed = true;
  planes.add(std::string("\x00\x03\xA4\x82", 4));
  planes.add(std::string("\x03\x02\x8C\xC2\x80\x00\x8D\xE1", 8));
}

// The real test images of libpng, giflib and libjpeg-turbo that tools/fetch-image-corpora
// fetched into .cache/image-corpora (none when it has not run), each of at most
// `largest` bytes handed to `seed` with the reader its name's ending chooses (the first
// byte of an image_decode input). Seeds made of them go into the seed folder only,
// never into the sources; large files are left out, as they slow every run.
template <typename Seed>
void image_corpus_seeds(Seed&& seed, uintmax_t largest) {
  // Endings are compared exactly, so a name in capitals is passed over, as is any ending not
  // listed. Each ending stands here once, so a file is handed on at most once.
  const struct {
    const char* ending;
    uint8_t reader;
  } kReaders[] = {{".gif", 0}, {".bmp", 1}, {".ppm", 2}, {".pgm", 2}, {".pbm", 2}, {".pnm", 2},
                  {".jpg", 6}, {".jpeg", 6}, {".png", 7}};
  const fs::path root = fs::path(QB_SOURCE_DIR) / ".cache" / "image-corpora";
  std::error_code error;
  // No folder is the normal state before the images are fetched, so the function returns without
  // setting failed.
  if (!fs::exists(root, error)) return;
  // increment with an error code takes the place of ++, which would throw. On an error the loop
  // stops, and the test after it sets failed.
  for (auto entry = fs::recursive_directory_iterator(root, error); !error && entry != fs::recursive_directory_iterator();
       entry.increment(error)) {
    // When the size cannot be read, file_size returns the largest value of its type, so the file
    // counts as too large and is skipped. The next increment resets the error, so one unreadable
    // file does not end the walk.
    if (!entry->is_regular_file(error) || entry->file_size(error) > largest) continue;
    const std::string ending = entry->path().extension().string();
    for (const auto& kind : kReaders) {
      if (ending != kind.ending) continue;
      const std::string bytes = kept_file(entry->path());
      if (!bytes.empty()) seed(kind.reader, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
  }
  if (error) failed = true;
}

// Image files as the engine's coders write them and small texts of the text formats,
// each after the byte that chooses its reader; then the fetched test images.
void image_decode_seeds(const fs::path& root) {
  Corpus corpus(root, "image_decode");
  // A picture of 7 by 5 pixels at 32 bits, and a mask of one bit per pixel with every bit set at
  // first.
  QBImageBufferPtr pixels = image_make_buffer(32, 7, 5, 0);
  QBImageBufferPtr mask = image_make_buffer(1, 7, 5, 0xFF);
  if (pixels == nullptr || mask == nullptr) {
    failed = true;
    return;
  }
  // The pixel values grow with x and y and stay within a byte: at most 6 * 40 = 240 and 4 * 50 =
  // 200. The pixel at x 2, y 1 is 0x503263.
  for (uint32_t y = 0; y < 5; ++y)
    for (uint32_t x = 0; x < 7; ++x) image_row32(*pixels, y)[x] = (x * 40) << 16 | (y * 50) << 8 | 99;
  // One cleared bit gives the mask a gap, so the coders that take it cannot treat the picture as
  // fully covered.
  image_set_bit(*mask, 3, 2, false);
  auto seed = [&](uint8_t reader, const uint8_t* bytes, uint64_t length) {
    std::string data(1, static_cast<char>(reader));
    data.append(reinterpret_cast<const char*>(bytes), length);
    write_bytes(corpus.next(), data);
  };
  QBImageBytes gif, png, jpeg, ppm, pbm;
  // The sources for GIF and PNG only point to the two buffers, which pixels and mask own and which
  // must live until the encoding is done. JPEG is given no mask, and the PBM file is written from
  // the mask alone.
  QBGifSource gif_source;
  gif_source.index = pixels.get();
  gif_source.mask = mask.get();
  QBPngSource png_source;
  png_source.pixels = pixels.get();
  png_source.mask = mask.get();
  if (!gif_encode(gif_source, gif) || !png_encode(png_source, png) || !jpeg_encode(*pixels, nullptr, 90, jpeg) ||
      !image_write_ppm(*pixels, ppm) || !image_write_pbm(7, 5, mask.get(), pbm)) {
    // If one coder fails, none of the seeds below is written, the fetched images included.
    failed = true;
    return;
  }
  seed(0, gif.data(), gif.length());
  seed(7, png.data(), png.length());
  seed(6, jpeg.data(), jpeg.length());
  seed(2, ppm.data(), ppm.length());
  seed(3, pbm.data(), pbm.length());
  // Reader 11 is given bytes already used for other readers: the GIF and PPM files here, and the
  // bitmap without its file header further down.
  seed(11, gif.data(), gif.length());
  seed(11, ppm.data(), ppm.length());
  const std::string texts[] = {
      "#define i_width 9\n#define i_height 2\n#define i_x_hot 1\nstatic char i_bits[] = {0x01,0xff,0x80,0x00};\n",
      "/* XPM */\nstatic char * x[] = {\n\"3 1 2 1\",\n\"a c red\",\n\"b c None\",\n\"aba\"};\n",
      "P2\n2 2\n15\n0 5 10 15\n",
      "P1\n3 1\n1 0 1\n"};
  // The reader for the text at the same place in texts. The two lists must keep the same order and
  // length, and the loop below counts to four.
  const uint8_t readers[] = {4, 5, 2, 2};
  for (size_t i = 0; i < 4; ++i)
    seed(readers[i], reinterpret_cast<const uint8_t*>(texts[i].data()), texts[i].size());
  const uint8_t bmp[] = {'B', 'M', 66, 0, 0, 0, 3, 0, 5, 0, 62, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0,
                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                         0, 0, 0, 0, 255, 255, 255, 0, 0x80, 0, 0, 0};
  seed(1, bmp, sizeof bmp);
  // A BMP file starts with a header of 14 bytes, which is left out here, so the data begins at the
  // information header with its size of 40.
  seed(10, bmp + 14, sizeof bmp - 14);
  seed(11, bmp + 14, sizeof bmp - 14);
  const uint8_t rle[] = {0x83, 0x41, 0x02, 1, 2, 0x00, 0x80, 0x81, 0, 0, 0, 7};
  // The same run-length data goes to readers 8 and 9.
  seed(8, rle, sizeof rle);
  seed(9, rle, sizeof rle);
  image_corpus_seeds(seed, 256 * 1024);
}

// An image record as the image writes it, after the byte of the stack file's version.
void image_record_seed(Corpus& corpus, QBImage& image) {
  // Callers come here only with an image that was imported, so a refused picture leaves no gap in
  // the numbers.
  const fs::path path = corpus.next();
  QBStream* stream = open_seed(path);
  if (stream == nullptr) return;
  const char version = 3;
  if (os_write_file(&version, 1, 1, stream) != QBIOStatus::kNormal || image.save(stream) != QBIOStatus::kNormal)
    failed = true;
  close_seed(stream, path);
}

// Image records as the image writes them, in its own layouts and in GIF form, and
// holding the small ones of the fetched test images in their stored forms.
void image_record_seeds(const fs::path& root) {
  Corpus corpus(root, "image_record");
  image_corpus_seeds(
      [&](uint8_t, const uint8_t* bytes, uint64_t length) {
        QBImage image;
        image.setId(1002);
        // importBytes is given only the bytes, so the reader number is not needed. A refusal is
        // not counted as a failure, since the test images of the libraries may include damaged
        // files. The pictures made below must all import.
        if (image.importBytes(bytes, length, nullptr, 0)) image_record_seed(corpus, image);
      },
      16 * 1024);
  // Pictures with different numbers of colours, so that the image can choose different layouts.
  // Over the 24 pixels these four values give 2, 12, 24 and 24 distinct colours, since i * 13 does
  // not repeat within 24 steps for the last two.
  for (uint32_t colors : {2u, 12u, 100u, 300u}) {
    std::string file = "P6\n6 4\n255\n";
    for (uint32_t i = 0; i < 24; ++i) {
      const uint32_t c = i * 13 % colors;
      // The casts keep the low eight bits. For the last pixel with 300 colours c is 23 * 13 = 299,
      // which gives the bytes 43, 45 and 1.
      file += std::string{static_cast<char>(c), static_cast<char>(c * 7), static_cast<char>(c >> 8)};
    }
    QBImage image;
    image.setId(1002);
    if (!image.importBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size(), nullptr, 0)) {
      failed = true;
      continue;
    }
    image_record_seed(corpus, image);
  }
}


// Graphics of every style as the engine writes them, with points, dashes, arrows,
// markers and a label, and a colour palette.
void graphic_record_seeds(const fs::path& root) {
  Corpus corpus(root, "graphic_record");
  static const char* const styles[] = {"rectangle", "roundrect", "polygon", "curve", "oval", "regular", "line"};
  for (int i = 0; i < 8; ++i) {
    QBStack stack;
    std::unique_ptr<QBControl> control;
    // The first seven passes take a style each and the eighth makes the palette. A new style means
    // raising both this limit and the loop's, or it is never written.
    if (i < 7) {
      auto* graphic = new QBGraphic;
      control.reset(graphic);
      graphic->setOwner(&stack);
      graphic->setId(1010);
      graphic->setPropertyText(360, QBString::fromCString(styles[i]));
      // Every style gets the same settings, whether it draws with them or not, so their values
      // reach the record in each case. The empty line splits the points into two separate lines.
      graphic->setPropertyText(420, QBString::fromCString("10,10\n60,20\n30,50\n\n70,70\n90,75"));
      graphic->setPropertyText(430, QBString::fromCString("4,2"));
      graphic->setPropertyText(431, QBString::fromCString("true"));
      graphic->setPropertyText(429, QBString::fromCString("0,0\n4,4\n0,4"));
      graphic->setPropertyText(426, QBString::fromCString("true"));
      graphic->setPropertyText(395, QBString::fromCString("label"));
      graphic->setPropertyText(228, QBString::fromCString("6"));
      graphic->setPropertyText(423, QBString::fromCString("270"));
    } else {
      auto* palette = new QBColorPalette;
      control.reset(palette);
      palette->setOwner(&stack);
      palette->setId(1011);
    }
    const fs::path file = corpus.next();
    QBStream* stream = open_seed(file);
    if (stream == nullptr) continue;
    const char version = 2;
    if (os_write_file(&version, 1, 1, stream) != QBIOStatus::kNormal || control->save(stream) != QBIOStatus::kNormal) {
      failed = true;
    }
    close_seed(stream, file);
  }
}

// PostScript files to import (plain, with "(atend)" and pages, behind a DOS header
// with a preview section), and EPS records as the object writes them.
void eps_seeds(const fs::path& root) {
  Corpus corpus(root, "eps");
  const std::string plain =
      "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 20 110 220\n%%EndComments\n"
      "newpath 10 20 moveto 110 220 lineto stroke\nshowpage\n";
  // The header puts the bounding box off to the end, so it can only be found in the trailer,
  // behind both pages.
  const std::string atend =
      "%!PS\n%%BoundingBox: (atend)\n%%Pages: 2\n%%Page: 1 1\na\n%%Page: 2 2\nb\n%%Trailer\n"
      "%%BoundingBox: 0 0 50 60\n";
  std::string dos = "\xC5\xD0\xD3\xC6";
  // Writes a number with its lowest byte first, as the DOS header needs it: 30 becomes 1E 00 00
  // 00.
  const auto little32 = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  // Four bytes of signature and six words of four make 28 bytes, and two zeros fill the header up
  // to 30, where the PostScript starts. The words hold its offset and length, two zeros for an
  // absent section, and the offset and length of the preview: the 8 bytes of "TIFFDATA" right
  // after the program.
  dos += little32(30) + little32(static_cast<uint32_t>(plain.size())) + little32(0) + little32(0) +
         little32(static_cast<uint32_t>(30 + plain.size())) + little32(8);
  dos += std::string(30 - dos.size(), '\0') + plain + "TIFFDATA";
  // The cast gives the third pointer the type of the other two, which point to const strings; a
  // braced list in a for loop needs one common type.
  for (const std::string* file : {&plain, &atend, static_cast<const std::string*>(&dos)}) corpus.add(std::string(1, '\0') + *file);
  for (const std::string* program : {&plain, &atend}) {
    QBStack stack;
    QBEPS eps;
    eps.setOwner(&stack);
    eps.setId(1012);
    QBStream* in = os_open_memory_stream(program->data(), static_cast<uint32_t>(program->size()));
    // The result is kept so that the memory stream is closed on both paths before a failed import
    // skips the record.
    const bool imported = eps.import("seed.eps", in);
    os_close_file(in);
    if (!imported) {
      failed = true;
      continue;
    }
    const fs::path file = corpus.next();
    QBStream* stream = open_seed(file);
    if (stream == nullptr) continue;
    // The value is 5. Its low bit is set, which tells a record from a file to import, whose first
    // byte is 0; the version 2 stands in the bits above.
    const char version = 1 | (2 << 1);
    if (os_write_file(&version, 1, 1, stream) != QBIOStatus::kNormal || eps.save(stream) != QBIOStatus::kNormal)
      failed = true;
    close_seed(stream, file);
  }
}

// Video clip records as the clip writes them: empty, and with data, a frame rate and
// a scale.
void movie_record_seeds(const fs::path& root) {
  Corpus corpus(root, "movie_record");
  // Both clips have an owner, an id and a name. Only the second gets data and settings, so the
  // first shows the record with everything optional left out.
  for (int kind = 0; kind < 2; ++kind) {
    QBStack stack;
    QBVideoClip clip;
    clip.setOwner(&stack);
    clip.setId(1013);
    clip.setName("movie.avi");
    if (kind == 1) {
      clip.setPropertyText(461, QBString::fromCString("RIFF movie bytes"));
      clip.setPropertyText(315, QBString::fromCString("12"));
      clip.setPropertyText(348, QBString::fromCString("2.5"));
    }
    const fs::path file = corpus.next();
    QBStream* stream = open_seed(file);
    if (stream == nullptr) continue;
    // The target looks up "2.4" with this byte and reads the tag from the next one, which save
    // writes at the head of the record.
    const char version = 2;
    if (os_write_file(&version, 1, 1, stream) != QBIOStatus::kNormal || clip.save(stream) != QBIOStatus::kNormal)
      failed = true;
    close_seed(stream, file);
  }
}
// Player records as the player writes them: new, and with a file, a selection, a
// rate and callbacks.
void player_record_seeds(const fs::path& root) {
  Corpus corpus(root, "player_record");
  for (int kind = 0; kind < 2; ++kind) {
    QBStack stack;
    QBPlayer player;
    player.setOwner(&stack);
    player.setId(1015);
    // The second player's selection runs from 100 to 900, and both callbacks, at 200 and 800, lie
    // inside it.
    if (kind == 1) {
      player.setPropertyText(238, QBString::fromCString("movies/intro.mp4"));
      player.setPropertyText(325, QBString::fromCString("100"));
      player.setPropertyText(326, QBString::fromCString("900"));
      player.setPropertyText(320, QBString::fromCString("2.5"));
      player.setPropertyText(316, QBString::fromCString("200,halfway\n800,nearly done"));
    }
    const fs::path file = corpus.next();
    QBStream* stream = open_seed(file);
    if (stream == nullptr) continue;
    const char version = 2;
    if (os_write_file(&version, 1, 1, stream) != QBIOStatus::kNormal || player.save(stream) != QBIOStatus::kNormal)
      failed = true;
    close_seed(stream, file);
  }
}

// Audio clip records as the clip writes them: 8-bit, mu-law with a loudness and an
// external destination, and 16-bit stereo after a play turned it into device order.
void audio_record_seeds(const fs::path& root) {
  using namespace sound_files;
  Corpus corpus(root, "audio_record");
  const std::string files[] = {snd(2, 8000, 1, "abcdef"), snd(1, 8012, 1, std::string("\xFF\x7F\x00\x80", 4)),
                               snd(3, 22050, 2, "\x01\x02\x03\x04\x05\x06\x07\x08"), snd(4, 8000, 1, "abcdef")};
  // kind is the place in files, and the special treatment below picks its sounds by it. Reordering
  // the list would give the loudness and the conversion to other sounds.
  for (size_t kind = 0; kind < std::size(files); ++kind) {
    QBStack stack;
    QBAudioClip clip;
    clip.setOwner(&stack);
    clip.setId(1014);
    if (!clip.importBytes("beep.snd", reinterpret_cast<const uint8_t*>(files[kind].data()), files[kind].size())) {
      failed = true;
      continue;
    }
    if (kind == 1) {
      clip.setPropertyText(35, QBString::fromCString("30"));
      clip.setPropertyText(36, QBString::fromCString("external"));
    }
    // The conversion changes the samples the clip holds, so it has to come before save for the
    // record to contain the converted form.
    if (kind == 2) clip.convertForPlaying();
    const fs::path file = corpus.next();
    QBStream* stream = open_seed(file);
    if (stream == nullptr) continue;
    // The version byte, then the record with its tag.
    const char version = 2;
    if (os_write_file(&version, 1, 1, stream) != QBIOStatus::kNormal || clip.save(stream) != QBIOStatus::kNormal)
      failed = true;
    close_seed(stream, file);
  }
}
}  // namespace

void registry_store_seeds(const fs::path& root) {
  Corpus corpus(root, "registry_store");
  QBByteBuilder store;
  // An array of characters and not a string literal, so that sizeof counts exactly four bytes. It
  // holds a NUL and a line end, the two bytes that also divide the parts of a record, which the
  // stored length must carry the reader past.
  const char binary[] = {'\x01', '\0', '\n', '\xff'};
  const char* keys[] = {"HKEY_CURRENT_USER\\Software\\x\\name", "HKEY_LOCAL_MACHINE\\a\\b", "HKEY_USERS\\empty"};
  // All three records go into one store and make a single seed. The last has no data at all.
  if (!registry_store_add(store, keys[0], strlen(keys[0]), "string", "value", strlen("value")) ||
      !registry_store_add(store, keys[1], strlen(keys[1]), "binary", binary, sizeof binary) ||
      !registry_store_add(store, keys[2], strlen(keys[2]), "dword", "", 0)) {
    failed = true;
    return;
  }
  corpus.add(std::string(store.text(), store.length()));
  // A length that passes the end of the data.
  corpus.add(std::string("HKEY_CURRENT_USER\\k") + '\0' + "string" + '\0' + "12\nshort");
  // Without a NUL the key never ends, so the reader has no record to return, not even a first one.
  corpus.add("no zero byte");
}

int main(int argc, char** argv) {
  // Wrong usage returns 2 before anything is written, which keeps it apart from the 1 of a seed
  // that failed.
  if (argc != 2) {
    fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  // The targets make this call before they touch the engine, and the builders use the same engine
  // code.
  fuzz_begin_input();
  const fs::path root = argv[1];
  number_seeds(root);
  color_seeds(root);
  date_seeds(root);
  geometry_seeds(root);
  points_seeds(root);
  regex_seeds(root);
  pattern_seeds(root);
  array_record_seeds(root);
  objref_seeds(root);
  textattr_seeds(root);
  object_record_seeds(root);
  stack_record_seeds(root);
  group_record_seeds(root);
  field_record_seeds(root);
  button_record_seeds(root);
  menu_text_seeds(root);
  html_seeds(root);
  card_record_seeds(root);
  script_seeds(root);
  // The dictionary goes straight into root, and script_dictionary makes no folder itself. It
  // relies on the ones before it, whose Corpus objects create root along with their own folders.
  script_dictionary(root);
  encoding_seeds(root);
  gzip_seeds(root);
  binary_seeds(root);
  format_seeds(root);
  chunk_reference_seeds(root);
  socket_read_seeds(root);
  file_read_seeds(root);
  image_decode_seeds(root);
  image_record_seeds(root);
  graphic_record_seeds(root);
  eps_seeds(root);
  movie_record_seeds(root);
  player_record_seeds(root);
  stackfile_seeds(root);
  hypercard_seeds(root);
  sound_read_seeds(root);
  audio_record_seeds(root);
  registry_store_seeds(root);
  // Seeds written before or after an error stay in place; the exit code alone tells that the set
  // is incomplete.
  return failed ? 1 : 0;
}
