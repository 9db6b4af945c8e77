// A stack file the engine saves is a shell script that runs qb: marked executable it
// runs by its own name, and qb runs it given by name, without a user interface too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/script/globals.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "platform/files.h"
#include "support/temp_folder.h"

namespace {

class ExecutableStackTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    QBresult = &result_;
    QBdispatcher = &dispatch_;
    // A stack with one card whose startUp reaches the stack's handler.
    QBStack stack;
    stack.setOwner(&dispatch_);
    stack.setName("Runner");
    stack.setScript("on startUp\n  put \"started\" && $1\n  quit 7\nend startUp\n");
    auto* card = new QBCard;
    card->setId(stack.newObjectId());
    stack.appendCard(card);
    file_ = path("runner.qb");
    ASSERT_EQ(dispatch_.saveStack(&stack, file_.c_str()), QBStackFileStatus::kOk);
    ASSERT_TRUE(os_set_permissions(file_.c_str(), 0755));
  }
  void TearDown() override {
    QBdispatcher = nullptr;
    QBresult = nullptr;
    TempFolderTest::TearDown();
  }

  // Runs the shell command in the test's folder with qb on the path; its standard
  // output and exit status.
  std::pair<std::string, std::string> run(const std::string& command) {
    const std::string line = "cd '" + path("") + "' && PATH='" QB_PROGRAM_DIR "':\"$PATH\" " + command +
                             " > out 2> err; echo $? > status";
    EXPECT_EQ(std::system(line.c_str()), 0);
    std::string status = read_file(path("status"));
    if (!status.empty() && status.back() == '\n') status.pop_back();
    return {read_file(path("out")), status};
  }

  QBVariable result_{QBString::fromCString("result")};
  QBDispatch dispatch_;
  std::string file_;
};

TEST_F(ExecutableStackTest, RunsByItsOwnName) {
  const auto [out, status] = run("./runner.qb word");
  // With a user interface the message box is a stack window, not standard output.
  EXPECT_EQ(out, "");
  EXPECT_EQ(status, "7") << read_file(path("err"));
}

TEST_F(ExecutableStackTest, WithoutUserInterfaceTheStackGetsStartUp) {
  const auto [out, status] = run("qb -u runner.qb word");
  EXPECT_EQ(out, "started word\n");
  EXPECT_EQ(status, "7") << read_file(path("err"));
}

}  // namespace
