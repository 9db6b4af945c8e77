// files and folders, as functions and in their long forms, on a folder of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/globals.h"
#include "support/expression_eval.h"
#include "support/temp_folder.h"

namespace {

// The lines of a listing in sorted order (the folder's own order is the platform's).
std::string sorted(const std::string& text) {
  // Splits the listing into lines, sorts them and joins them with line feeds, none at the end.
  // "inner" and ".." in either order become "..\ninner", as "." sorts before letters.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += (out.empty() ? "" : "\n") + line;
  return out;
}

class FileListTest : public TempFolderTest {
 protected:
  void SetUp() override {
    // The base runs first: the file and the folder below are made in dir_.
    TempFolderTest::SetUp();
    write_file("only.txt", "abc");
    std::filesystem::create_directory(dir_ / "inner");
  }
};

TEST_F(FileListTest, EveryFormListsTheCurrentFolder) {
  EnterFolder inside(dir_);
  // Kept as the expected text for the detailed files, which must be the same listing as the long
  // form.
  const std::string detailed_file = evaluate_expression("the long files");
  // The parent folder ".." is part of a folder listing; the folder itself is not.
  for (const char* expression : {"the folders", "folders()", "the directories", "directories()"}) {
    EXPECT_EQ(sorted(evaluate_expression(expression)), "..\ninner") << expression;
  }
  expect_values({
      {"the files", "only.txt"},
      {"files()", "only.txt"},
      {"the short files", "only.txt"},
      {"the detailed files", detailed_file.c_str()},
  });
  // rfind from position 0 tests the start only: the name, the size 3 of "abc" and an empty third
  // field. The rest of the line varies between runs and machines.
  EXPECT_EQ(detailed_file.rfind("only.txt,3,,", 0), 0u) << detailed_file;
  const std::string detailed_folders = evaluate_expression("the long folders");
  // The order and the details vary, so each name is only looked for with the comma that follows
  // it.
  EXPECT_NE(detailed_folders.find("inner,"), std::string::npos) << detailed_folders;
  EXPECT_NE(detailed_folders.find("..,"), std::string::npos) << detailed_folders;
}

TEST_F(FileListTest, DisabledFileAccessRefusesEveryForm) {
  EnterFolder inside(dir_);
  // With file access off each form must give an error; an empty listing would look like an empty
  // folder.
  QBnofiles = true;
  expect_values({
      {"the files", "error 205"},
      {"files()", "error 205"},
      {"the long files", "error 205"},
      {"the folders", "error 205"},
      {"directories()", "error 205"},
      {"the detailed directories", "error 205"},
  });
}

TEST_F(FileListTest, EvaluatedUnderTheAllocationSweep) {
  EnterFolder inside(dir_);
  // A single file needs no sorting, and item 1 leaves out the details that vary.
  sweep_expressions({{"the files", "only.txt"}, {"item 1 of the long files", "only.txt"}});
}

}  // namespace
