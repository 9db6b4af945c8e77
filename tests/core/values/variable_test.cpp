/*
 * These tests check a variable that holds either a single value or a hash table of keyed elements,
 * and the binary record in which such a table is saved. Values travel through an exec point, which
 * brings an index or a new value in, takes a fetched value out, and supplies the case sensitivity
 * and number format. The first part covers storing, fetching, removing, copying and the tracking
 * of integer keys as matrix extents. The second part writes records to a file and reads them from
 * memory, including cut and false ones. Some tests change process-wide state, such as the error
 * list, the file key or the allocation failures, and have to put it back for the next test.
 */
#include "core/values/variable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/values/execpoint.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/stackfile/globals.h"
#include "core/stackfile/scrambler.h"
#include "platform/os.h"
#include "platform/stream.h"
#include "support/allocation_sweep.h"
#include "support/values.h"

namespace {

namespace fs = std::filesystem;

// This overload stops at the first NUL; the one for std::string takes the length from the string
// and so keeps NUL bytes.
QBString str(const char* text) { return QBString::fromCString(text); }
QBString str(const std::string& text) {
  return QBString(text.data(), static_cast<uint32_t>(text.size()));
}


// Taking ints lets a list mix characters with values above 127, and zero bytes stay in the string,
// where a plain C literal would end.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// A value to store: a text, or a number only.
void set_text(QBExecPoint& ep, const std::string& text) {
  // A failed ASSERT leaves only this helper, not the test that called it, so the test runs on
  // after the reported failure.
  ASSERT_TRUE(ep.copyString(text.data(), static_cast<uint32_t>(text.size())));
}
// Only the number and the kind are set. Text from an earlier use may remain in the exec point, and
// the kind says that it does not count.
void set_number(QBExecPoint& ep, double number) {
  ep.number = number;
  ep.kind = QB_VALUE_NUMBER;
}

void store_text(QBVariable& v, const std::string& key, const std::string& text,
                bool caseSensitive = false) {
  QBExecPoint ep;
  ep.caseSensitive = caseSensitive;
  set_text(ep, text);
  // The two flags say that the key is used and that the value replaces the old one; with the last
  // flag true it would be appended.
  ASSERT_TRUE(v.store(ep, str(key), true, false));
}

// The lookup compares case exactly, so tests must give the key as it was first stored. The result
// is null if there is no such key, and points into the variable's own table.
const QBElement* element(QBVariable& v, const std::string& key) {
  return v.lookupElement(str(key), true, false);
}

TEST(Variable, KeysFoldCaseUnlessCaseSensitive) {
  for (bool caseSensitive : {false, true}) {
    QBVariable v(str("a"));
    store_text(v, "a", "1", caseSensitive);
    store_text(v, "B", "2", caseSensitive);
    store_text(v, "b", "3", caseSensitive);
    EXPECT_EQ(v.getElementCount(), caseSensitive ? 3u : 2u);
    EXPECT_EQ(v.getKind(), QB_VALUE_ARRAY);
    // When case is folded, storing "b" finds the element made for "B" and replaces its value, so
    // two elements remain and "B" gives "3". Otherwise there are three elements and "B" keeps "2".
    const QBElement* b = v.lookupElement(str("B"), caseSensitive, false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(text_of(*b), caseSensitive ? "2" : "3");
  }
  // The hash folds case, so both kinds of lookup probe the same bucket.
  EXPECT_EQ(QBVariable::hashKey(str("KeY")), QBVariable::hashKey(str("key")));
}

TEST(Variable, TableStartsAtEightAndDoublesOnTheTenthKey) {
  QBVariable v;
  for (int i = 1; i <= 9; ++i) store_text(v, "k" + std::to_string(i), "x");
  EXPECT_EQ(v.getTableSize(), 8u);
  store_text(v, "k10", "x");
  EXPECT_EQ(v.getTableSize(), 16u);
  EXPECT_EQ(v.getElementCount(), 10u);
  for (int i = 1; i <= 10; ++i) EXPECT_NE(element(v, "k" + std::to_string(i)), nullptr);
  for (int i = 11; i <= 200; ++i) store_text(v, "k" + std::to_string(i), "x");
  EXPECT_EQ(v.getTableSize(), 256u);
  // Looking up every key after the growth shows that no element is lost when the table is
  // enlarged.
  for (int i = 1; i <= 200; ++i) EXPECT_NE(element(v, "k" + std::to_string(i)), nullptr);
  // Key bytes count every key and its NUL.
  QBVariable w;
  store_text(w, "ab", "1");
  store_text(w, "", "2");
  // "ab" takes three bytes with its NUL, and the empty key, which is a valid one, takes one.
  EXPECT_EQ(w.getKeyBytes(), 4u);
}

TEST(Variable, MakeTableRoundsUpToAPowerOfTwo) {
  QBVariable v;
  const struct {
    // The row asking for 6 follows the one that made 16, so a new table can also be smaller than
    // the one it replaces.
    uint64_t asked;
    uint32_t made;
  } cases[] = {{0, 8}, {3, 8}, {8, 8}, {9, 16}, {6, 8}, {1000, 1024}, {65536, 65536}};
  for (const auto& c : cases) {
    ASSERT_TRUE(v.makeTable(c.asked));
    EXPECT_EQ(v.getTableSize(), c.made) << c.asked;
    // A table without keys counts as two-dimensional until its keys show something else.
    EXPECT_EQ(v.getDimensions(), 2);
  }
}

TEST(Variable, ExtentsFollowIntegerKeys) {
  QBVariable v;
  for (const char* key : {"1,1", "1,2", "2,1", "2,2"}) store_text(v, key, "x");
  ASSERT_NE(v.getExtents(), nullptr);
  EXPECT_EQ(v.getDimensions(), 2);
  // There is one extent for each index position: [0] covers the numbers before the comma and [1]
  // those after it.
  EXPECT_EQ(v.getExtents()[0].low, 1);
  EXPECT_EQ(v.getExtents()[0].high, 2);
  EXPECT_EQ(v.getExtents()[1].low, 1);
  EXPECT_EQ(v.getExtents()[1].high, 2);
  store_text(v, "x", "y");
  // A single key that is not made of integers ends the matrix for all the keys, which shows as
  // null extents and zero dimensions.
  EXPECT_EQ(v.getExtents(), nullptr);
  EXPECT_EQ(v.getDimensions(), 0);

  // Negative indexes widen the low end.
  QBVariable n;
  for (const char* key : {"0", "-3", "5"}) store_text(n, key, "x");
  ASSERT_NE(n.getExtents(), nullptr);
  EXPECT_EQ(n.getExtents()[0].low, -3);
  EXPECT_EQ(n.getExtents()[0].high, 5);
}

TEST(Variable, OnlyPlainIntegersCountAsIndexes) {
  // Each list of keys must leave the keys not a matrix.
  const std::vector<std::vector<const char*>> cases = {
      {"1", "01"}, {"1.0"}, {" 1"}, {"1", "1,2"}, {"1,2", "1"}, {"1,"}, {"70000"}, {"+1"}, {""}};
  for (const auto& keys : cases) {
    QBVariable v;
    // The lists cover a leading zero, a fraction, a space, a plus sign, a missing second index,
    // the empty key and a number that is too large. Mixing one and two indexes is tried in both
    // orders, since the first key sets the number of dimensions.
    for (const char* key : keys) store_text(v, key, "x");
    EXPECT_EQ(v.getExtents(), nullptr) << keys.back();
    EXPECT_EQ(v.getDimensions(), 0) << keys.back();
  }
}

TEST(Variable, DeletingInvalidatesExtents) {
  QBVariable v;
  for (const char* key : {"1,1", "1,2", "2,1", "2,2"}) store_text(v, key, "x");
  QBExecPoint ep;
  set_text(ep, "2,2");
  v.remove(ep, true);
  EXPECT_EQ(v.getElementCount(), 3u);
  // Removing a key can shrink the range, so the extents are dropped and not adjusted. The
  // dimensions then read 1, which differs from the 0 of keys that are no matrix.
  EXPECT_EQ(v.getExtents(), nullptr);
  EXPECT_EQ(v.getDimensions(), 1);
  // The extents come back from a pass over the remaining keys. 1,1, 1,2 and 2,1 still span two by
  // two, but three elements do not fill four places, so the matrix is sparse.
  v.computeExtents();
  ASSERT_NE(v.getExtents(), nullptr);
  EXPECT_EQ(v.getDimensions(), 2);
  EXPECT_EQ(v.getExtents()[1].high, 2);
  EXPECT_TRUE(v.isSparse());

  // Emptying the table arms tracking again.
  for (const char* key : {"1,1", "1,2", "2,1"}) {
    set_text(ep, key);
    v.remove(ep, true);
  }
  EXPECT_EQ(v.getElementCount(), 0u);
  EXPECT_EQ(v.getDimensions(), 2);
  EXPECT_EQ(v.getKeyBytes(), 0u);
  store_text(v, "7", "x");
  ASSERT_NE(v.getExtents(), nullptr);
  // The low end starts at the first key, not at 0 or 1, and nothing of the removed keys is left in
  // it.
  EXPECT_EQ(v.getExtents()[0].low, 7);
}

TEST(Variable, FetchReferencesTheValue) {
  QBVariable v(str("v"));
  QBExecPoint ep;
  v.fetch(ep, false);  // undefined
  // An undefined variable reads as empty text and as zero at once, and so does a missing element
  // below.
  EXPECT_EQ(ep.kind, QB_VALUE_BOTH);
  EXPECT_EQ(ep.length, 0u);
  EXPECT_EQ(ep.number, 0);

  store_text(v, "k", "hello");
  set_text(ep, "K");
  // The same exec point brings the index in and takes the value out, so the index has to be set
  // again before each fetch.
  v.fetch(ep, true);
  EXPECT_EQ(ep.kind, QB_VALUE_STRING);
  // Because the text is shared, it is valid only while the element keeps it; a store or remove on
  // the variable may end that.
  EXPECT_EQ(ep.text, element(v, "k")->text);  // referenced, not copied

  set_text(ep, "missing");
  v.fetch(ep, true);
  EXPECT_EQ(ep.kind, QB_VALUE_BOTH);
  EXPECT_EQ(ep.length, 0u);
  EXPECT_EQ(ep.number, 0);

  // A number index is written as text first; case sensitivity comes from the exec point.
  store_text(v, "3", "three");
  set_number(ep, 3);
  v.fetch(ep, true);
  EXPECT_EQ(std::string(ep.text, ep.length), "three");
  store_text(v, "Up", "u");
  ep.caseSensitive = true;
  set_text(ep, "up");
  v.fetch(ep, true);
  // With case sensitivity on, "up" does not find "Up", and the miss is an empty value, not an
  // error.
  EXPECT_EQ(ep.length, 0u);

  v.fetch(ep, false);
  EXPECT_EQ(ep.kind, QB_VALUE_ARRAY);
  EXPECT_EQ(ep.array, &v);
  // The exec point only points at the variable's array. If it owned the array, it would release
  // what the variable still uses.
  EXPECT_FALSE(ep.ownsArray);

  QBVariable n;
  n.setNumber(2.5);
  n.fetch(ep, false);
  EXPECT_EQ(ep.kind, QB_VALUE_NUMBER);
  EXPECT_EQ(ep.number, 2.5);
}

TEST(Variable, StoreReplacesAndAppends) {
  QBVariable v(str("v"));
  QBExecPoint ep;
  set_number(ep, 1.5);
  ASSERT_TRUE(v.store(ep, QBString(), false, false));
  EXPECT_EQ(v.getKind(), QB_VALUE_NUMBER);
  set_text(ep, "b");
  ASSERT_TRUE(v.store(ep, QBString(), false, true));
  EXPECT_EQ(v.getKind(), QB_VALUE_STRING);
  // The number already there is turned into text before the append, so 1.5 and "b" give "1.5b".
  EXPECT_EQ(text_of(v.getValue()), "1.5b");

  // A number appended is written with the exec point's number format ("0.00").
  ep.numberFormatWidth = 4;
  ep.numberFormatDecimals = 2;
  ep.numberFormatForced = 2;
  set_number(ep, 2);
  ASSERT_TRUE(v.store(ep, QBString(), false, true));
  EXPECT_EQ(text_of(v.getValue()), "1.5b2.00");

  // Repeated appending keeps every byte.
  std::string expected = text_of(v.getValue());
  for (int i = 0; i < 2000; ++i) {
    set_text(ep, "xyz");
    ASSERT_TRUE(v.store(ep, QBString(), false, true));
    expected += "xyz";
  }
  EXPECT_EQ(text_of(v.getValue()), expected);
  // The buffer can be larger than the text, which saves a new allocation on many appends.
  EXPECT_GE(v.getValue().bufferSize, expected.size());

  // Both forms are kept for kind 3.
  set_text(ep, "4");
  ep.number = 4;
  ep.kind = QB_VALUE_BOTH;
  ASSERT_TRUE(v.store(ep, QBString(), false, false));
  EXPECT_EQ(v.getKind(), QB_VALUE_BOTH);
  EXPECT_EQ(v.getValue().number, 4);
  EXPECT_EQ(text_of(v.getValue()), "4");
  // A text alone then drops the number form, in the buffer it fits.
  const char* buffer = v.getValue().buffer;
  set_text(ep, "five");
  ASSERT_TRUE(v.store(ep, QBString(), false, false));
  EXPECT_EQ(v.getKind(), QB_VALUE_STRING);
  EXPECT_EQ(text_of(v.getValue()), "five");
  EXPECT_EQ(v.getValue().buffer, buffer);
}

// A long text built by appending grows its buffer by a share of its size, not by a
// fixed step: 64 MB in 64 KB pieces takes a few dozen buffers, where steps of a
// quarter megabyte would take hundreds (and copy the text each time).
TEST(Variable, LongAppendsGrowTheBufferGeometrically) {
  const std::string piece(65536, 'x');
  constexpr int kPieces = 1024;
  for (const bool byText : {false, true}) {
    QBVariable v(str("v"));
    QBExecPoint ep;
    // Counting the changes of the buffer's address counts the moves; a buffer that grows where it
    // stands is not counted again.
    const char* last = nullptr;
    int buffers = 0;
    for (int i = 0; i < kPieces; ++i) {
      if (byText) {
        // With false as the third argument no comma is written; the length check below would fail
        // by the number of commas otherwise.
        ASSERT_TRUE(v.appendText(QBString(piece.data(), static_cast<uint32_t>(piece.size())), ',', false, ep));
      } else {
        ASSERT_TRUE(ep.copyString(piece.data(), static_cast<uint32_t>(piece.size())));
        ASSERT_TRUE(v.store(ep, QBString(), false, true));
      }
      if (v.getValue().buffer != last) {
        last = v.getValue().buffer;
        ++buffers;
      }
    }
    EXPECT_EQ(v.getValue().textLength, piece.size() * kPieces) << byText;
    // Going from 64 KB to 64 MB is a factor of 1024: doubling takes ten steps, and growth by a
    // quarter about 31, both below the limit.
    EXPECT_LT(buffers, 40) << byText;
    EXPECT_LE(v.getValue().bufferSize, piece.size() * kPieces * 2) << byText;
  }
}

TEST(Variable, StoreCopesWithTextsOfItsOwn) {
  QBVariable v(str("v"));
  QBExecPoint ep;
  set_text(ep, "abc");
  ASSERT_TRUE(v.store(ep, QBString(), false, false));
  // put v after v
  for (int i = 0; i < 5; ++i) {
    v.fetch(ep, false);
    // The fetch only references the text, so the store appends from the same buffer it may have to
    // move. The source must stay readable until its bytes are copied.
    ASSERT_TRUE(v.store(ep, QBString(), false, true));
  }
  std::string doubled = "abc";
  for (int i = 0; i < 5; ++i) doubled += doubled;
  EXPECT_EQ(text_of(v.getValue()), doubled);
  // On to megabytes, where the buffer grows where it is or moves, with a slice of the
  // own text from its middle appended each time too.
  for (int i = 0; i < 18; ++i) {
    v.fetch(ep, false);
    ASSERT_TRUE(v.store(ep, QBString(), false, true));
    doubled += doubled;
    // The pointer is taken again after the store, since that may have moved the buffer. The slice
    // is the two bytes from offset 1, which doubled.substr(1, 2) repeats in the expected text.
    ep.text = v.getValue().text + 1;
    ep.length = 2;
    ep.kind = QB_VALUE_STRING;
    ASSERT_TRUE(v.store(ep, QBString(), false, true));
    doubled += doubled.substr(1, 2);
  }
  ASSERT_EQ(v.getValue().textLength, doubled.size());
  // Each round turns n bytes into 2n + 2, so 96 bytes become 25,690,110 after 18 rounds. Comparing
  // inside EXPECT_TRUE keeps a failure from printing both texts.
  EXPECT_TRUE(text_of(v.getValue()) == doubled);

  // put v[1] into v: the element's text outlives the table it came from.
  QBVariable a(str("a"));
  store_text(a, "1", "element text");
  set_text(ep, "1");
  a.fetch(ep, true);
  // Replacing the whole variable discards its table, which also holds the text being stored. That
  // text has to be secured before the table goes.
  ASSERT_TRUE(a.store(ep, QBString(), false, false));
  EXPECT_FALSE(a.hasTable());
  EXPECT_EQ(a.getKind(), QB_VALUE_STRING);
  EXPECT_EQ(text_of(a.getValue()), "element text");

  // put char 2 to 3 of v into v
  QBVariable s(str("s"));
  set_text(ep, "abcdef");
  ASSERT_TRUE(s.store(ep, QBString(), false, false));
  s.fetch(ep, false);
  // The range counts from 0 and excludes its end, so 1 to 4 selects "bcd". The source then lies
  // inside the buffer that is being overwritten.
  ep.substring(1, 4);
  ASSERT_TRUE(s.store(ep, QBString(), false, false));
  EXPECT_EQ(text_of(s.getValue()), "bcd");
}

TEST(Variable, ArraysAreStoredWholeButNeverIntoAnElement) {
  QBVariable source(str("s"));
  store_text(source, "a", "1");
  store_text(source, "b", "2");
  QBExecPoint ep;
  source.fetch(ep, false);

  QBVariable target(str("t"));
  // The error list is global and collects entries, so it is emptied before the call whose report
  // is compared, and again afterwards.
  QBexecerrors.clear();
  EXPECT_FALSE(target.store(ep, str("k"), true, false));
  EXPECT_EQ(std::string(QBexecerrors.getText().sptr, QBexecerrors.getText().length), "617,0,0");
  QBexecerrors.clear();

  ASSERT_TRUE(target.store(ep, QBString(), false, false));
  EXPECT_EQ(target.getKind(), QB_VALUE_ARRAY);
  EXPECT_EQ(target.getElementCount(), 2u);
  store_text(source, "a", "changed");
  EXPECT_EQ(text_of(*element(target, "a")), "1");  // a deep copy
  // The exec point still refers to the source itself. Clearing the target before copying would
  // destroy the array about to be copied.
  ASSERT_TRUE(source.store(ep, QBString(), false, false));  // into itself: unchanged
  EXPECT_EQ(source.getElementCount(), 2u);
}

TEST(Variable, DollarVariablesHoldOneValue) {
  QBVariable env(str("$TEMP"));
  QBExecPoint ep;
  set_number(ep, 5);
  // For a name that begins with a dollar sign the key is ignored and the value goes to the
  // variable as a whole, so no table is made.
  ASSERT_TRUE(env.store(ep, str("ignored"), true, false));
  EXPECT_FALSE(env.hasTable());
  EXPECT_EQ(env.getKind(), QB_VALUE_BOTH);  // given its text for the environment
  EXPECT_EQ(text_of(env.getValue()), "5");
  env.remove(ep, false);
  EXPECT_EQ(env.getKind(), QB_VALUE_UNDEFINED);
}

TEST(Variable, RemoveAndClear) {
  QBVariable v(str("v"));
  store_text(v, "a", "1");
  store_text(v, "b", "2");
  QBExecPoint ep;
  set_text(ep, "A");
  // The exec point does not ask for case sensitivity, so "A" removes the element stored as "a".
  v.remove(ep, true);
  EXPECT_EQ(v.getElementCount(), 1u);
  EXPECT_EQ(element(v, "a"), nullptr);
  set_text(ep, "nothing");
  // Removing a key that is not there changes nothing.
  v.remove(ep, true);
  EXPECT_EQ(v.getElementCount(), 1u);
  // Without an index the whole variable is emptied: the table and the text buffer go, and the kind
  // returns to undefined.
  v.remove(ep, false);
  EXPECT_EQ(v.getKind(), QB_VALUE_UNDEFINED);
  EXPECT_FALSE(v.hasTable());
  EXPECT_EQ(v.getValue().buffer, nullptr);
}

TEST(Variable, SetStringSetNumberAndElementToNumber) {
  QBVariable v(str("v"));
  store_text(v, "a", "1");
  ASSERT_TRUE(v.setString(str("text")));
  EXPECT_FALSE(v.hasTable());
  EXPECT_EQ(v.getKind(), QB_VALUE_STRING);
  EXPECT_EQ(text_of(v.getValue()), "text");
  // The new text is part of the old one, so the buffer cannot be released or overwritten before
  // the two bytes at offset 1 are taken.
  ASSERT_TRUE(v.setString(QBString(v.getValue().text + 1, 2)));  // from its own text
  EXPECT_EQ(text_of(v.getValue()), "ex");
  v.setNumber(7);
  EXPECT_EQ(v.getKind(), QB_VALUE_NUMBER);
  EXPECT_EQ(v.getValue().number, 7);

  QBVariable w;
  store_text(w, "n", " 12 ");
  store_text(w, "t", "twelve");
  store_text(w, "e", "");
  QBElement* n = w.lookupElement(str("n"), false, false);
  // The conversion accepts spaces around the number and works on the element itself, which then
  // holds the number beside its text.
  ASSERT_TRUE(QBVariable::elementToNumber(*n));
  EXPECT_EQ(n->kind, QB_VALUE_BOTH);
  EXPECT_EQ(n->number, 12);
  EXPECT_FALSE(QBVariable::elementToNumber(*w.lookupElement(str("t"), false, false)));
  // Empty text does not convert to zero here, although fetching an undefined variable gives zero
  // as its number.
  EXPECT_FALSE(QBVariable::elementToNumber(*w.lookupElement(str("e"), false, false)));
}

TEST(Variable, CopiesAreDeep) {
  QBVariable source(str("props"));
  ASSERT_TRUE(source.copyName(str("props")));
  for (const char* key : {"1", "2", "3"}) store_text(source, key, std::string("v") + key);
  QBExecPoint ep;
  set_number(ep, 9);
  ASSERT_TRUE(source.store(ep, str("4"), true, false));

  QBVariable copy;
  // The copy is a method with a result, since a C++ constructor could not return that an
  // allocation failed.
  ASSERT_TRUE(copy.copyCtor(source));
  EXPECT_NE(copy.getName().sptr, source.getName().sptr);  // its own name copy
  EXPECT_EQ(std::string(copy.getName().sptr, copy.getName().length), "props");
  EXPECT_EQ(copy.getKind(), QB_VALUE_ARRAY);
  EXPECT_EQ(copy.getElementCount(), 4u);
  EXPECT_EQ(copy.getTableSize(), source.getTableSize());
  ASSERT_NE(copy.getExtents(), nullptr);
  EXPECT_EQ(copy.getExtents()[0].high, 4);
  EXPECT_EQ(text_of(*element(copy, "2")), "v2");
  EXPECT_NE(element(copy, "2")->text, element(source, "2")->text);
  // An element that is only a number is copied as such and is not given a text on the way.
  EXPECT_EQ(element(copy, "4")->kind, QB_VALUE_NUMBER);
  EXPECT_EQ(element(copy, "4")->number, 9);

  QBVariable taker;
  // The table is handed over, not copied, and the giver is left without one, so the two never
  // release the same elements.
  taker.adoptTable(copy);
  EXPECT_FALSE(copy.hasTable());
  EXPECT_EQ(copy.getDimensions(), 0);
  EXPECT_EQ(taker.getElementCount(), 4u);
  EXPECT_EQ(taker.getKind(), QB_VALUE_ARRAY);
}

TEST(Variable, RunningOutOfMemoryLeavesItConsistent) {
  engine_release_reserves();  // without reserves a failed request fails at once
  QBVariable source(str("s"));
  store_text(source, "a", "1");
  QBExecPoint ep;
  set_text(ep, "x");

  QBVariable copy;
  // The counter makes the next allocation fail. A copy that cannot be completed must not keep a
  // partial table.
  engine_fail_next_allocations(1);
  EXPECT_FALSE(copy.copyCtor(source));
  EXPECT_FALSE(copy.hasTable());
  QBVariable fresh(str("f"));
  engine_fail_next_allocations(1);
  EXPECT_FALSE(fresh.store(ep, str("k"), true, false));
  // The variable had no table before, so a failed first store must not leave an empty one behind.
  EXPECT_FALSE(fresh.hasTable());
  engine_fail_next_allocations(1);
  EXPECT_FALSE(source.store(ep, str("b"), true, false));
  // With a table already present, the failed store must leave the old element and the count as
  // they were.
  EXPECT_EQ(source.getElementCount(), 1u);
  // Zero cancels any failure still waiting, so that the repeated store can succeed.
  engine_fail_next_allocations(0);
  QBexecerrors.clear();
  ASSERT_TRUE(source.store(ep, str("b"), true, false));
  EXPECT_EQ(source.getElementCount(), 2u);
}

// Array records: reads from memory streams over built bytes, writes to a file.
class ArrayRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep tests that run at the same time out of each other's
    // files.
    dir_ = fs::temp_directory_path() /
           (std::string("qb_var_") + std::to_string(os_process_id()) + "_" + info->name());
    // A directory left by an interrupted run is removed first, so that no old file is taken for a
    // result.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    // The overload with an error code does not throw, so a file that cannot be deleted does not
    // fail the test.
    fs::remove_all(dir_, ignored);
  }

  std::string written(QBVariable& v) {
    const std::string p = (dir_ / "out").string();
    QBStream* s = os_open_file(p.c_str(), "wb", false, false, 0);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(v.writeArray(s), QBIOStatus::kNormal);
    // The stream must be closed before the file is read back, otherwise bytes still in its buffer
    // would be missing.
    EXPECT_EQ(os_close_file(s), QBIOStatus::kNormal);
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static QBIOStatus read(QBVariable& v, const std::string& data) {
    // The stream reads from the caller's string, so that string must last until the stream is
    // closed, which happens whatever the status is.
    QBStream* s = os_open_memory_stream(data.data(), static_cast<uint32_t>(data.size()));
    const QBIOStatus status = v.readArray(s);
    os_close_file(s);
    return status;
  }

  fs::path dir_;
};

TEST_F(ArrayRecord, ReadsUnderEveryAllocationFailure) {
  // A record starts with four bytes holding the count, high byte first, here 3. Each element
  // follows as a key length that includes the NUL, the key, a two-byte value length and the value:
  // 2, 'a', 0, then 0, 1, then '1'.
  const std::string data = bytes({0, 0, 0, 3, 2, 'a', 0, 0, 1, '1', 2, 'b', 0, 0, 1, '2', 2, 'c', 0, 0, 1, '3'});
  std::unique_ptr<QBVariable> read_into;
  QBSweepSteps steps;
  steps.work = [&] {
    // Each run begins with a new variable, so nothing read before a failed allocation is carried
    // into the next attempt.
    read_into.reset(new QBVariable);
    return read_into != nullptr && read(*read_into, data) == QBIOStatus::kNormal;
  };
  // A run may succeed although some allocations were refused. It must then have read the whole
  // record, since success with lost elements would be hidden data loss.
  steps.checkSuccess = [&](const QBSweepRun& run) {
    EXPECT_EQ(read_into->getElementCount(), 3u) << "failing from allocation " << run.failFrom;
    const QBElement* c = read_into->lookupElement(str("c"), false, false);
    ASSERT_NE(c, nullptr) << "failing from allocation " << run.failFrom;
    EXPECT_EQ(text_of(*c), "3");
  };
  steps.undo = [&] { read_into.reset(); };
  EXPECT_GT(qb_allocation_sweep("reading an array record", steps), 1u);
}

TEST_F(ArrayRecord, OneElement) {
  QBVariable v;
  store_text(v, "a", "1");
  EXPECT_EQ(written(v), bytes({0, 0, 0, 1, 2, 'a', 0, 0, 1, '1'}));

  QBVariable r;
  ASSERT_EQ(read(r, bytes({0, 0, 0, 1, 2, 'a', 0, 0, 1, '1'})), QBIOStatus::kNormal);
  EXPECT_EQ(r.getKind(), QB_VALUE_ARRAY);
  EXPECT_EQ(r.getElementCount(), 1u);
  EXPECT_EQ(r.getTableSize(), 8u);
  const QBElement* a = r.lookupElement(str("A"), false, false);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->kind, QB_VALUE_STRING);
  EXPECT_EQ(text_of(*a), "1");
}

TEST_F(ArrayRecord, NoTableIsAZeroHeader) {
  QBVariable v;
  EXPECT_EQ(written(v), bytes({0, 0, 0, 0}));
  store_text(v, "a", "1");
  // Reading replaces what the variable held: a count of zero removes the table that was there.
  ASSERT_EQ(read(v, bytes({0, 0, 0, 0})), QBIOStatus::kNormal);
  EXPECT_FALSE(v.hasTable());
}

TEST_F(ArrayRecord, RoundTripsByteForByte) {
  QBVariable v;
  store_text(v, "", "empty key");
  // The explicit length keeps the NUL inside the value, which survives because the record stores
  // lengths and does not search for an end.
  store_text(v, "nul", std::string("a\0b", 3));
  QBExecPoint ep;
  set_number(ep, 1.5);
  ASSERT_TRUE(v.store(ep, str("number"), true, false));
  // Sizes around each doubling of the table: 9 elements still fit 8 buckets.
  for (int count = 3; count <= 70; ++count) {
    // Three elements exist before the loop, so at count 8 there are nine in eight buckets, and
    // count 9 adds the tenth and doubles the table.
    store_text(v, "key" + std::to_string(count), std::string(count, 'a' + count % 26));
    const std::string first = written(v);
    QBVariable r;
    ASSERT_EQ(read(r, first), QBIOStatus::kNormal);
    EXPECT_EQ(r.getElementCount(), v.getElementCount());
    EXPECT_EQ(r.getTableSize(), v.getTableSize()) << count;
    // Equal bytes need the elements in the same order too, so the reader must rebuild the table in
    // the arrangement the writer walked through.
    EXPECT_EQ(written(r), first) << count;
  }
  // A number-only element is written as its text.
  EXPECT_EQ(element(v, "number")->kind, QB_VALUE_BOTH);
  EXPECT_EQ(text_of(*element(v, "number")), "1.5");
  QBVariable r;
  ASSERT_EQ(read(r, written(v)), QBIOStatus::kNormal);
  EXPECT_EQ(text_of(*element(r, "nul")), std::string("a\0b", 3));
  EXPECT_EQ(text_of(*element(r, "")), "empty key");
  EXPECT_EQ(text_of(*element(r, "number")), "1.5");
}

TEST_F(ArrayRecord, LongValuesTakeFourByteLengths) {
  QBVariable v;
  store_text(v, "big", std::string(70000, 'z'));
  const std::string data = written(v);
  ASSERT_EQ(data.size(), 4u + 1 + 4 + 4 + 70000);
  // 70000 does not fit two bytes, so bit 0x40 of the first byte announces four-byte value lengths.
  // The count stays in the bits below it.
  EXPECT_EQ(data.substr(0, 4), bytes({0x40, 0, 0, 1}));
  // The value length begins at 4 + 1 + 4 = 9, after the header, the key length and "big" with its
  // NUL. 0x00011170 is 70000.
  EXPECT_EQ(data.substr(9, 4), bytes({0, 1, 0x11, 0x70}));
  QBVariable r;
  ASSERT_EQ(read(r, data), QBIOStatus::kNormal);
  EXPECT_EQ(element(r, "big")->textLength, 70000u);
}

TEST_F(ArrayRecord, LongKeysAreSavedCut) {
  QBVariable v;
  const std::string key(300, 'k');
  store_text(v, key, "v");
  const std::string data = written(v);
  // The key length is one byte and counts the NUL, so at most 254 bytes of a key are saved. Keys
  // that differ only after that cannot be told apart in the record.
  EXPECT_EQ(static_cast<uint8_t>(data[4]), 255);
  QBVariable r;
  ASSERT_EQ(read(r, data), QBIOStatus::kNormal);
  EXPECT_NE(element(r, key.substr(0, 254)), nullptr);
  EXPECT_EQ(element(r, key), nullptr);
}

TEST_F(ArrayRecord, ScrambledWhileAKeyIsSet) {
  QBVariable v;
  store_text(v, "secret key", "secret value");
  const char* saved = QBfilekey;
  QBfilekey = "password";
  const std::string data = written(v);
  // The global key is put back before any check, because a failed ASSERT would leave the test with
  // the key still set.
  QBfilekey = saved;
  // The top bit of the first byte marks a scrambled record, which tells a reader to undo it.
  EXPECT_EQ(static_cast<uint8_t>(data[0]) & 0x80, 0x80);
  EXPECT_EQ(data.find("secret"), std::string::npos);

  QBVariable plain;
  // The read succeeds without the key because the counts and lengths are still readable; the keys
  // and values come out as scrambled bytes.
  ASSERT_EQ(read(plain, data), QBIOStatus::kNormal);  // no key: left as stored
  EXPECT_EQ(element(plain, "secret key"), nullptr);

  QBfilekey = "password";
  QBVariable r;
  const QBIOStatus status = read(r, data);
  QBfilekey = saved;
  ASSERT_EQ(status, QBIOStatus::kNormal);
  ASSERT_NE(element(r, "secret key"), nullptr);
  EXPECT_EQ(text_of(*element(r, "secret key")), "secret value");
}

TEST_F(ArrayRecord, ReadExtentsAreRebuiltOnDemand) {
  QBVariable v;
  for (const char* key : {"1,1", "1,2", "2,1", "2,2"}) store_text(v, key, "x");
  QBVariable r;
  ASSERT_EQ(read(r, written(v)), QBIOStatus::kNormal);
  // This question comes before getExtents, which can give null while the ranges of a table have
  // not been worked out, as after a removal.
  EXPECT_TRUE(r.isMatrix());
  ASSERT_NE(r.getExtents(), nullptr);
  EXPECT_EQ(r.getExtents()[1].high, 2);
}

TEST_F(ArrayRecord, CutRecordsFailAtEveryByte) {
  QBVariable v;
  store_text(v, "a", "1");
  store_text(v, "bb", "22");
  store_text(v, "ccc", "");
  const std::string data = written(v);
  for (size_t cut = 0; cut < data.size(); ++cut) {
    QBVariable r;
    // Even an empty stream is an error; a variable without a table needs its four zero bytes. An
    // element read before the cut may remain, so the count is only bounded.
    EXPECT_EQ(read(r, data.substr(0, cut)), QBIOStatus::kError) << cut;
    EXPECT_LE(r.getElementCount(), 3u);
  }
}

TEST_F(ArrayRecord, LyingCountsAndLengthsFailBeforeAllocating) {
  // The two high bits of the first byte are flags, which leaves 30 bits for the count. The second
  // row sets both, so its value length takes four bytes. In the last row the first element is
  // valid with an empty value, and the second fails on its key length of 0.
  const std::string cases[] = {
      // a count of 2^30 - 1 over one element
      bytes({0x3F, 0xFF, 0xFF, 0xFF, 2, 'a', 0, 0, 1, '1'}),
      bytes({0xFF, 0xFF, 0xFF, 0xFF, 2, 'a', 0, 0, 0, 1, '1'}),
      // a value length of 65,535 and of 4 GiB - 1 over one byte
      bytes({0, 0, 0, 1, 2, 'a', 0, 0xFF, 0xFF, '1'}),
      bytes({0x40, 0, 0, 1, 2, 'a', 0, 0xFF, 0xFF, 0xFF, 0xFF, '1'}),
      // a key length of 255 over two bytes
      bytes({0, 0, 0, 1, 255, 'a', 0, 0, 0}),
      // a key length of 0: no room even for the NUL
      bytes({0, 0, 0, 1, 0, 0, 0, 0, 0}),
      bytes({0, 0, 0, 2, 2, 'a', 0, 0, 0, 0, 0, 0}),
  };
  for (const std::string& data : cases) {
    QBVariable r;
    EXPECT_EQ(read(r, data), QBIOStatus::kError);
    EXPECT_LE(r.getElementCount(), 1u);
    // A table sized from the claimed count would be far larger than eight buckets, so the count
    // must be weighed against the bytes present before it is used.
    EXPECT_LE(r.getTableSize(), 8u);
  }
}

}  // namespace
