#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/env.h"

namespace {

TEST(Environment, ReadsTheProcessEnvironment) {
  const char* path = std::getenv("PATH");
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(os_getenv("PATH"), path);
  EXPECT_EQ(os_getenv("QB_ENV_TEST_NOT_SET_ANYWHERE"), nullptr);
  EXPECT_EQ(os_getenv(nullptr), nullptr);
}

TEST(Environment, ScriptGlobalsLeaveTheEnvironmentAlone) {
  os_setenv("QB_ENV_TEST_SET", "5");
  EXPECT_EQ(std::getenv("QB_ENV_TEST_SET"), nullptr);
  const char* path = std::getenv("PATH");
  ASSERT_NE(path, nullptr);
  os_setenv("PATH", "changed");
  os_unsetenv("PATH");
  EXPECT_STREQ(std::getenv("PATH"), path);
}

}  // namespace
