// Finding a stack file by name: a name with a folder is that file and no other; a
// bare name is looked for along the engine's folders, QBPATH and the home folder,
// never along PATH.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/base/memory.h"
#include "objects/dispatch/dispatch.h"
#include "platform/files.h"
#include "platform/stream.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

void set_env(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv((std::string(name) + "=" + value).c_str());
#else
  if (value.empty()) {
    unsetenv(name);
  } else {
    setenv(name, value.c_str(), 1);
  }
#endif
}

// Keeps an environment variable's value and puts it back.
class SavedEnv {
 public:
  explicit SavedEnv(const char* name) : name_(name) {
    const char* value = std::getenv(name);
    had_ = value != nullptr;
    if (had_) value_ = value;
  }
  ~SavedEnv() { set_env(name_, had_ ? value_ : std::string()); }

 private:
  const char* name_;
  bool had_ = false;
  std::string value_;
};

class StackSearchTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    char* current = os_get_current_folder();
    ASSERT_NE(current, nullptr);
    saved_folder_ = current;
    engine_delete(current);
    for (const char* sub : {"cwd", "start", "program", "q1", "q2", "home", "home/stacks", "home/components",
                            "onpath", "cwd/sub"}) {
      fs::create_directories(path(sub));
    }
    ASSERT_TRUE(os_set_current_folder(path("cwd").c_str()));
    ASSERT_TRUE(dispatch_.setFolders(path("start").c_str(), path("program").c_str()));
    set_env("QBPATH", path("q1") + ";" + path("q2"));
    set_env("HOME", path("home"));
    set_env("PATH", path("onpath"));
  }
  void TearDown() override {
    os_set_current_folder(saved_folder_.c_str());
    TempFolderTest::TearDown();
  }

  // The path that opened, or "" when none did.
  std::string found(const char* name) {
    char* p = nullptr;
    QBStream* stream = dispatch_.openStackFile(name, p);
    std::string answer = p != nullptr ? p : "";
    if (stream == nullptr) {
      EXPECT_EQ(p, nullptr);
    }
    os_close_file(stream);
    engine_delete(p);
    return answer;
  }

  std::string saved_folder_;
  SavedEnv qbpath_{"QBPATH"};
  SavedEnv home_{"HOME"};
  SavedEnv path_env_{"PATH"};
  QBDispatch dispatch_;
};

TEST_F(StackSearchTest, ABareNameGoesAlongTheFoldersInOrder) {
  // Each place in turn holds the file; the earlier places win.
  const char* places[] = {"home/components", "home/stacks", "home", "q2", "q1", "program", "start", "cwd"};
  for (const char* place : places) {
    write_file(std::string(place) + "/s.qb", place);
    const std::string answer = found("s.qb");
    EXPECT_EQ(read_file(answer), place) << answer;
  }
}

TEST_F(StackSearchTest, NeverAlongPath) {
  write_file("onpath/p.qb", "x");
  EXPECT_EQ(found("p.qb"), "");
}

TEST_F(StackSearchTest, ANameWithAFolderIsThatFileOnly) {
  write_file("cwd/s.qb", "elsewhere");
  write_file("start/s.qb", "elsewhere");
  write_file("q1/s.qb", "elsewhere");
  // Missing where it was named: nothing else of that name is taken.
  EXPECT_EQ(found("sub/s.qb"), "");
  EXPECT_EQ(found(path("home/s.qb").c_str()), "");
  write_file("cwd/sub/s.qb", "named");
  EXPECT_EQ(read_file(found("sub/s.qb")), "named");
  EXPECT_EQ(found("./sub/../sub/s.qb"), path("cwd/sub/s.qb"));  // normalised
  EXPECT_EQ(found(path("cwd/sub/s.qb").c_str()), path("cwd/sub/s.qb"));
}

TEST_F(StackSearchTest, FoldersAndEmptyNamesNeverOpen) {
  EXPECT_EQ(found(""), "");
  EXPECT_EQ(found("sub"), "");  // a folder of that name in the current folder
  EXPECT_EQ(found(nullptr), "");
}

}  // namespace
