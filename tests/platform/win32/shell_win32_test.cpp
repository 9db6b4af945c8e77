// The special folders and shortcuts of the Windows program, through the system's
// shell.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "core/base/memory.h"
#include "platform/files.h"
#include "platform/system.h"

namespace {

// The answer as a text, "<none>" for none.
std::string taken(char* text) {
  // Frees the text on return, after the result string has copied it; a unique_ptr does not call
  // its deleter for null.
  std::unique_ptr<char, void (*)(void*)> owned(text, engine_delete);
  return text != nullptr ? std::string(text) : std::string("<none>");
}

std::string folder(const char* name) { return taken(os_special_folder(name)); }

TEST(ShellFolders, NamesAndNumbersGiveTheSameFolders) {
  const struct {
    const char* name;
    // The number is passed as text through the same call as the name.
    const char* number;
  } rows[] = {{"documents", "5"}, {"Desktop", "0"}, {"fonts", "20"}, {"start", "11"}};
  for (const auto& row : rows) {
    const std::string by_name = folder(row.name);
    EXPECT_NE(by_name, "<none>") << row.name;
    EXPECT_EQ(by_name, folder(row.number)) << row.name;
    EXPECT_EQ(by_name.find('\\'), std::string::npos) << by_name;
  }
  // An unknown name, no name, a negative number, digits followed by a letter, and a number too
  // large for 32 bits all give no folder.
  for (const char* bad : {"nosuch", "", "-1", "5x", "99999999999"}) EXPECT_EQ(folder(bad), "<none>") << bad;
}

TEST(ShellFolders, TemporaryHasNoTrailingSlashAndSystemIsTheWindowsFolder) {
  const std::string temporary = folder("temporary");
  ASSERT_NE(temporary, "<none>");
  EXPECT_NE(temporary.back(), '/');
  char windows[MAX_PATH];
  const UINT n = GetWindowsDirectoryA(windows, sizeof windows);
  ASSERT_GT(n, 0u);
  std::string expected(windows, n);
  // The system answers with backslashes while the engine's paths use forward slashes, so they are
  // turned before comparing.
  for (char& c : expected) c = c == '\\' ? '/' : c;
  EXPECT_EQ(folder("system"), expected);
}

// Makes a real target file for each test but only names the link, which the test creates itself.
class ShellLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string temporary = folder("temporary");
    ASSERT_NE(temporary, "<none>");
    target_ = temporary + "/qb_shortcut_target.txt";
    link_ = temporary + "/qb_shortcut.lnk";
    FILE* f = fopen(target_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("target", f);
    fclose(f);
  }
  void TearDown() override {
    // The link may never have been made; a remove that fails is ignored.
    remove(target_.c_str());
    remove(link_.c_str());
  }
  std::string target_;
  std::string link_;
};

TEST_F(ShellLinks, AShortcutResolvesToItsTarget) {
  ASSERT_TRUE(os_create_alias(target_.c_str(), link_.c_str()));
  // Windows file names ignore case, so the resolved path may differ from the target in case.
  EXPECT_EQ(_stricmp(taken(os_resolve_alias(link_.c_str())).c_str(), target_.c_str()), 0);
  // A plain file, and a file that is not there, name no target.
  EXPECT_EQ(taken(os_resolve_alias(target_.c_str())), "<none>");
  EXPECT_EQ(taken(os_resolve_alias((link_ + "-gone").c_str())), "<none>");
}

TEST_F(ShellLinks, ARelativeTargetIsTakenFromTheCurrentFolder) {
  char before[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(sizeof before, before), 0u);
  const std::string temporary = folder("temporary");
  ASSERT_TRUE(SetCurrentDirectoryA(temporary.c_str()));
  const bool made = os_create_alias("qb_shortcut_target.txt", link_.c_str());
  // The old folder is restored before the result is checked, because a failed assertion returns at
  // once and would leave later tests in the temporary folder.
  SetCurrentDirectoryA(before);
  ASSERT_TRUE(made);
  // The link resolves to the full path even though only the file's name was given.
  EXPECT_EQ(_stricmp(taken(os_resolve_alias(link_.c_str())).c_str(), target_.c_str()), 0);
}

}  // namespace
