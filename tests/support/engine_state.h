// Puts every layer's engine state back to its start-up values and connects the layers
// as start-up does, so that no test sees what an earlier one left behind. The test programs' main does it before each test.
#pragma once

void reset_engine_state();
