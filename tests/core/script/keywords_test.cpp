/*
 * Tests the script language's keyword tables and its constant table, together with the functions
 * that search and list them. Some tests walk the tables row by row and check spelling, order and
 * ids; others look up chosen names and compare the row that comes back with a type and code
 * written here. Name lists arrive as one buffer with line feeds between the names, which the
 * helpers cut into strings before freeing it. Totals such as 120 command names are fixed in the
 * tests, so a row added to a table usually means a new total here too.
 */
#include "core/script/keywords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/base/chartable.h"
#include "core/values/globals.h"
#include "core/base/memory.h"

namespace {

// Works byte by byte, so the result is as long as the input. The cast to unsigned char matters for
// names made of a high byte, such as 0xAD, which would be negative where char is signed.
std::string upper(const char* name) {
  std::string s(name);
  for (char& c : s) c = static_cast<char>(qb_toupper(static_cast<unsigned char>(c)));
  return s;
}

// Cuts at line feeds only. A null list gives no lines, but a list that exists gives at least one:
// an empty text yields one empty string, and a line feed at the end yields an empty last string. A
// stray separator therefore shows up as a wrong count.
std::vector<std::string> lines_of(const char* list, uint32_t length) {
  std::vector<std::string> out;
  if (list == nullptr) return out;
  std::string text(list, length);
  size_t from = 0;
  for (;;) {
    size_t lf = text.find('\n', from);
    out.push_back(text.substr(from, lf == std::string::npos ? std::string::npos : lf - from));
    if (lf == std::string::npos) break;
    from = lf + 1;
  }
  return out;
}

// Lists the names of one type in one table. The buffer belongs to the caller once keyword_names
// returns, so the names are copied out before engine_delete takes it. An empty result can only
// come from a null list, because lines_of returns at least one string for any other.
std::vector<std::string> names_of(uint16_t table, QBKeywordType type) {
  char* list = nullptr;
  uint32_t length = 0;
  EXPECT_TRUE(keyword_names(table, type, list, length));
  std::vector<std::string> out = lines_of(list, length);
  if (list != nullptr) {
    // The reported length leaves out the terminator, and no zero byte may stand inside the text.
    EXPECT_EQ(strlen(list), length);
  }
  engine_delete(list);
  return out;
}

TEST(Keywords, EveryTableIsSortedAndLowerCase) {
  for (uint16_t t = 0; t < QB_TABLE_COUNT; ++t) {
    const QBKeyword* rows = keywordtables[t];
    for (uint16_t i = 0; i < keywordtablesizes[t]; ++i) {
      const char* name = rows[i].name;
      ASSERT_NE(name[0], '\0') << "table " << t << " row " << i;
      for (const char* c = name; *c != '\0'; ++c) {
        // A name that folding leaves unchanged is already in the case that folding produces.
        EXPECT_EQ(qb_fold(static_cast<unsigned char>(*c)), static_cast<unsigned char>(*c))
            << "table " << t << " " << name;
      }
      // strcmp orders as unsigned bytes: strictly increasing means sorted and unique.
      if (i > 0) {
        EXPECT_LT(strcmp(rows[i - 1].name, name), 0) << "table " << t << " " << name;
      }
    }
  }
}

TEST(Keywords, CommandTableHasEveryStatementIdAndTheStructureWords) {
  // Sets, because several names may share one statement id: "clear" and "delete" are both 24, and
  // the id is to be counted once.
  std::set<uint16_t> ids;
  std::map<std::string, uint32_t> structure;
  for (uint16_t i = 0; i < keywordtablesizes[QB_TABLE_COMMAND]; ++i) {
    const QBKeyword& row = keywordtables[QB_TABLE_COMMAND][i];
    if (row.type == QB_KT_COMMAND) {
      ids.insert(row.code);
    } else {
      // Structure words stand in the command table but start no statement, so they carry no id.
      EXPECT_EQ(row.code, 0) << row.name;
      structure[row.name] = row.type;
    }
  }
  for (uint16_t id = 1; id <= 118; ++id) {
    // Ids 80 and 105 must have no command name; every other id from 1 to 118 needs at least one.
    EXPECT_EQ(ids.count(id), (id == 80 || id == 105) ? 0u : 1u) << id;
  }
  // 118 ids less the two gaps make 116. The loop above looks only inside 1 to 118, so this total
  // is what catches an id outside that range.
  EXPECT_EQ(ids.size(), 116u);
  const std::map<std::string, uint32_t> words = {
      {"case", QB_KT_CASE}, {"catch", QB_KT_CATCH},     {"default", QB_KT_DEFAULT},
      {"else", QB_KT_ELSE}, {"end", QB_KT_END},         {"finally", QB_KT_FINALLY},
      {"then", QB_KT_THEN},
  };
  // Comparing whole maps finds a missing word, an extra one and a wrong type alike.
  EXPECT_EQ(structure, words);
}

TEST(Keywords, EveryRowIsFoundByItsNameInEitherCase) {
  for (uint16_t t = 0; t < QB_TABLE_COUNT; ++t) {
    for (uint16_t i = 0; i < keywordtablesizes[t]; ++i) {
      const QBKeyword* row = &keywordtables[t][i];
      auto n = static_cast<uint32_t>(strlen(row->name));
      // Pointers are compared, so the lookup must return this very row and not another with the
      // same type and code.
      EXPECT_EQ(keyword_lookup(t, row->name, n), row) << t << " " << row->name;
      std::string up = upper(row->name);
      EXPECT_EQ(keyword_lookup(t, up.data(), n), row) << t << " " << up;
    }
  }
  for (uint16_t i = 0; i < QB_CONSTANT_COUNT; ++i) {
    const QBConstant* row = &constanttable[i];
    std::string up = upper(row->name);
    EXPECT_EQ(constant_lookup(up.data(), static_cast<uint32_t>(up.size())), row) << up;
  }
}

TEST(Keywords, LookupMisses) {
  struct Miss {
    uint16_t table;
    std::string key;
  };
  // Keys that sit close to a match or at the edge of a table: a prefix and an extension of
  // "accept", words sorting before the first and after the last command, the lowest and highest
  // kinds of byte, and a word that belongs to another table. "put" with a zero byte counted in its
  // length is a four-byte key and must not match "put". Table numbers from QB_TABLE_COUNT upwards
  // name no table and must give null.
  const Miss misses[] = {
      {QB_TABLE_COMMAND, ""},
      {QB_TABLE_COMMAND, "acc"},
      {QB_TABLE_COMMAND, "acceptx"},
      {QB_TABLE_COMMAND, "aaa"},
      {QB_TABLE_COMMAND, "zzz"},
      {QB_TABLE_COMMAND, std::string("put\0", 4)},
      {QB_TABLE_MAIN, "\x01"},
      {QB_TABLE_MAIN, "\xFF"},
      {QB_TABLE_ACCEPT, "put"},
      {QB_TABLE_COUNT, "put"},
      {200, "the"},
  };
  for (const Miss& m : misses) {
    EXPECT_EQ(keyword_lookup(m.table, m.key.data(), static_cast<uint32_t>(m.key.size())), nullptr)
        << m.table << " " << m.key;
  }
  // The length bounds the key: a longer buffer is not read past it.
  const QBKeyword* row = keyword_lookup(QB_TABLE_COMMAND, "putting", 3);
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->name, "put");
  EXPECT_EQ(constant_lookup("", 0), nullptr);
  // "pie" only begins with the constant "pi"; a match has to cover the whole key.
  EXPECT_EQ(constant_lookup("pie", 3), nullptr);
}

TEST(Keywords, SelectedRows) {
  struct Row {
    uint16_t table;
    const char* key;
    QBKeywordType type;
    uint16_t code;
  };
  // The table is part of the key: "on" is a handler word with code 1 in one table and shares a
  // type with "of" words, code 9, in the main one. Different spellings may share a code, as "<>"
  // and the single byte 0xAD do with 19.
  const Row rows[] = {
      {QB_TABLE_COMMAND, "put", QB_KT_COMMAND, 75},
      {QB_TABLE_COMMAND, "clear", QB_KT_COMMAND, 24},
      {QB_TABLE_COMMAND, "delete", QB_KT_COMMAND, 24},
      {QB_TABLE_COMMAND, "release", QB_KT_COMMAND, 100},
      {QB_TABLE_COMMAND, "dehilite", QB_KT_COMMAND, 111},
      {QB_TABLE_EXIT, "hypercard", QB_KT_PLAIN, 1},
      {QB_TABLE_EXIT, "quillbox", QB_KT_PLAIN, 1},
      {QB_TABLE_EXIT, "supercard", QB_KT_PLAIN, 1},
      {QB_TABLE_EXIT, "top", QB_KT_PLAIN, 1},
      {QB_TABLE_CONVERT, "english", QB_KT_CHUNK, 1000},
      {QB_TABLE_CONVERT, "system", QB_KT_CHUNK, 2000},
      {QB_TABLE_HANDLER, "on", QB_KT_HANDLER, 1},
      {QB_TABLE_HANDLER, "variable", QB_KT_DECLARATION, 52},
      {QB_TABLE_CLAUSE, "new", QB_KT_CHUNK, 0},
      {QB_TABLE_CLAUSE, "without", QB_KT_PREPOSITION, 12},
      {QB_TABLE_TOOL, "polygon", QB_KT_TOOL, 17},
      {QB_TABLE_TOOL, "tool", QB_KT_END, 0},
      {QB_TABLE_VISUAL, "grey", QB_KT_VISUAL, 39},
      {QB_TABLE_MAIN, "the", QB_KT_THE, 0},
      {QB_TABLE_MAIN, "(", QB_KT_OPEN_PAREN, 1},
      {QB_TABLE_MAIN, ")", QB_KT_CLOSE_PAREN, 0},
      {QB_TABLE_MAIN, "-", QB_KT_PLUS_MINUS, 11},
      {QB_TABLE_MAIN, "&&", QB_KT_BINARY, 13},
      {QB_TABLE_MAIN, "<>", QB_KT_BINARY, 19},
      {QB_TABLE_MAIN, "\xAD", QB_KT_BINARY, 19},
      {QB_TABLE_MAIN, "\xB2", QB_KT_BINARY, 15},
      {QB_TABLE_MAIN, "\xB3", QB_KT_BINARY, 16},
      {QB_TABLE_MAIN, "not", QB_KT_UNARY, 2},
      {QB_TABLE_MAIN, "onto", QB_KT_PREPOSITION, 7},
      {QB_TABLE_MAIN, "on", QB_KT_OF, 9},
      {QB_TABLE_MAIN, "relative", QB_KT_TO, 10},
      {QB_TABLE_MAIN, "fld", QB_KT_CHUNK, 56},
      {QB_TABLE_MAIN, "marked", QB_KT_PLURAL, 44},
      {QB_TABLE_MAIN, "len", QB_KT_FUNCTION, 87},
      {QB_TABLE_MAIN, "selobjs", QB_KT_FUNCTION, 172},
      {QB_TABLE_MAIN, "deleteregistry", QB_KT_FUNCTION, 225},
      {QB_TABLE_MAIN, "number", QB_KT_PROPERTY, 161},
      {QB_TABLE_MAIN, "hilited", QB_KT_PROPERTY, 370},
      {QB_TABLE_MAIN, "selectedcolor", QB_KT_PROPERTY, 476},
  };
  for (const Row& r : rows) {
    const QBKeyword* row = keyword_lookup(r.table, r.key, static_cast<uint32_t>(strlen(r.key)));
    ASSERT_NE(row, nullptr) << r.key;
    EXPECT_EQ(row->type, r.type) << r.key;
    EXPECT_EQ(row->code, r.code) << r.key;
  }
}

TEST(Keywords, CommandNamesInTableOrder) {
  std::vector<std::string> names = names_of(QB_TABLE_COMMAND, QB_KT_COMMAND);
  // 120 names for the 116 ids counted above, so four names are further spellings of an id already
  // taken.
  ASSERT_EQ(names.size(), 120u);
  EXPECT_EQ(names.front(), "accept");
  EXPECT_EQ(names.back(), "write");
  std::vector<std::string> expected;
  for (uint16_t i = 0; i < keywordtablesizes[QB_TABLE_COMMAND]; ++i) {
    const QBKeyword& row = keywordtables[QB_TABLE_COMMAND][i];
    if (row.type == QB_KT_COMMAND) expected.push_back(row.name);
  }
  // The list must keep the order of the table and leave out rows of other types, which the seven
  // structure words between the commands put to the test.
  EXPECT_EQ(names, expected);
  for (const char* word : {"case", "catch", "default", "else", "end", "finally", "then"}) {
    EXPECT_EQ(std::count(names.begin(), names.end(), word), 0) << word;
  }
  EXPECT_EQ(names_of(QB_TABLE_MAIN, QB_KT_FUNCTION).size(), 252u);
  EXPECT_EQ(names_of(QB_TABLE_MAIN, QB_KT_PROPERTY).size(), 551u);
  EXPECT_TRUE(names_of(QB_TABLE_MAIN, QB_KT_COMMAND).empty());
}

TEST(Keywords, ConstantNames) {
  char* list = nullptr;
  uint32_t length = 0;
  ASSERT_TRUE(constant_names(list, length));
  std::vector<std::string> names = lines_of(list, length);
  engine_delete(list);
  ASSERT_EQ(names.size(), 55u);
  EXPECT_EQ(names.front(), "arrow");
  EXPECT_EQ(names.back(), "zero");
  // Strictly increasing, so a constant listed twice fails as well.
  for (size_t i = 1; i < names.size(); ++i) EXPECT_LT(names[i - 1], names[i]);
}

// Builds the string from the stored length, which keeps the zero byte that is the whole text of
// "null". A missing row is recorded as a failure here and then yields an empty string, so the test
// goes on without touching a null pointer.
std::string constant_text(const char* name) {
  const QBConstant* row = constant_lookup(name, static_cast<uint32_t>(strlen(name)));
  EXPECT_NE(row, nullptr) << name;
  return row != nullptr ? std::string(row->text.sptr, row->text.length) : std::string();
}

double number_of(const char* name) {
  const QBConstant* row = constant_lookup(name, static_cast<uint32_t>(strlen(name)));
  EXPECT_NE(row, nullptr) << name;
  return row != nullptr ? row->number : 0;
}

TEST(Keywords, Constants) {
  EXPECT_EQ(constant_text("pi"), "3.14159265358979323846");
  EXPECT_DOUBLE_EQ(number_of("pi"), 3.141592653589793);
  // Written with a count because the literal "\0" would be compared as an empty string.
  EXPECT_EQ(constant_text("null"), std::string(1, '\0'));
  EXPECT_EQ(number_of("null"), 0);
  EXPECT_EQ(constant_text("colon"), ":");
  // For colon, comma and slash the number is the character's ASCII code, not a value read from the
  // text.
  EXPECT_EQ(number_of("colon"), 58);
  EXPECT_EQ(constant_text("comma"), ",");
  EXPECT_EQ(number_of("comma"), 44);
  EXPECT_EQ(constant_text("slash"), "/");
  EXPECT_EQ(number_of("slash"), 47);
  for (const char* name : {"cr", "return", "linefeed"}) {
    EXPECT_EQ(constant_text(name), "\n") << name;
    EXPECT_EQ(number_of(name), QBnonumber) << name;
  }
  for (const char* name : {"end", "eof", "endoffile"}) EXPECT_EQ(constant_text(name), "\x04") << name;
  EXPECT_EQ(constant_text("crlf"), "\r\n");
  EXPECT_EQ(constant_text("quote"), "\"");
  EXPECT_EQ(constant_text("backslash"), "\\");
  EXPECT_EQ(constant_text("formfeed"), "\f");
  EXPECT_EQ(constant_text("tab"), "\t");
  EXPECT_EQ(constant_text("space"), " ");
  EXPECT_EQ(constant_text("empty"), "");
  EXPECT_EQ(number_of("empty"), QBnonumber);
  EXPECT_EQ(constant_text("rectangle"), "rect");
  EXPECT_EQ(number_of("rectangle"), 8);
  EXPECT_EQ(constant_text("watch"), "14");
  EXPECT_EQ(number_of("watch"), 14);
  EXPECT_EQ(number_of("scrollbarfactor"), 65535);
  EXPECT_EQ(number_of("true"), QBnonumber);
  // A row whose text is a whole number carries the same value as its number.
  for (uint16_t i = 0; i < QB_CONSTANT_COUNT; ++i) {
    const QBConstant& row = constanttable[i];
    std::string text(row.text.sptr, row.text.length);
    // Leaves out empty texts and any with a character that is no digit, so "pi" with its point and
    // "colon" are not held to this rule.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) continue;
    double value = 0;
    // For "14" the value goes 0, 1, 14.
    for (char c : text) value = value * 10 + (c - '0');
    EXPECT_EQ(value, row.number) << row.name;
  }
}

}  // namespace
