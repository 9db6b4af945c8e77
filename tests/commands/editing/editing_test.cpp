// The parse errors of the object editing commands and of show, hide, lock, unlock,
// save, print and the window modes; what they do is run by the script cases
// (tests/program/cases/create_delete.qbs, editing_commands.qbs,
// print_and_windows.qbs).
#include <gtest/gtest.h>

#include "support/stack_commands.h"

namespace {

using EditingCommandsTest = StackCommandFixture;

// Each row ends or goes wrong at a different point of the grammar, so the code tells how far the
// parser got: create alias "a" "b" gives 68 because another word stands where "to" belongs, while
// create alias "a" to gives 66 because nothing follows it. Different statements may share a code,
// as modal and toplevel stack "a" at do with 406.
TEST_F(EditingCommandsTest, StatementsThatDoNotParse) {
  // The element type is spelled out because nested braces have no type that the loop could deduce.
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
           {"disable", "79"},
           {"hilite", "79"},
           {"select", "363"},
           {"select of", "365"},
           {"clone", "48"},
           {"clone button 1 as", "49"},
           {"copy button 1 to", "63"},
           {"lock", "221"},
           {"lock banana", "222"},
           {"unlock", "434"},
           {"unlock banana", "435"},
           {"unlock screen with visual", "433"},
           {"save", "354"},
           {"save stack \"a\" as", "355"},
           {"print", "284"},
           {"print all", "284"},
           {"print this card from", "285"},
           {"print this card from \"1,1\"", "287"},
           {"print this card from \"1,1\" to", "288"},
           {"print this card into", "286"},
           {"place", "271"},
           {"place background 1 onto", "272"},
           {"show", "380"},
           {"show all", "380"},
           {"show button 1 at", "379"},
           {"show menubar at", "379"},
           {"show button 1 with visual", "378"},
           {"hide", "178"},
           {"hide button 1 with visual", "177"},
           {"modal", "406"},
           {"toplevel stack \"a\" at", "406"},
       }) {
    // Both arguments are plain C strings, so a row with its columns swapped still compiles; keep
    // the statement first and the code second.
    expectParseError(statement, code);
  }
}

}  // namespace
