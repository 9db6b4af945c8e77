// The Windows printer's failures: the result text of each, and the system's error
// recorded where a system call refused. Wine has no printer here, so the default
// printer named in the profile is one that does not exist, or none.
#include <gtest/gtest.h>

#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "core/display/printpage.h"
#include "platform/os.h"
#include "platform/win32/display/win32_printer.h"

namespace {

class Win32PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char device[256];
    GetProfileStringA("windows", "device", "", device, sizeof device);
    saved_ = device;
    QBprintpage.resetSettings();
    QBprintpage.resetPaper();
  }
  void TearDown() override {
    WriteProfileStringA("windows", "device", saved_.empty() ? nullptr : saved_.c_str());
    os_set_error(0);
  }
  std::string saved_;
};

TEST_F(Win32PrinterTest, AJobWithoutAUsablePrinterSaysWhyAndKeepsTheSystemsError) {
  const struct {
    const char* device;  // "name,driver,port" in the profile; null: none at all
    const char* result;
    int error;  // the system error recorded; 0: none
  } cases[] = {
      {nullptr, "no default printer", 0},
      {",,", "no default printer", 0},
      {"Quillbox Missing,winspool", "no default printer", 0},  // no port
      {"Quillbox Missing,winspool,FILE:", "error opening printer", ERROR_INVALID_PRINTER_NAME},
      {"  Quillbox Missing, winspool, LPT1:", "error opening printer", ERROR_INVALID_PRINTER_NAME},
  };
  for (const auto& c : cases) {
    WriteProfileStringA("windows", "device", c.device);
    QBWin32Printer printer;
    os_set_error(0);
    const char* result = printer.startPrinting("doc");
    ASSERT_NE(result, nullptr) << (c.device != nullptr ? c.device : "(none)");
    EXPECT_STREQ(result, c.result) << (c.device != nullptr ? c.device : "(none)");
    EXPECT_EQ(os_get_error(), c.error) << (c.device != nullptr ? c.device : "(none)");
    // Nothing was opened: the next open starts afresh and fails the same way.
    EXPECT_STREQ(printer.startPrinting("doc"), c.result);
    printer.endPrinting(false);
  }
}

}  // namespace
