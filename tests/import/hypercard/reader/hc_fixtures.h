// The real HyperCard stacks kept beside the reader tests, and small stacks built
// block by block for the cases the real ones do not show.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "import/hypercard/reader/hcstack.h"

inline std::string hc_fixture_path(const std::string& name) {
  return std::string(QB_TESTS_DIR) + "/import/hypercard/reader/stacks/" + name;
}

// The bytes of a kept file; empty when it cannot be read.
inline std::string hc_fixture(const std::string& name) {
  std::ifstream in(hc_fixture_path(name), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline QBHcReadStatus hc_read(QBHcstack& stack, const std::string& bytes) {
  return stack.read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

inline std::string hc_log(const QBHcstack& stack) {
  return stack.log.text() != nullptr ? stack.log.text() : "";
}

// Big-endian pieces of a block.
class HcBlock {
 public:
  HcBlock(const char* type, uint32_t size) : bytes_(size, '\0') {
    u32(0, size);
    bytes_.replace(4, 4, type, 4);
  }
  HcBlock& u8(size_t at, uint8_t v) {
    grow(at + 1);
    bytes_[at] = static_cast<char>(v);
    return *this;
  }
  HcBlock& u16(size_t at, uint16_t v) { return u8(at, static_cast<uint8_t>(v >> 8)).u8(at + 1, static_cast<uint8_t>(v)); }
  HcBlock& u32(size_t at, uint32_t v) { return u16(at, static_cast<uint16_t>(v >> 16)).u16(at + 2, static_cast<uint16_t>(v)); }
  HcBlock& text(size_t at, const std::string& t) {
    grow(at + t.size() + 1);
    bytes_.replace(at, t.size(), t);
    bytes_[at + t.size()] = '\0';
    return *this;
  }
  HcBlock& raw(size_t at, const std::string& t) {
    grow(at + t.size());
    bytes_.replace(at, t.size(), t);
    return *this;
  }
  // The size word follows what was written past the first size.
  const std::string& bytes() {
    u32(0, static_cast<uint32_t>(bytes_.size()));
    return bytes_;
  }

 private:
  void grow(size_t size) {
    if (bytes_.size() < size) bytes_.resize(size, '\0');
  }
  std::string bytes_;
};

// A stack of format 2 (1 with `version`), blocks after its STAK block, and a TAIL.
inline std::string hc_stack(std::initializer_list<std::string> blocks, uint8_t version = 2,
                            const std::string& script = "") {
  HcBlock stak("STAK", 2048);
  stak.u8(108, version);
  if (!script.empty()) stak.text(1536, script);
  std::string out = stak.bytes();
  for (const std::string& block : blocks) out += block;
  HcBlock tail("TAIL", 32);
  out += tail.bytes();
  return out;
}

// A part record of a card or background block.
inline std::string hc_part(uint16_t id, uint8_t type, const std::string& name = "", const std::string& script = "") {
  std::string part(30, '\0');
  auto put16 = [&](size_t at, uint16_t v) {
    part[at] = static_cast<char>(v >> 8);
    part[at + 1] = static_cast<char>(v);
  };
  put16(2, id);
  part[4] = static_cast<char>(type);
  put16(6, 10);
  put16(8, 20);
  put16(10, 40);
  put16(12, 120);
  part += name + '\0' + script + '\0';
  if (part.size() % 2 != 0) part.push_back('\0');
  put16(0, static_cast<uint16_t>(part.size()));
  return part;
}

// A card block of format 2 with its parts, the part contents as stored and a name.
inline std::string hc_card(uint32_t id, uint32_t background, std::initializer_list<std::string> parts,
                           uint16_t contentCount = 0, const std::string& contents = "", const std::string& name = "") {
  HcBlock card("CARD", 54);
  card.u32(8, id).u32(36, background).u16(40, static_cast<uint16_t>(parts.size())).u16(48, contentCount);
  std::string body;
  for (const std::string& part : parts) body += part;
  body += contents;
  card.raw(54, body);
  card.text(54 + body.size(), name);
  card.u8(54 + body.size() + name.size() + 1, 0);
  return card.bytes();
}

// A version-2 part-contents record: id, length, plain marker and text.
inline std::string hc_plain_text(int16_t id, const std::string& text) {
  std::string out;
  const uint16_t length = static_cast<uint16_t>(text.size() + 1);
  out.push_back(static_cast<char>(static_cast<uint16_t>(id) >> 8));
  out.push_back(static_cast<char>(id));
  out.push_back(static_cast<char>(length >> 8));
  out.push_back(static_cast<char>(length));
  out.push_back('\0');
  out += text;
  if (out.size() % 2 != 0) out.push_back('\0');
  return out;
}
