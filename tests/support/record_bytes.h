// Stored records built byte by byte for tests: big-endian fields, the strings of the
// stack-file formats, array records and the common object part.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "core/stackfile/stackheader.h"

struct QBRecordBytes {
  std::string data;

  QBRecordBytes& u8(uint8_t v) {
    data.push_back(static_cast<char>(v));
    return *this;
  }
  QBRecordBytes& u16(uint16_t v) { return u8(static_cast<uint8_t>(v >> 8)).u8(static_cast<uint8_t>(v)); }
  QBRecordBytes& u32(uint32_t v) { return u16(static_cast<uint16_t>(v >> 16)).u16(static_cast<uint16_t>(v)); }
  // A string with a 2-byte length counting its NUL; null: no string.
  QBRecordBytes& str2(const char* s) {
    if (s == nullptr) return u16(0);
    u16(static_cast<uint16_t>(strlen(s) + 1));
    data.append(s, strlen(s) + 1);
    return *this;
  }
  // A string with a 4-byte length counting its NUL.
  QBRecordBytes& str4(const std::string& s) {
    u32(static_cast<uint32_t>(s.size() + 1));
    data.append(s);
    data.push_back('\0');
    return *this;
  }
  // An array record of one element (or none for a null key).
  QBRecordBytes& array1(const char* key, const char* value) {
    if (key == nullptr) return u32(0);
    return u32(1).element(key, value);
  }
  // One element of an array record.
  QBRecordBytes& element(const char* key, const char* value) {
    u8(static_cast<uint8_t>(strlen(key) + 1));
    data.append(key, strlen(key) + 1);
    u16(static_cast<uint16_t>(strlen(value)));
    data.append(value);
    return *this;
  }
  QBRecordBytes& rect(int16_t x, int16_t y, uint16_t w, uint16_t h) {
    return u16(static_cast<uint16_t>(x)).u16(static_cast<uint16_t>(y)).u16(w).u16(h);
  }
  // The common object part without optional parts: no text attributes, script,
  // colours, patterns or optional fields, the rectangle of a new stack.
  QBRecordBytes& object(uint32_t id, const char* name, uint32_t flags) {
    return u32(id).str2(name).u32(flags).u16(0).u16(0).u16(0).rect(0, 0, 256, 256);
  }
  // An object-reference record.
  QBRecordBytes& ref(uint32_t id) { return u8(QB_TAG_OBJECT_REFERENCE).u32(id); }
};
