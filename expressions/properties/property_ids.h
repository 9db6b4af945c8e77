// Which property ids are global: the global-only ones (no "of" may follow) and those
// that are global without "of" and an object's with it. Every other id of a
// property word is an object's and needs a target.
#pragma once

#include <cstdint>

#include "objects/base/object.h"
#include "objects/base/object_properties.h"

inline bool qb_property_is_global_only(int32_t id) {
  if (id >= 8 && id <= 111) {
    return id != 14 && id != 21 && id != 23 && id != 31 && id != 35 && id != 36;
  }
  switch (id) {
    case 114: case 115: case 118: case 119: case 120: case 121: case 122: case 123: case 124:
    case 125: case 126: case 127: case 129: case 132: case 133: case 134: case 135: case 136:
    case 137: case 138: case 143: case 144: case 145: case 146: case 147: case 148: case 149:
    case 150: case 151: case 212: case 216: case 217: case 219: case 220: case 222: case 223:
    case 229: case 230: case 240: case 246: case 297: case 470:
      return true;
    default:
      return false;
  }
}

inline bool qb_property_is_global_or_object(int32_t id) {
  switch (id) {
    case 14: case 21: case 23: case 31: case 35: case 36: case 112: case 113: case 116: case 117:
    case 128: case 131: case 139: case 140: case 141: case 142: case 176: case 213: case 214:
    case 215: case 218: case 221: case 224: case 225: case 226: case 228: case 231: case 232:
    case 233: case 234: case 235: case 236: case 258: case 259: case 298: case 422: case 423:
    case 424: case 430:
      return true;
    default:
      return false;
  }
}
