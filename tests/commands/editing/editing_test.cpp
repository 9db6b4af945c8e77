// The object editing commands' parse errors; what they do is run by the script cases
// (tests/program/cases/create_delete.qbs).
#include <gtest/gtest.h>

#include "support/stack_commands.h"

namespace {

using EditingCommandsTest = StackCommandFixture;

TEST_F(EditingCommandsTest, StatementsThatDoNotParse) {
  for (const auto& [statement, code] : std::initializer_list<std::pair<const char*, const char*>>{
           {"create", "71"},
           {"create invisible", "71"},
           {"create banana", "70"},
           {"create url", "67"},
           {"create alias \"a\" \"b\"", "68"},
           {"create alias \"a\" to", "66"},
           {"create folder", "69"},
           {"create button \"b\" in", "65"},
           {"delete local nope", "78"},
           {"delete file", "77"},
           {"delete url", "77"},
       }) {
    expectParseError(statement, code);
  }
}

}  // namespace
