/*
 * Exercises the array operations of QBVariable: joining and splitting text, listing keys and
 * extents, set operations, arithmetic, matrices, iteration and statistics. A test builds its
 * arrays element by element through store_text, store_number or fill_matrix, runs one operation,
 * and reads the outcome back through element, number_of or contents. Many operations replace the
 * variable they are called on, so later steps of a test often depend on what earlier ones left
 * there. Error texts collect in the global QBexecerrors, which the tests share and which errors()
 * reads and empties.
 */
#include "core/values/arrayops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/values/execpoint.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/values/variable.h"
#include "support/values.h"

namespace {

QBString str(const std::string& text) {
  return QBString(text.data(), static_cast<uint32_t>(text.size()));
}


// A failed ASSERT in a void helper leaves only the helper, not the test that called it, so the
// test runs on without the element. The same holds for store_number.
void store_text(QBVariable& v, const std::string& key, const std::string& text) {
  QBExecPoint ep;
  ASSERT_TRUE(ep.copyString(text.data(), static_cast<uint32_t>(text.size())));
  ASSERT_TRUE(v.store(ep, str(key), true, false));
}

void store_number(QBVariable& v, const std::string& key, double number) {
  QBExecPoint ep;
  ep.number = number;
  ep.kind = QB_VALUE_NUMBER;
  ASSERT_TRUE(v.store(ep, str(key), true, false));
}

// Gives null for a key the array lacks. Callers that dereference the result at once rely on having
// stored that key before.
QBElement* element(QBVariable& v, const std::string& key) {
  return v.lookupElement(str(key), false, false);
}

// Uses EXPECT because ASSERT needs a function returning void. The NAN it returns on failure
// compares unequal to any number, so the caller's EXPECT_EQ fails too.
double number_of(QBVariable& v, const std::string& key) {
  QBElement* e = element(v, key);
  EXPECT_NE(e, nullptr) << key;
  if (e == nullptr || !QBVariable::elementToNumber(*e)) return NAN;
  return e->number;
}

// The array as key -> text, numbers written by the exec point's formatter.
std::map<std::string, std::string> contents(QBVariable& v) {
  std::map<std::string, std::string> out;
  // The walk needs both the cursor and the previous element passed back in, starting from 0 and
  // null. Collecting into a sorted map makes comparisons independent of the table's order.
  uint32_t cursor = 0;
  QBElement* e = nullptr;
  while ((e = v.nextElement(cursor, e, false)) != nullptr) {
    // The number is formatted in a separate exec point, so the element itself stays a number.
    if (e->kind == QB_VALUE_NUMBER) {
      QBExecPoint ep;
      ep.number = e->number;
      ep.kind = QB_VALUE_NUMBER;
      ep.numberToString();
      out[e->key()] = text_of(ep);
    } else {
      out[e->key()] = text_of(*e);
    }
  }
  return out;
}

// A rows x columns matrix keyed "i,j" from 1, with value f(i, j).
template <class F>
void fill_matrix(QBVariable& v, int rows, int columns, F f) {
  for (int i = 1; i <= rows; ++i) {
    for (int j = 1; j <= columns; ++j) {
      store_number(v, std::to_string(i) + "," + std::to_string(j), f(i, j));
    }
  }
}

// Copies the text before clearing it. Since each call empties the list, a check sees only the
// errors raised after the previous call.
std::string errors() {
  const QBString& text = QBexecerrors.getText();
  std::string out(text.sptr != nullptr ? text.sptr : "", text.length);
  QBexecerrors.clear();
  return out;
}

TEST(ArrayCombine, SortsKeysAndJoins) {
  QBVariable v;
  store_text(v, "b", "2");
  store_text(v, "a", "1");
  store_text(v, "B", "ignored case: same element as b");
  store_text(v, "b", "2");
  // The keys arrived as b, a, B, b, so the leading a shows the sorting. The last store under "b"
  // replaced the text stored under "B".
  ASSERT_TRUE(v.combine(',', ':'));
  EXPECT_EQ(v.getKind(), QB_VALUE_STRING);
  EXPECT_FALSE(v.hasTable());
  EXPECT_EQ(text_of(v.getValue()), "a:1,b:2");

  QBVariable w;
  store_text(w, "2", "two");
  store_text(w, "10", "ten");
  store_text(w, "1", "one");
  // With '\0' as second delimiter the keys are left out and only the values are joined.
  ASSERT_TRUE(w.combine('\n', '\0'));
  EXPECT_EQ(text_of(w.getValue()), "one\nten\ntwo");  // byte order of the keys
}

TEST(ArrayCombine, NumbersTakeSixDecimals) {
  QBVariable v;
  store_number(v, "a", 1.5);
  store_number(v, "b", -1e300);  // far more than its share of the estimate
  store_number(v, "c", 1e300);
  ASSERT_TRUE(v.combine(';', '\0'));
  const std::string text = text_of(v.getValue());
  // 1e300 has 301 digits before the point, so with ".000000" it takes 308 characters, and its
  // negative 309. Together with "1.500000;" and one more delimiter that makes 627.
  ASSERT_GT(text.size(), 600u);
  EXPECT_EQ(text.substr(0, 9), "1.500000;");
  EXPECT_EQ(text.substr(9, 2), "-1");
  EXPECT_EQ(text.substr(text.size() - 7), ".000000");
}

TEST(ArrayCombine, EmptyAndMissingTables) {
  QBVariable v;
  ASSERT_TRUE(v.setString(str("kept")));
  ASSERT_TRUE(v.combine(',', ':'));  // no table: nothing happens
  EXPECT_EQ(text_of(v.getValue()), "kept");
  store_text(v, "a", "1");
  QBExecPoint ep;
  ASSERT_TRUE(ep.copyString("a", 1));
  // Removing the sole element leaves an array with nothing in it, which combine turns into an
  // empty string. This differs from the case above, where a variable without a table keeps its
  // text.
  v.remove(ep, true);
  ASSERT_TRUE(v.combine(',', ':'));
  EXPECT_EQ(v.getKind(), QB_VALUE_STRING);
  EXPECT_EQ(v.getValue().textLength, 0u);
}

TEST(ArraySplit, CutsAtDelimiters) {
  struct Case {
    const char* text;
    char primary;
    char secondary;
    std::map<std::string, std::string> expected;
  };
  // A delimiter at the end of the text starts no further element: "x,y," gives two, and ",," gives
  // two empty ones. A piece without the secondary delimiter is keyed by its position, so "plain"
  // gets "2", and a repeated key keeps its last value. Empty text still makes an array, with no
  // elements.
  const Case cases[] = {
      {"x,y,", ',', '\0', {{"1", "x"}, {"2", "y"}}},
      {"a=1;b=2", ';', '=', {{"a", "1"}, {"b", "2"}}},
      {"a=1;plain;a=3", ';', '=', {{"a", "3"}, {"2", "plain"}}},
      {",,", ',', '\0', {{"1", ""}, {"2", ""}}},
      {"k=", ';', '=', {{"k", ""}}},
      {"", ',', '\0', {}},
  };
  for (const Case& c : cases) {
    QBVariable v;
    ASSERT_TRUE(v.setString(str(c.text)));
    ASSERT_TRUE(v.split(c.primary, c.secondary));
    EXPECT_EQ(v.getKind(), QB_VALUE_ARRAY) << c.text;
    EXPECT_EQ(contents(v), c.expected) << c.text;
  }
  // Split keys are case-sensitive.
  QBVariable v;
  ASSERT_TRUE(v.setString(str("A=1;a=2")));
  ASSERT_TRUE(v.split(';', '='));
  // Both keys survive here, whereas "b" and "B" stored through store_text share one element.
  EXPECT_EQ(v.getElementCount(), 2u);
  // A numbered split makes a vector.
  ASSERT_TRUE(v.setString(str("p,q,r")));
  ASSERT_TRUE(v.split(',', '\0'));
  EXPECT_TRUE(v.isMatrix());
  // The pieces got the keys 1, 2 and 3, so the first dimension spans three indexes.
  EXPECT_EQ(v.extentSize(0), 3u);
}

TEST(ArraySplit, CombineUndoesSplit) {
  QBVariable v;
  ASSERT_TRUE(v.setString(str("c:3|a:1|b:2")));
  ASSERT_TRUE(v.split('|', ':'));
  ASSERT_TRUE(v.combine('|', ':'));
  // The round trip restores the pairs but not their order, because combine sorts by key.
  EXPECT_EQ(text_of(v.getValue()), "a:1|b:2|c:3");
}

TEST(ArrayKeys, AsLinesAndList) {
  QBVariable v;
  QBExecPoint ep;
  // A variable without a table succeeds and gives an empty string.
  ASSERT_TRUE(v.keysAsLines(ep));
  EXPECT_EQ(ep.kind, QB_VALUE_STRING);
  EXPECT_EQ(ep.length, 0u);
  for (const char* key : {"", "one", "two", "three"}) store_text(v, key, "x");
  ASSERT_TRUE(v.keysAsLines(ep));
  std::string lines = text_of(ep);
  // Three newlines separate four keys of 0, 3, 5 and 3 characters, 14 in all.
  EXPECT_EQ(lines.size(), 3u + 3 + 5 + 3);  // an empty key is still a line
  std::vector<std::string> split;
  size_t start = 0;
  for (size_t at; (at = lines.find('\n', start)) != std::string::npos; start = at + 1) {
    split.push_back(lines.substr(start, at - start));
  }
  split.push_back(lines.substr(start));
  // Sorted first, so that the check does not depend on the order in which the keys are listed.
  std::sort(split.begin(), split.end());
  EXPECT_EQ(split, (std::vector<std::string>{"", "one", "three", "two"}));

  const char* keys[8];
  // The second argument limits how many pointers are written, and the result is the number
  // written: 2 of the 4 keys here, all 4 when there is room for 8.
  EXPECT_EQ(v.listKeys(keys, 2), 2u);
  EXPECT_EQ(v.listKeys(keys, 8), 4u);
}

TEST(ArrayKeys, ExtentsAsLines) {
  QBVariable v;
  fill_matrix(v, 2, 3, [](int, int) { return 0; });
  QBExecPoint ep;
  ASSERT_TRUE(v.extentsAsLines(ep));
  // One line for each dimension, holding its lowest and highest index: rows 1 to 2, columns 1 to
  // 3.
  EXPECT_EQ(text_of(ep), "1,2\n1,3");
  QBExecPoint key;
  ASSERT_TRUE(key.copyString("2,3", 3));
  v.remove(key, true);
  store_text(v, "-32768,3", "x");
  ASSERT_TRUE(v.extentsAsLines(ep));  // rebuilt after the deletion
  EXPECT_EQ(text_of(ep), "-32768,2\n1,3");
  store_text(v, "word", "x");
  ASSERT_TRUE(v.extentsAsLines(ep));
  // A key that is not made of indexes leaves the array without extents. The call still succeeds,
  // with empty text.
  EXPECT_EQ(ep.length, 0u);
}

TEST(ArraySets, IntersectAndUnion) {
  QBVariable a;
  QBVariable b;
  store_text(a, "x", "a-x");
  store_text(a, "y", "a-y");
  store_text(a, "z", "a-z");
  store_text(b, "Y", "b-y");
  store_text(b, "w", "b-w");

  QBVariable u;
  ASSERT_TRUE(u.unionWith(a));  // no table of its own: a copy of a's
  EXPECT_EQ(u.getKind(), QB_VALUE_ARRAY);
  ASSERT_TRUE(u.unionWith(b));
  // For a key both arrays have, the union keeps the element already there: "Y" matches "y", and
  // "a-y" stays.
  EXPECT_EQ(contents(u), (std::map<std::string, std::string>{
                             {"x", "a-x"}, {"y", "a-y"}, {"z", "a-z"}, {"w", "b-w"}}));

  a.intersect(b);
  EXPECT_EQ(contents(a), (std::map<std::string, std::string>{{"y", "a-y"}}));
  QBVariable none;
  a.intersect(none);
  EXPECT_EQ(a.getElementCount(), 0u);
  EXPECT_EQ(a.getDimensions(), 2);
  // The array is its own operand here, so trimming it must not lose elements that are still to be
  // compared.
  u.intersect(u);
  EXPECT_EQ(u.getElementCount(), 4u);
}

TEST(ArrayArithmetic, WithANumber) {
  struct Case {
    uint16_t op;
    double x;
    double y;
    double expected;
  };
  // DIV cuts toward zero, so -7 by 2 gives -3 and not -4. MOD takes the sign of the left operand:
  // -7 by 3 gives -1, and 7 by -3 gives 1. Operator 99 matches none of the named ones and yields
  // the operand, 3.
  const Case cases[] = {
      {QB_OPERATOR_MULTIPLY, 3, 4, 12}, {QB_OPERATOR_DIVIDE, 7, 2, 3.5},
      {QB_OPERATOR_DIV, 7, 2, 3},       {QB_OPERATOR_DIV, -7, 2, -3},
      {QB_OPERATOR_MOD, -7, 3, -1},     {QB_OPERATOR_MOD, 7, -3, 1},
      {QB_OPERATOR_ADD, 1.5, 2, 3.5},   {QB_OPERATOR_SUBTRACT, 1, 3, -2},
      {99, 9, 3, 3},
  };
  for (const Case& c : cases) {
    QBVariable v;
    store_number(v, "n", c.x);
    store_text(v, "t", "10");
    QBExecPoint operand;
    operand.number = c.y;
    operand.kind = QB_VALUE_NUMBER;
    ASSERT_TRUE(v.applyOperator(operand, c.op)) << c.op;
    EXPECT_EQ(element(v, "n")->kind, QB_VALUE_NUMBER);
    EXPECT_DOUBLE_EQ(element(v, "n")->number, c.expected) << c.op;
    // The text "10" has become a number in place.
    EXPECT_EQ(element(v, "t")->kind, QB_VALUE_NUMBER);
  }
  EXPECT_EQ(errors(), "");

  // An element that is no number fails without an error.
  QBVariable v;
  store_text(v, "t", "ten");
  QBExecPoint operand;
  operand.number = 2;
  operand.kind = QB_VALUE_NUMBER;
  EXPECT_FALSE(v.applyOperator(operand, QB_OPERATOR_ADD));
  EXPECT_EQ(errors(), "");
}

TEST(ArrayArithmetic, NonFiniteResultsAreErrors) {
  struct Case {
    uint16_t op;
    double x;
    double y;
    const char* error;
  };
  // A zero divisor gives 153, for 0 / 0 and MOD as well. The other rows exceed the largest double,
  // about 1.8e308, and give 302.
  const Case cases[] = {
      {QB_OPERATOR_DIVIDE, 1, 0, "153,0,0"},        {QB_OPERATOR_DIVIDE, -1, 0, "153,0,0"},
      {QB_OPERATOR_DIVIDE, 0, 0, "153,0,0"},        {QB_OPERATOR_DIV, 5, 0, "153,0,0"},
      {QB_OPERATOR_MOD, 5, 0, "153,0,0"},           {QB_OPERATOR_MULTIPLY, 1e308, 10, "302,0,0"},
      {QB_OPERATOR_MULTIPLY, -1e308, 10, "302,0,0"}, {QB_OPERATOR_ADD, 1.7e308, 1.7e308, "302,0,0"},
      {QB_OPERATOR_SUBTRACT, -1.7e308, 1.7e308, "302,0,0"},
  };
  for (const Case& c : cases) {
    QBVariable v;
    store_number(v, "e", c.x);
    QBExecPoint operand;
    operand.number = c.y;
    operand.kind = QB_VALUE_NUMBER;
    EXPECT_FALSE(v.applyOperator(operand, c.op)) << c.op << " " << c.x;
    EXPECT_EQ(errors(), c.error) << c.op << " " << c.x;
    EXPECT_EQ(element(v, "e")->number, c.x);  // left as it was
  }
}

TEST(ArrayArithmetic, WithAnArray) {
  QBVariable v;
  store_number(v, "a", 10);
  store_number(v, "b", 20);
  store_number(v, "c", 30);
  QBVariable w;
  store_text(w, "A", "2");
  store_number(w, "b", 4);
  QBExecPoint operand;
  // The operand refers to w, so the later stores into w take effect without setting it again.
  operand.setArray(&w, false);
  ASSERT_TRUE(v.applyOperator(operand, QB_OPERATOR_DIVIDE));
  EXPECT_EQ(number_of(v, "a"), 5);
  EXPECT_EQ(number_of(v, "b"), 5);
  EXPECT_EQ(element(v, "c")->number, 30);  // not in the operand: unchanged

  // The operand element's number decides between division by zero and overflow.
  store_number(w, "b", 0);
  // Element b is now 5 and its divisor 0. Nothing is checked about the other elements of v after
  // the failure.
  EXPECT_FALSE(v.applyOperator(operand, QB_OPERATOR_DIVIDE));
  EXPECT_EQ(errors(), "153,0,0");
  QBVariable big;
  store_number(big, "a", 1e300);
  store_number(w, "b", 1e300);
  QBExecPoint single;
  single.setArray(&big, false);
  QBVariable x;
  store_number(x, "a", 1e10);
  // 1e10 times 1e300 would be 1e310, beyond the range of a double.
  EXPECT_FALSE(x.applyOperator(single, QB_OPERATOR_MULTIPLY));
  EXPECT_EQ(errors(), "302,0,0");

  // A key the operand has and this array lacks fails quietly.
  store_number(w, "missing", 1);
  store_number(w, "b", 1);
  EXPECT_FALSE(v.applyOperator(operand, QB_OPERATOR_ADD));
  EXPECT_EQ(errors(), "");

  // An array combined with itself.
  QBVariable s;
  store_number(s, "k", 3);
  QBExecPoint self;
  self.setArray(&s, false);
  ASSERT_TRUE(s.applyOperator(self, QB_OPERATOR_MULTIPLY));
  EXPECT_EQ(element(s, "k")->number, 9);
}

TEST(ArrayMatrix, TransposeSwapsIndexes) {
  QBVariable m;
  // Each value spells its own indexes, so the 23 stored at "2,3" has to turn up at "3,2".
  fill_matrix(m, 2, 3, [](int i, int j) { return i * 10 + j; });
  ASSERT_TRUE(m.isMatrix());
  QBVariable t;
  ASSERT_TRUE(t.setString(str("old value")));
  ASSERT_TRUE(t.transpose(m));
  EXPECT_EQ(t.getElementCount(), 6u);
  for (int i = 1; i <= 2; ++i) {
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(number_of(t, std::to_string(j) + "," + std::to_string(i)), i * 10 + j);
    }
  }
  EXPECT_EQ(element(t, "1,3"), nullptr);
  ASSERT_TRUE(t.isMatrix());
  EXPECT_EQ(t.extentSize(0), 3u);
  EXPECT_EQ(t.extentSize(1), 2u);

  // In place.
  ASSERT_TRUE(m.transpose(m));
  EXPECT_EQ(contents(m), contents(t));

  // One missing key makes it sparse; a vector is no two-dimensional matrix.
  QBExecPoint key;
  ASSERT_TRUE(key.copyString("2,1", 3));
  // m is 3 x 2 after the transposition in place, and now holds five of its six elements.
  m.remove(key, true);
  QBVariable u;
  EXPECT_FALSE(m.isMatrix());
  EXPECT_FALSE(u.transpose(m));
  QBVariable vector;
  fill_matrix(vector, 1, 1, [](int, int) { return 1; });
  // The key "x" is no pair of indexes, which keeps this array from counting as a matrix.
  store_number(vector, "x", 1);
  EXPECT_FALSE(u.transpose(vector));
}

TEST(ArrayMatrix, ProductOfMatchingShapes) {
  QBVariable a;
  QBVariable b;
  fill_matrix(a, 2, 3, [](int i, int j) { return i + j; });      // 2 3 4 / 3 4 5
  fill_matrix(b, 3, 2, [](int i, int j) { return i * j; });      // 1 2 / 2 4 / 3 6
  QBVariable p;
  ASSERT_TRUE(p.matrixMultiply(a, b));
  EXPECT_EQ(p.getElementCount(), 4u);
  // The four sums are 20, 40, 26 and 52.
  EXPECT_EQ(number_of(p, "1,1"), 2 * 1 + 3 * 2 + 4 * 3);
  EXPECT_EQ(number_of(p, "1,2"), 2 * 2 + 3 * 4 + 4 * 6);
  EXPECT_EQ(number_of(p, "2,1"), 3 * 1 + 4 * 2 + 5 * 3);
  EXPECT_EQ(number_of(p, "2,2"), 3 * 2 + 4 * 4 + 5 * 6);
  EXPECT_EQ(element(p, "2,2")->kind, QB_VALUE_NUMBER);

  // The left factor has 3 columns and the right one 2 rows, so no product exists.
  EXPECT_FALSE(p.matrixMultiply(a, a));  // 2 x 3 by 2 x 3
  // Into one of its own factors.
  QBVariable sq;
  fill_matrix(sq, 2, 2, [](int i, int j) { return i == j ? 2 : 0; });
  ASSERT_TRUE(sq.matrixMultiply(sq, sq));
  EXPECT_EQ(number_of(sq, "1,1"), 4);
  EXPECT_EQ(number_of(sq, "1,2"), 0);
  // An element that is no number fails.
  store_text(b, "3,2", "six");
  // The text sits in the last term of the element "1,2", where 4 would be multiplied by "six".
  EXPECT_FALSE(p.matrixMultiply(a, b));
}

TEST(ArrayMatrix, DenseLargeMatricesAreNotSparse) {
  QBVariable m;
  // 256 x 256 is 65536 elements, one more than an unsigned 16-bit count can hold.
  fill_matrix(m, 256, 256, [](int i, int j) { return i == j ? 1 : 0; });
  EXPECT_FALSE(m.isSparse());
  EXPECT_TRUE(m.isMatrix());
  QBVariable t;
  ASSERT_TRUE(t.transpose(m));
  EXPECT_EQ(t.getElementCount(), 65536u);
  QBVariable column;
  fill_matrix(column, 256, 1, [](int i, int) { return i; });
  QBVariable p;
  ASSERT_TRUE(p.matrixMultiply(m, column));
  // m is the identity matrix, so the product equals the column, whose row 200 holds 200.
  EXPECT_EQ(number_of(p, "200,1"), 200);
}

TEST(ArrayIteration, OrderedAndByBuckets) {
  QBVariable v;
  for (int i = 5; i >= -2; --i) store_number(v, std::to_string(i), i);
  ASSERT_TRUE(v.isMatrix());
  std::vector<double> seen;
  uint32_t cursor = 0;
  QBElement* e = nullptr;
  while ((e = v.nextElement(cursor, e, true)) != nullptr) seen.push_back(e->number);
  // The elements were stored from 5 down to -2 and come back in numeric order. Byte order of the
  // keys would put "-1" before "-2".
  EXPECT_EQ(seen, (std::vector<double>{-2, -1, 0, 1, 2, 3, 4, 5}));

  QBVariable w;
  for (int i = 0; i < 100; ++i) store_text(w, "k" + std::to_string(i), "v");
  EXPECT_EQ(contents(w).size(), 100u);
  QBVariable empty;
  cursor = 0;
  EXPECT_EQ(empty.nextElement(cursor, nullptr, false), nullptr);
}

TEST(ArrayStatistics, AccumulateOverElements) {
  QBVariable v;
  store_number(v, "a", 4);
  store_text(v, "b", "1");
  store_text(v, "c", " 7 ");
  struct Case {
    uint16_t id;
    double accumulator;
    uint32_t count;
  };
  // The elements count as 4, 1 and 7, blanks around a number being ignored. SUM leaves the count
  // at 0 and COUNT leaves the accumulator at 0. STDDEV adds squared distances from the mean set
  // below: 0, 9 and 9.
  const Case cases[] = {{QB_STATISTIC_SUM, 12, 0},  {QB_STATISTIC_AVERAGE, 12, 3},
                        {QB_STATISTIC_MAX, 7, 3},   {QB_STATISTIC_MIN, 1, 3},
                        {QB_STATISTIC_COUNT, 0, 3}, {QB_STATISTIC_STDDEV, 9 + 0 + 9, 3}};
  for (const Case& c : cases) {
    QBStatistic state;
    state.mean = 4;
    ASSERT_TRUE(v.accumulate(c.id, state));
    EXPECT_EQ(state.accumulator, c.accumulator) << c.id;
    EXPECT_EQ(state.count, c.count) << c.id;
  }
  // MEDIAN only gathers the values, into records the caller provides. The check adds them up
  // because their order follows the table.
  QBSortRecord records[3];
  QBStatistic median;
  median.records = records;
  median.capacity = 3;
  ASSERT_TRUE(v.accumulate(QB_STATISTIC_MEDIAN, median));
  EXPECT_EQ(median.count, 3u);
  EXPECT_EQ(records[0].number + records[1].number + records[2].number, 12);
  // No record past the capacity is written.
  util_accumulate(QB_STATISTIC_MEDIAN, median, 100);
  EXPECT_EQ(median.count, 3u);

  store_text(v, "d", "word");
  QBStatistic state;
  EXPECT_FALSE(v.accumulate(QB_STATISTIC_SUM, state));
}

TEST(ArrayStatistics, MinTakesNaNLikeAnyValue) {
  QBStatistic state;
  util_accumulate(QB_STATISTIC_MIN, state, 3);
  util_accumulate(QB_STATISTIC_MIN, state, NAN);
  // A plain "less than" test would be false for NAN and leave the 3 in place.
  EXPECT_TRUE(std::isnan(state.accumulator));
  QBStatistic max;
  util_accumulate(QB_STATISTIC_MAX, max, -5);
  util_accumulate(QB_STATISTIC_MAX, max, -9);
  // Both values are negative, so the first one has to replace the starting accumulator instead of
  // being compared with it.
  EXPECT_EQ(max.accumulator, -5);
}

}  // namespace
