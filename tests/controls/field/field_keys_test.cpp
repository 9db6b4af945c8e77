// The key tables of field editing: a key code and its modifier column give the
// editing action, in the standard and the emacs tables.
#include <gtest/gtest.h>

#include "controls/field/field.h"

namespace {

struct KeyCase {
  bool emacs;
  uint32_t key;
  uint32_t column;  // 0 none, 1 Control, 2 Alt, 3 Control+Alt
  uint8_t action;
};

constexpr KeyCase kCases[] = {
    // The standard table: Control+Z, X, C and V undo, cut, copy and paste, in both
    // cases; Alt+BackSpace undoes; Insert pastes and Control+Insert copies.
    {false, 'z', 1, 6},       {false, 'Z', 1, 6},       {false, 'x', 1, 7},       {false, 'c', 1, 9},
    {false, 'V', 1, 10},      {false, 0xff08, 2, 6},    {false, 0xff08, 0, 1},    {false, 0xff08, 1, 2},
    {false, 0xff63, 0, 10},   {false, 0xff63, 1, 9},    {false, 0xffff, 0, 3},    {false, 0xffff, 1, 4},
    {false, 0xff50, 0, 27},   {false, 0xff50, 3, 12},   {false, 0xff57, 1, 34},   {false, 0xff51, 3, 15},
    {false, 0xff0d, 0, 16},   {false, 0xff0d, 1, 14},   {false, 0xff8d, 0, 16},   {false, 0xff09, 2, 11},
    {false, 0x1004ff65, 3, 6}, {false, 0xff1d, 0, 36},  {false, 0xff1c, 0, 37},   {false, 0xff1c, 1, 0},
    // A plain letter inserts; Alt+a is insert too (the key then goes untaken);
    // the standard table has no keypad Tab and no kill.
    {false, 'a', 0, 0},       {false, 'a', 2, 0},       {false, 0xff89, 0, 0},    {false, 'k', 1, 0},
    // The emacs table: Control+A to the line's start, Control+K kills, Control+Y
    // yanks, Control+V pages down and Alt+V up, Control+Alt+V to the text's start.
    {true, 'a', 1, 27},       {true, 'A', 2, 28},       {true, 'a', 3, 29},       {true, 'a', 0, 0},
    {true, 'k', 1, 8},        {true, 'y', 1, 10},       {true, 'v', 1, 24},       {true, 'v', 2, 23},
    {true, 'V', 3, 30},       {true, 'h', 1, 1},        {true, 'h', 3, 2},        {true, 'd', 2, 4},
    {true, '[', 1, 27},       {true, ']', 3, 34},       {true, 0xffff, 0, 1},     {true, 0xff57, 0, 26},
    {true, 0xff89, 0, 11},    {true, 'z', 1, 0},        {true, 0xff50, 0, 25},    {true, 0xff52, 1, 15},
    // Codes that neither table holds insert their text; a column past the four
    // gives nothing.
    {true, 0x41 + 2, 1, 0},   {false, 0xffbe, 0, 0},    {false, 'z', 4, 0},
};

TEST(FieldKeysTest, TablesGiveTheirActions) {
  for (const KeyCase& c : kCases) {
    EXPECT_EQ(QBField::lookupKey(c.emacs, c.key, c.column), c.action)
        << (c.emacs ? "emacs" : "standard") << " key 0x" << std::hex << c.key << " column " << c.column;
  }
}

}  // namespace
