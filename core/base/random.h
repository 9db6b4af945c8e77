// The pseudo-random generator behind the random function, the "any" ordinal and the
// randomSeed property: the 48-bit linear congruential generator of drand48, worked
// in 16-bit pieces (state in QBrandx, QBranda, QBrandc; seed in QBrandomseed).
#pragma once

#include <cstdint>

// Seeds the generator from QBrandomseed: x = seed * 2^16 + 0x330E, and resets the
// multiplier and addend.
void util_srand48();

// The next value, in [0, 1).
double util_drand48();

// drand48() * n truncated toward zero: [0, n) for n > 0, (n, 0] for n < 0.
int32_t util_random(int32_t n);
