// The Windows program's rules that need no Windows: the command-line words, the key
// symbols of virtual keys and AltGr, double clicks, the held-back input, window styles
// and size limits, fonts' faces and heights, date pictures, the default palette, and
// registry paths and type names, the clipboard's line ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/click_state.h"
#include "platform/clipboard_text.h"
#include "platform/command_line.h"
#include "platform/date_picture.h"
#include "platform/default_palette.h"
#include "platform/font_faces.h"
#include "platform/held_events.h"
#include "platform/registry_path.h"
#include "platform/virtual_keys.h"
#include "platform/window_frame.h"

namespace {

// The splitter writes into the buffer it is given and its words point there, so it gets a copy of
// the line, and the words become strings of their own before that copy goes. Here max must not
// pass 9, the size of the array.
std::vector<std::string> split(const char* line, uint32_t max = 9) {
  std::string copy = line;
  char* words[9];
  const uint32_t n = w32_split_command_line(copy.data(), words, max);
  return std::vector<std::string>(words, words + n);
}

TEST(CommandLine, SplitsWordsAndQuotes) {
  using W = std::vector<std::string>;
  EXPECT_EQ(split("\"a b\" c d e"), (W{"a b", "c", "d", "e"}));
  // An option before the stack stays an option.
  EXPECT_EQ(split("-u test.qbs"), (W{"-u", "test.qbs"}));
  EXPECT_EQ(split("  \t x   y  "), (W{"x", "y"}));
  EXPECT_EQ(split("\"no close quote here"), (W{"no close quote here"}));
  // An empty pair of quotes is a word of no characters, whereas a run of blanks between words, as
  // in the line with tabs above, adds none.
  EXPECT_EQ(split("\"\" x"), (W{"", "x"}));
  // Backslashes come out as slashes, so a path from the system is already in the form with slashes
  // when the words are read.
  EXPECT_EQ(split("C:\\stacks\\home.qbs"), (W{"C:/stacks/home.qbs"}));
  EXPECT_EQ(split(""), W{});
  // At the maximum the rest of the line is dropped: c and d are neither counted nor joined to the
  // last word.
  EXPECT_EQ(split("a b c d", 2), (W{"a", "b"}));
}

TEST(VirtualKeys, Tables) {
  struct Case {
    uint32_t key;
    bool shifted;
    bool extended;
    uint32_t symbol;
  };
  // The function keys run in step with their symbols: 112 gives 0xFFBE, and 135, which is 23
  // further on, gives 0xFFD5. The extended flag tells the keypad's Enter from the main one, and
  // shift turns a keypad digit into its navigation key. Key 58 has no symbol and gives 0, while
  // 223 and 255 come back as their own numbers.
  const Case cases[] = {
      {13, false, false, 0xFF0D}, {13, false, true, 0xFF8D},  // main and keypad Enter
      {112, false, false, 0xFFBE}, {135, true, false, 0xFFD5},  // F1, F24
      {186, false, false, ';'},     {186, true, false, ':'},      {222, false, false, '\''},
      {222, true, false, '"'},      {220, false, false, '\\'},    {50, true, false, '@'},
      {65, false, false, 'a'},      {90, true, false, 'Z'},       {96, false, false, 0xFFB0},
      {96, true, false, 0xFF9E},    {101, true, false, 0xFF9D},   {19, false, false, 0xFF13},
      {19, true, false, 0xFF6B},    {145, true, false, 0xFF20},   {46, false, false, 0xFFFF},
      {111, false, false, 0xFFAF},  {58, false, false, 0},        {223, false, false, 223},
      {255, true, false, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(w32_key_symbol(c.key, c.shifted, c.extended), c.symbol) << c.key << " shifted " << c.shifted;
  }
}

TEST(VirtualKeys, AltGrIsNeitherControlNorAlt) {
  QBAltGrState altgr;
  // The modifier bits are 1 for shift, 2 for control and 4 for alt. The first argument is laid out
  // as a key message's lParam: the scan code is in bits 16 to 23 (0x1D control, 0x38 alt, 0x10 the
  // q key) and bit 24 marks an extended key.
  const uint16_t control_alt = 2 | 4;
  EXPECT_EQ(altgr.filter(0x001D0001, 2), 2);           // left control down
  // The right alt message itself keeps both bits. The stripping starts with the next key, so the
  // filter must see the messages in order, the modifier keys included.
  EXPECT_EQ(altgr.filter(0x21380001, control_alt), control_alt);  // extended right alt down
  // Only control and alt are taken away: 7 becomes 1, so shift still reaches the key.
  EXPECT_EQ(altgr.filter(0x00100001, control_alt | 1), 1);  // q typed with AltGr
  EXPECT_EQ(altgr.filter(0x00100001, control_alt), 0);
  // Control alone ends it: control and alt pressed later are themselves again.
  EXPECT_EQ(altgr.filter(0x00100001, 2), 2);
  EXPECT_EQ(altgr.filter(0x00100001, control_alt), control_alt);
  // A left control then anything but right alt is no AltGr.
  QBAltGrState other;
  other.filter(0x001D0001, 2);
  // The same scan code 0x38 but without bit 24 is the left alt, so control and alt stay a real
  // combination.
  other.filter(0x00380001, control_alt);
  EXPECT_EQ(other.filter(0x00100001, control_alt), control_alt);
}

TEST(ClickState, DoubleClicks) {
  QBClickState s;
  const uint32_t interval = 500;
  const uint32_t delta = 4;
  EXPECT_EQ(s.press(1000, 10, 10, interval, delta), QBClickEvent::down);
  EXPECT_FALSE(s.doubleClick());
  EXPECT_EQ(s.release(1050), QBClickEvent::up);
  // The system's notice comes before the press it belongs to and turns that press into
  // double_down; the release that follows then reports double_up.
  s.systemDoubleClick();
  EXPECT_EQ(s.press(1100, 11, 10, interval, delta), QBClickEvent::double_down);
  EXPECT_EQ(s.release(1150), QBClickEvent::double_up);
  // A third press soon after and near the first one is a double click too.
  EXPECT_EQ(s.press(1300, 13, 7, interval, delta), QBClickEvent::down);
  // The event is a plain down, and only doubleClick() tells that the press completes a double
  // click. It is 150 after the release at 1150, and 2 across and 3 down from the press at 11, 10,
  // all below the limits.
  EXPECT_TRUE(s.doubleClick());
  EXPECT_EQ(s.release(1350), QBClickEvent::up);
  EXPECT_EQ(s.press(1400, 13, 7, interval, delta), QBClickEvent::down);
  EXPECT_FALSE(s.doubleClick());  // the last release ended no double click

  struct Case {
    uint32_t time;
    int32_t x;
    bool is_double;
  };
  // Both limits are exclusive, and time counts from the last release, at 1150: 1649 is 499 later
  // and passes, 1650 is 500 later and does not. Measured from the press at 1100 even 1649 would be
  // too late. A move of 4 either way, to 14 or 6, is already too far.
  for (const Case& c : {Case{1649, 10, true}, Case{1650, 10, false}, Case{1600, 14, false}, Case{1600, 6, false}}) {
    QBClickState t;
    t.press(1000, 10, 10, interval, delta);
    t.release(1050);
    t.systemDoubleClick();
    t.press(1100, 10, 10, interval, delta);
    t.release(1150);
    t.press(c.time, c.x, 10, interval, delta);
    EXPECT_EQ(t.doubleClick(), c.is_double) << c.time << " " << c.x;
  }
}

QBHeldEvent held(QBHeldKind kind, uint8_t button = 0, uint64_t key = 0, int32_t x = 0) {
  QBHeldEvent e;
  e.kind = kind;
  e.button = button;
  e.wparam = key;
  e.x = x;
  return e;
}

TEST(HeldEvents, ReplayInOrderAndFlushByKind) {
  QBHeldEvents ring;
  for (uint64_t key = 'a'; key <= 'c'; ++key) ASSERT_TRUE(ring.append(held(QBHeldKind::key_down, 0, key)));
  ASSERT_TRUE(ring.append(held(QBHeldKind::button_down, 1)));
  ASSERT_TRUE(ring.append(held(QBHeldKind::key_up, 0, 'c')));
  // Flushing mouse presses takes out the button_down alone. The key events around it keep their
  // order, which is why the release of c still follows as "^".
  ring.flush(QBFlushKind::mouse_down);
  std::string keys;
  while (auto e = ring.takeFirst()) keys += e->kind == QBHeldKind::key_down ? static_cast<char>(e->wparam) : '^';
  EXPECT_EQ(keys, "abc^");
  EXPECT_TRUE(ring.empty());

  ring.append(held(QBHeldKind::character, 0, 'x'));
  ring.append(held(QBHeldKind::key_down, 0, 'y'));
  ring.append(held(QBHeldKind::move));
  // Flushing key presses removes character events as well as key_down, so x and y both go and the
  // move is what remains.
  ring.flush(QBFlushKind::key_down);
  auto left = ring.takeFirst();
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->kind, QBHeldKind::move);
  EXPECT_TRUE(ring.empty());
  ring.append(held(QBHeldKind::move));  // the destructor frees what is left
}

TEST(HeldEvents, AbortKeysAndClicks) {
  QBHeldEvents ring;
  ring.append(held(QBHeldKind::key_down, 0, 190));
  ring.append(held(QBHeldKind::key_down, 0, 'A'));
  // The argument says whether control is down now. Key 190 is the period, which aborts only with
  // control, so the first call finds nothing and must leave the event in place for the second.
  EXPECT_FALSE(ring.takeAbortKeys(false));
  EXPECT_TRUE(ring.takeAbortKeys(true));
  ring.append(held(QBHeldKind::key_down, 0, 3));
  // Key 3 is the system's cancel key and aborts with no modifier.
  EXPECT_TRUE(ring.takeAbortKeys(false));
  // A "." typed with control is one even when control is up by now.
  QBHeldEvent typed = held(QBHeldKind::key_down, 0, 190);
  typed.control = true;
  ring.append(typed);
  EXPECT_TRUE(ring.takeAbortKeys(false));
  // The abort calls removed the two periods and the cancel key but left the letter typed between
  // them.
  EXPECT_EQ(ring.takeFirst()->wparam, 'A');
  EXPECT_TRUE(ring.empty());

  ring.append(held(QBHeldKind::button_up, 1, 0, 1));  // a release before any press
  ring.append(held(QBHeldKind::button_double, 3));
  ring.append(held(QBHeldKind::button_up, 1, 0, 2));
  ring.append(held(QBHeldKind::button_up, 3, 0, 3));
  // A button_double counts as a press. The releases of button 1 are passed over, and the position
  // comes from the release of button 3.
  QBHeldClick right = ring.takeClick(3);
  EXPECT_TRUE(right.pressed && right.released);
  EXPECT_EQ(right.x, 3);
  // Button 0 matches any button, as the press of button 2 below shows. What is left here is
  // releases without a press before them, and these make no click.
  QBHeldClick none = ring.takeClick(0);
  EXPECT_FALSE(none.pressed);
  ring.append(held(QBHeldKind::button_down, 2));
  QBHeldClick half = ring.takeClick(0);
  EXPECT_TRUE(half.pressed);
  EXPECT_FALSE(half.released);
}

TEST(WindowFrame, Styles) {
  using namespace qb_window_style;
  struct Case {
    uint16_t mode;
    uint16_t decorations;
    bool set;
    bool resizable;
    uint32_t style;
    uint32_t extended;
  };
  // The set flag tells decorations never given from decorations given as empty. Both are 0, yet a
  // resizable window of mode 1 is kOverlappedWindow in the first case and a bare kPopup in the
  // second. A close box alone gives the same style as empty decorations.
  const Case cases[] = {
      {1, 0, false, true, kOverlappedWindow, 0},
      {1, 0, false, false, kCaption | kSystemMenu | kMinimizeBox, 0},
      {1, 0, true, true, kPopup, kExToolWindow},  // decorations ""
      {1, qb_decoration::kTitle | qb_decoration::kMaximize, true, true, kCaption | kMaximizeBox, 0},
      {3, 0, false, false, kCaption | kSystemMenu | kMinimizeBox | kPopup | kDialogFrame | kModeless,
       kExToolWindow},
      {3, 0, false, true, kCaption | kSystemMenu | kMinimizeBox | kPopup | kDialogFrame | kModeless | kThickFrame,
       kExToolWindow},
      {4, qb_decoration::kMenu, true, false, kSystemMenu, 0},
      // A shaped window has no frame of its own: alone it is a borderless pop-up, and
      // with a title it keeps its caption.
      {1, qb_decoration::kShape, true, true, kPopup, kExToolWindow},
      {1, qb_decoration::kShape | qb_decoration::kTitle, true, true, kCaption, 0},
      {4, qb_decoration::kShape | qb_decoration::kTitle, true, true, kCaption | kThickFrame, kExToolWindow},
      {5, qb_decoration::kShape, true, false, kPopup, kExToolWindow},
      {1, qb_decoration::kClose, true, true, kPopup, kExToolWindow},
      {5, 0, false, false, kModal | kPopup | kCaption, kExDialogModalFrame | kExToolWindow},
      {5, qb_decoration::kMenu, true, true, kModal | kThickFrame, kExDialogModalFrame},
      {7, 0, false, true, kPopup, kExToolWindow | kExTopmost},
  };
  for (const Case& c : cases) {
    const QBWindowStyle s = w32_window_style(c.mode, c.decorations, c.set, c.resizable);
    EXPECT_EQ(s.style, c.style) << "mode " << c.mode << " decorations " << c.decorations;
    EXPECT_EQ(s.extended, c.extended) << "mode " << c.mode << " decorations " << c.decorations;
  }
}

TEST(WindowFrame, SizeLimits) {
  EXPECT_EQ(w32_limit_size(10, 50, 1000, 1024), 50);  // minWidth 50 wins over width 10
  // The maximum of 65535 does not bind here, so the last argument, a further upper bound, sets the
  // result.
  EXPECT_EQ(w32_limit_size(2000, 50, 65535, 1024), 1024);
  EXPECT_EQ(w32_limit_size(300, 400, 200, 1024), 400);  // a minimum above the maximum wins
  EXPECT_EQ(w32_limit_size(300, 32, 200, 1024), 200);
}

TEST(WindowFrame, MaximisedFitsTheWorkArea) {
  const QBFrameRect work{0, 0, 800, 570};
  // A 400 x 300 card in a frame of 8 + 8 by 30 + 8, at 100, 100.
  const QBFrameRect outer{100, 100, 416, 338};
  // The frame's share is the outer size less the card's: 416 - 400 = 16 across and 338 - 300 = 38
  // down. Card limits get this added, so the minimum of 50 by 40 becomes a tracking minimum of 66
  // by 78, and the huge maximum is cut to the work area.
  QBMinMax m = w32_min_max(outer, 400, 300, 1, 50, 40, 65535, 65535, work);
  ASSERT_TRUE(m.has_maximum);
  EXPECT_EQ(m.max_width, 800);
  EXPECT_EQ(m.max_height, 570);
  EXPECT_EQ(m.max_x, 0);  // centred would start at -100: the work area's edge wins
  EXPECT_EQ(m.max_y, 0);
  EXPECT_EQ(m.min_track_width, 66);
  EXPECT_EQ(m.min_track_height, 78);
  EXPECT_EQ(m.max_track_width, 800);

  // A small maximum is centred on the window, and kept inside the right and bottom.
  m = w32_min_max(QBFrameRect{700, 500, 116, 138}, 100, 100, 3, 32, 32, 200, 200, work);
  EXPECT_EQ(m.max_width, 216);
  EXPECT_EQ(m.max_height, 238);
  // Centring would put the left edge at 700 - (216 - 100) / 2 = 642 and the right edge at 858,
  // past 800, so the window moves left to 584. Downwards, 431 + 238 = 669 passes 570 in the same
  // way.
  EXPECT_EQ(m.max_x, 800 - 216);
  EXPECT_EQ(m.max_y, 570 - 238);
  m = w32_min_max(QBFrameRect{300, 200, 116, 138}, 100, 100, 1, 32, 32, 201, 200, work);
  EXPECT_EQ(m.max_x, 300 - 58);  // (217 - 100) / 2 rounded down
  EXPECT_EQ(m.max_y, 200 - 69);

  // Modal windows and menus keep the system's maximum.
  m = w32_min_max(outer, 400, 300, 5, 50, 40, 100, 100, work);
  EXPECT_FALSE(m.has_maximum);
  // The tracking minimum is filled in even when has_maximum is false.
  EXPECT_EQ(m.min_track_width, 66);
}

TEST(FontFaces, SubstitutesAndHeights) {
  EXPECT_STREQ(w32_font_substitute("helvetica"), "Arial");
  EXPECT_STREQ(w32_font_substitute("New Century Schoolbook"), "Times New Roman");
  EXPECT_STREQ(w32_font_substitute("FIXED"), "MS Sans Serif");
  // Names match whole and without regard to case. Near misses and prefixes give null, so a caller
  // must be ready for no substitute.
  EXPECT_EQ(w32_font_substitute("Times Roman"), nullptr);
  EXPECT_EQ(w32_font_substitute("Tim"), nullptr);
  // Each of the two steps rounds by itself: 12 * 7 / 8 = 10.5 -> 11, then 11 * 4 / 3 = 14.67 ->
  // 15. A single rounding at the end would give 14.
  EXPECT_EQ(w32_font_cell_height(12), 15);
  EXPECT_EQ(w32_font_cell_height(9), 11);  // 7.875 -> 8, 10.67 -> 11
  EXPECT_EQ(w32_mul_div(-3, 1, 2), -2);    // halves away from zero
  EXPECT_EQ(w32_mul_div(5, 5, 0), -1);
  EXPECT_STREQ(w32_font_styles(), "plain\nbold\nitalic\nbold-italic");
}

TEST(DatePicture, SystemPictures) {
  struct Case {
    const char* system;
    const char* picture;
  };
  // One letter asks for a number without a leading zero, hence the "#", and two letters keep the
  // zero. Quoted text is copied without its quotes, an empty pair adds nothing, and text after a
  // quote that is never closed is dropped.
  const Case cases[] = {
      {"M/d/yyyy", "%#m/%#d/%Y"},
      {"dd.MM.yy", "%d.%m.%y"},
      {"dddd, MMMM d, yyyy", "%A, %B %#d, %Y"},
      {"ddd MMM", "%a %b"},
      {"d 'de' MMMM", "%#d de %B"},
      {"yyy/M", "/%#m"},  // no picture for three y: nothing, never a lone %
      {"MMMMM d", " %#d"},
      {"d 'open", "%#d "},
      {"''x", "x"},
  };
  for (const Case& c : cases) {
    char out[64];
    dates_convert_system_picture(c.system, out, sizeof out);
    EXPECT_STREQ(out, c.picture) << c.system;
  }
  // Five bytes hold four characters and the NUL, so "%d/%m" is cut inside its last code. A caller
  // needs a buffer large enough for the whole picture.
  char small[5];
  dates_convert_system_picture("dd/MM", small, sizeof small);
  EXPECT_STREQ(small, "%d/%");
}

TEST(DefaultPalette, Entries) {
  EXPECT_EQ(w32_default_palette_entry(0), 0x000000u);
  EXPECT_EQ(w32_default_palette_entry(9), 0xA6CAF0u);
  EXPECT_EQ(w32_default_palette_entry(10), 0x000000u);
  // The cube starts at 10 with blue running fastest: an entry is 10 + 36 * red + 6 * green + blue,
  // each from 0 to 5 in steps of 0x33. Thus 46 is one step of red, and 225 is the last, white.
  EXPECT_EQ(w32_default_palette_entry(11), 0x000033u);
  EXPECT_EQ(w32_default_palette_entry(16), 0x003300u);
  EXPECT_EQ(w32_default_palette_entry(46), 0x330000u);
  EXPECT_EQ(w32_default_palette_entry(225), 0xFFFFFFu);
  EXPECT_EQ(w32_default_palette_entry(226), 0x101010u);
  EXPECT_EQ(w32_default_palette_entry(245), 0xF4F4F4u);
  EXPECT_EQ(w32_default_palette_entry(246), 0xFFF6F0u);
  EXPECT_EQ(w32_default_palette_entry(255), 0xFFFFFFu);
  // Channels have 16 bits but only their high bytes are compared, and the differences are squared.
  // So 0x1234 against 0x1200 is no distance, nor is 0x00FF against 0.
  EXPECT_EQ(w32_colour_distance(0xFFFF, 0, 0, 0, 0, 0), 255u * 255u);
  EXPECT_EQ(w32_colour_distance(0x1234, 0x00FF, 0, 0x1200, 0, 0), 0u);
  // The system's twenty, ten at each end; the cube and the ramp between are the engine's.
  for (uint32_t i = 0; i < 256; ++i) {
    EXPECT_EQ(w32_default_palette_is_system(static_cast<uint8_t>(i)), i < 10 || i >= 246) << "entry " << i;
  }
}

TEST(RegistryPath, SplitsRootKeyAndName) {
  struct Case {
    const char* text;
    QBRegistrySplit split;
    QBRegistryRoot root;
    const char* subkey;
    const char* name;
  };
  // The last backslash parts the key from the value's name, so a path ending in one has an empty
  // name. Root names ignore case but must match whole: one letter more or less than HKEY_USERS is
  // a bad key.
  const Case cases[] = {
      {"HKEY_CURRENT_USER\\Software\\Q\\Size", QBRegistrySplit::ok, QBRegistryRoot::current_user, "Software\\Q", "Size"},
      {"hkey_local_machine\\Name", QBRegistrySplit::ok, QBRegistryRoot::local_machine, "", "Name"},
      {"HKEY_DYN_DATA\\a\\", QBRegistrySplit::ok, QBRegistryRoot::dyn_data, "a", ""},
      {"nokey", QBRegistrySplit::no_key, QBRegistryRoot::current_user, "", ""},
      {"HKEY_NOWHERE\\x", QBRegistrySplit::bad_key, QBRegistryRoot::current_user, "", ""},
      {"HKEY_USERSX\\x", QBRegistrySplit::bad_key, QBRegistryRoot::current_user, "", ""},
      {"HKEY_USER\\x", QBRegistrySplit::bad_key, QBRegistryRoot::current_user, "", ""},
  };
  for (const Case& c : cases) {
    QBRegistryPath path;
    ASSERT_EQ(registry_split_value_path(c.text, path), c.split) << c.text;
    if (c.split != QBRegistrySplit::ok) continue;
    EXPECT_EQ(path.root, c.root) << c.text;
    // The split gives offsets into the caller's text, not copies. The subkey needs its length
    // because a backslash follows it, not a NUL; the name runs to the end of the text.
    EXPECT_EQ(std::string(c.text + path.subkey, path.subkey_length), c.subkey) << c.text;
    EXPECT_STREQ(c.text + path.name, c.name) << c.text;
  }
  QBRegistryPath key;
  ASSERT_EQ(registry_split_key_path("HKEY_CLASSES_ROOT\\.qbs\\shell", key), QBRegistrySplit::ok);
  EXPECT_EQ(key.root, QBRegistryRoot::classes_root);
  EXPECT_EQ(std::string("HKEY_CLASSES_ROOT\\.qbs\\shell" + key.subkey, key.subkey_length), ".qbs\\shell");
  EXPECT_EQ(registry_split_key_path("HKEY_USERS", key), QBRegistrySplit::no_key);
  // The backslash after the root is required even when no subkey follows: with it the root itself
  // is named by an empty subkey.
  EXPECT_EQ(registry_split_key_path("HKEY_USERS\\", key), QBRegistrySplit::ok);
  EXPECT_EQ(key.subkey_length, 0u);
}

TEST(RegistryPath, TypeNames) {
  // A type that is missing or unknown counts as a string, 1, but an unknown number is named
  // "none", so the two functions are not inverses for such input.
  EXPECT_EQ(registry_type_of(nullptr), 1u);
  EXPECT_EQ(registry_type_of("DWORD"), 4u);
  EXPECT_EQ(registry_type_of("dwordLittleEndian"), 4u);
  EXPECT_EQ(registry_type_of("multisz"), 7u);
  EXPECT_EQ(registry_type_of("whatever"), 1u);
  EXPECT_STREQ(registry_type_name(4), "dword");
  EXPECT_STREQ(registry_type_name(1), "string");
  EXPECT_STREQ(registry_type_name(0), "none");
  EXPECT_STREQ(registry_type_name(99), "none");
}

TEST(ClipboardText, LineEndsBecomeLineFeeds) {
  struct Case {
    const char* system;
    const char* engine;
  };
  const Case cases[] = {
      {"a\r\nb", "a\nb"}, {"a\rb", "a\nb"},       {"a\r\r\nb", "a\n\nb"}, {"a\n\rb", "a\n\nb"},
      {"\r", "\n"},       {"end\r\n", "end\n"}, {"plain", "plain"},       {"", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.system;
    // The conversion works in place and returns the new length, which the string must be cut to. A
    // CR with its LF becomes one line feed and a CR alone becomes one too, so "\r\r\n" gives two.
    text.resize(clipboard_text_to_engine(text.data(), text.size()));
    EXPECT_EQ(text, c.engine) << c.system;
  }
  // Bytes after a NUL are text like any other.
  std::string held("x\0\r\ny", 5);
  held.resize(clipboard_text_to_engine(held.data(), held.size()));
  EXPECT_EQ(held, std::string("x\0\ny", 4));
}

}  // namespace
