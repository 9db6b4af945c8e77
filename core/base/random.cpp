#include "core/base/random.h"

#include "core/base/globals.h"

void util_srand48() {
  uint32_t seed = static_cast<uint32_t>(QBrandomseed);
  QBrandx[0] = QB_RAND_X0;
  QBrandx[1] = static_cast<uint16_t>(seed & 0xFFFF);
  QBrandx[2] = static_cast<uint16_t>(seed >> 16);
  for (int i = 0; i < 3; ++i) QBranda[i] = QB_RAND_A[i];
  QBrandc = QB_RAND_C;
}

double util_drand48() {
  // x = (a x + c) mod 2^48, one 16-bit column at a time with 32-bit partial sums.
  uint32_t a0 = QBranda[0], a1 = QBranda[1], a2 = QBranda[2];
  uint32_t x0 = QBrandx[0], x1 = QBrandx[1], x2 = QBrandx[2];
  uint32_t p00 = a0 * x0, p01 = a0 * x1, p10 = a1 * x0;
  uint32_t col0 = (p00 & 0xFFFF) + QBrandc;
  uint32_t col1 = (p00 >> 16) + (p01 & 0xFFFF) + (p10 & 0xFFFF) + (col0 >> 16);
  uint32_t col2 = (p01 >> 16) + (p10 >> 16) + a0 * x2 + a1 * x1 + a2 * x0 + (col1 >> 16);
  QBrandx[0] = static_cast<uint16_t>(col0);
  QBrandx[1] = static_cast<uint16_t>(col1);
  QBrandx[2] = static_cast<uint16_t>(col2);
  return ((QBrandx[0] / 65536.0 + QBrandx[1]) / 65536.0 + QBrandx[2]) / 65536.0;
}

int32_t util_random(int32_t n) {
  // |result| < |n|, so the truncation always fits.
  return static_cast<int32_t>(util_drand48() * n);
}
