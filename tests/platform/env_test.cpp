/*
 * Checks the engine's environment calls against the C library's getenv in both directions: reads
 * must match it, and sets and unsets must show through it, so they act on the process environment
 * itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/env.h"

namespace {

TEST(Environment, ReadsTheProcessEnvironment) {
  const char* path = std::getenv("PATH");
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(os_getenv("PATH"), path);
  EXPECT_EQ(os_getenv("QB_ENV_TEST_NOT_SET_ANYWHERE"), nullptr);
  // A null name gives null, just as an unset one does.
  EXPECT_EQ(os_getenv(nullptr), nullptr);
}

TEST(Environment, ScriptGlobalsReachTheEnvironment) {
  os_setenv("QB_ENV_TEST_SET", "5");
  ASSERT_NE(std::getenv("QB_ENV_TEST_SET"), nullptr);
  EXPECT_STREQ(std::getenv("QB_ENV_TEST_SET"), "5");
  EXPECT_STREQ(os_getenv("QB_ENV_TEST_SET"), "5");
  os_setenv("QB_ENV_TEST_SET", "six");
  EXPECT_STREQ(os_getenv("QB_ENV_TEST_SET"), "six");
  os_unsetenv("QB_ENV_TEST_SET");
  EXPECT_EQ(std::getenv("QB_ENV_TEST_SET"), nullptr);
  // Names the system refuses change nothing.
  os_setenv("QB=BAD", "1");
  os_setenv("", "1");
  EXPECT_EQ(std::getenv("QB"), nullptr);
}

}  // namespace
