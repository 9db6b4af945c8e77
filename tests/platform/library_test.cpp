// The seam's shared libraries: only an absolute path is loaded, so that no name goes
// through the system's search for libraries.
#include <gtest/gtest.h>

#include <string>

#include "platform/library.h"

namespace {

#ifdef _WIN32
const std::string kLibrary = std::string("Z:") + QB_TEST_EXTERNAL;
#else
const std::string kLibrary = QB_TEST_EXTERNAL;
#endif

TEST(LibraryTest, OnlyAbsolutePathsCount) {
  struct Case {
    const char* path;
    bool absolute;
  };
  const Case cases[] = {
#ifdef _WIN32
      {"C:/lib/x.dll", true},   {"c:\\lib\\x.dll", true}, {"//server/share/x.dll", true},
      {"\\\\server\\x.dll", true}, {"C:x.dll", false},    {"/lib/x.dll", false},
#else
      {"/lib/x.so", true},      {"//lib/x.so", true},
#endif
      {"x.so", false},          {"./x.so", false},        {"lib/x.so", false},
      {"", false},              {nullptr, false},
  };
  for (const Case& c : cases) EXPECT_EQ(os_path_is_absolute(c.path), c.absolute) << (c.path ? c.path : "null");
}

TEST(LibraryTest, LoadsByAbsolutePathAndRefusesOtherNames) {
  QBLibrary* library = os_load_library(kLibrary.c_str());
  ASSERT_NE(library, nullptr);
  EXPECT_NE(os_library_function(library, "getXtable"), nullptr);
  EXPECT_EQ(os_library_function(library, "noSuchExport"), nullptr);
  os_free_library(library);
  // Names the system would find along its search path.
#ifdef _WIN32
  const char* searched[] = {"kernel32.dll", "kernel32"};
#else
  const char* searched[] = {"libc.so.6", "libm.so.6"};
#endif
  for (const char* name : searched) EXPECT_EQ(os_load_library(name), nullptr) << name;
  EXPECT_EQ(os_load_library((kLibrary + ".missing").c_str()), nullptr);
}

}  // namespace
