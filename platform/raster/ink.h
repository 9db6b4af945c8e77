// The 16 inks as raster operations over pixel words: source S (what is drawn) and
// destination D (what is there). Ink n sets a result bit to bit k of n, where k is 0
// for S = 1 and D = 1, 1 for S = 1 and D = 0, 2 for S = 0 and D = 1 and 3 for both 0.
#pragma once

#include <cstdint>

enum QBRasterInk : uint16_t {
  QB_RASTER_CLEAR = 0,
  QB_RASTER_SRC_AND = 1,
  QB_RASTER_SRC_AND_REVERSE = 2,
  QB_RASTER_SRC_COPY = 3,
  QB_RASTER_NOT_SRC_AND = 4,
  QB_RASTER_NOOP = 5,
  QB_RASTER_SRC_XOR = 6,
  QB_RASTER_SRC_OR = 7,
  QB_RASTER_NOT_SRC_AND_REVERSE = 8,
  QB_RASTER_NOT_SRC_XOR = 9,
  QB_RASTER_REVERSE = 10,
  QB_RASTER_SRC_OR_REVERSE = 11,
  QB_RASTER_NOT_SRC_COPY = 12,
  QB_RASTER_NOT_SRC_OR = 13,
  QB_RASTER_NOT_SRC_OR_REVERSE = 14,
  QB_RASTER_SET = 15,
};

inline constexpr uint16_t QB_RASTER_INKS = 16;

template <uint16_t Ink>
inline uint32_t raster_apply(uint32_t s, uint32_t d) {
  if constexpr (Ink == QB_RASTER_CLEAR) {
    return 0;
  } else if constexpr (Ink == QB_RASTER_SRC_AND) {
    return s & d;
  } else if constexpr (Ink == QB_RASTER_SRC_AND_REVERSE) {
    return s & ~d;
  } else if constexpr (Ink == QB_RASTER_SRC_COPY) {
    return s;
  } else if constexpr (Ink == QB_RASTER_NOT_SRC_AND) {
    return ~s & d;
  } else if constexpr (Ink == QB_RASTER_NOOP) {
    return d;
  } else if constexpr (Ink == QB_RASTER_SRC_XOR) {
    return s ^ d;
  } else if constexpr (Ink == QB_RASTER_SRC_OR) {
    return s | d;
  } else if constexpr (Ink == QB_RASTER_NOT_SRC_AND_REVERSE) {
    return ~(s | d);
  } else if constexpr (Ink == QB_RASTER_NOT_SRC_XOR) {
    return ~(s ^ d);
  } else if constexpr (Ink == QB_RASTER_REVERSE) {
    return ~d;
  } else if constexpr (Ink == QB_RASTER_SRC_OR_REVERSE) {
    return s | ~d;
  } else if constexpr (Ink == QB_RASTER_NOT_SRC_COPY) {
    return ~s;
  } else if constexpr (Ink == QB_RASTER_NOT_SRC_OR) {
    return ~s | d;
  } else if constexpr (Ink == QB_RASTER_NOT_SRC_OR_REVERSE) {
    return ~(s & d);
  } else {
    return ~0u;
  }
}

// The ink by number (the engine passes 0-15), for one pixel; callers mask the result
// to the destination's depth.
uint32_t raster_apply(uint16_t ink, uint32_t s, uint32_t d);

// Calls f.template operator()<Ink>() for the ink, so that a loop runs with the
// operation known at compile time.
template <class F>
inline void raster_dispatch(uint16_t ink, F&& f) {
  switch (ink) {
    case 0: f.template operator()<0>(); break;
    case 1: f.template operator()<1>(); break;
    case 2: f.template operator()<2>(); break;
    case 3: f.template operator()<3>(); break;
    case 4: f.template operator()<4>(); break;
    case 5: f.template operator()<5>(); break;
    case 6: f.template operator()<6>(); break;
    case 7: f.template operator()<7>(); break;
    case 8: f.template operator()<8>(); break;
    case 9: f.template operator()<9>(); break;
    case 10: f.template operator()<10>(); break;
    case 11: f.template operator()<11>(); break;
    case 12: f.template operator()<12>(); break;
    case 13: f.template operator()<13>(); break;
    case 14: f.template operator()<14>(); break;
    default: f.template operator()<15>(); break;
  }
}
