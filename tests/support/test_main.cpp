// The main of every test program: GoogleTest with a listener that resets the engine
// state before each test.
#include <gtest/gtest.h>

#include "support/engine_state.h"

namespace {

class EngineStateReset : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { reset_engine_state(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new EngineStateReset);
  return RUN_ALL_TESTS();
}
