// HyperCard containers built by code, for the reader's tests and fuzz seeds: a
// resource fork, MacBinary II around two forks, BinHex 4.0 with its run-length code,
// and sampled-sound resources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A resource fork built by hand: the map right after the data, reference lists in
// type order.
struct HcResource {
  // Needs exactly four characters, since the type list gives each type an 8-byte entry.
  std::string type;
  int16_t id;
  // Empty means no name; the length is stored in one byte, so at most 255 characters.
  std::string name;
  std::string data;
};

// Most significant byte first: 0x1234 gives the bytes 12 34 in hex.
inline std::string hc_be16(uint16_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; }
inline std::string hc_be32(uint32_t v) { return hc_be16(static_cast<uint16_t>(v >> 16)) + hc_be16(static_cast<uint16_t>(v)); }

// Each inner list holds the resources of one type and must not be empty, because its first element
// supplies the type.
inline std::string hc_resource_fork(const std::vector<std::vector<HcResource>>& types) {
  std::string data, names, typeList, references;
  const uint32_t typeCount = static_cast<uint32_t>(types.size());
  // Reference lists are located from the start of the type list, whose 2-byte count comes first:
  // with two types the first list is at 2 + 16 = 18, and each reference moves the next one on by
  // 12.
  uint32_t refOffset = 2 + typeCount * 8;
  for (const auto& list : types) {
    // The format stores counts less one, so a single resource is written as 0.
    typeList += list[0].type + hc_be16(static_cast<uint16_t>(list.size() - 1)) + hc_be16(static_cast<uint16_t>(refOffset));
    for (const HcResource& r : list) {
      // 0xFFFF marks a resource without a name; otherwise this is the offset in the name list,
      // taken before the name is added.
      const uint16_t nameAt = r.name.empty() ? 0xFFFF : static_cast<uint16_t>(names.size());
      if (!r.name.empty()) names += static_cast<char>(r.name.size()) + r.name;
      // The data offset shares its four bytes with the attributes, which take the top one, so it
      // has to stay below 16 MB. It is read before the data is appended and so points at the
      // length word.
      references += hc_be16(static_cast<uint16_t>(r.id)) + hc_be16(nameAt) + hc_be32(static_cast<uint32_t>(data.size())) + hc_be32(0);
      data += hc_be32(static_cast<uint32_t>(r.data.size())) + r.data;
      refOffset += 12;
    }
  }
  const uint32_t dataOffset = 256;
  std::string map(24, '\0');
  map += hc_be16(28);
  // The name list's offset in the map: one type with one resource gives 28 + 8 + 2 + 12 = 50.
  map += hc_be16(static_cast<uint16_t>(28 + typeList.size() + 2 + references.size()));
  map += hc_be16(static_cast<uint16_t>(typeCount - 1)) + typeList + references + names;
  std::string fork = hc_be32(dataOffset) + hc_be32(dataOffset + static_cast<uint32_t>(data.size())) +
                     hc_be32(static_cast<uint32_t>(data.size())) + hc_be32(static_cast<uint32_t>(map.size()));
  // Pads the 16-byte header up to the offset where the data begins.
  fork.resize(dataOffset, '\0');
  return fork + data + map;
}

// A MacBinary II file of the two forks.
inline std::string hc_mac_binary(const std::string& name, const std::string& type, const std::string& data,
                       const std::string& resources) {
  std::string header(128, '\0');
  header[1] = static_cast<char>(name.size());
  // The name field ends where the type begins at 65, which leaves room for 63 characters.
  header.replace(2, name.size(), name);
  header.replace(65, 8, type + "WILD");
  header.replace(83, 4, hc_be32(static_cast<uint32_t>(data.size())));
  header.replace(87, 4, hc_be32(static_cast<uint32_t>(resources.size())));
  header[122] = static_cast<char>(129);
  header[123] = static_cast<char>(129);
  std::string out = header + data;
  // Rounds up to whole 128-byte blocks: 133 bytes become 256, and 256 stay 256.
  out.resize((out.size() + 127) / 128 * 128, '\0');
  out += resources;
  out.resize((out.size() + 127) / 128 * 128, '\0');
  return out;
}

inline std::string hc_sound(uint16_t format, uint16_t rate, uint8_t baseNote, const std::string& samples, uint8_t encoding = 0) {
  // A 22-byte sound header; the rate fills the upper half of a 16.16 fixed-point number, so it is
  // in whole hertz.
  std::string header = hc_be32(0) + hc_be32(static_cast<uint32_t>(samples.size())) + hc_be16(rate) + hc_be16(0) + hc_be32(0) +
                       hc_be32(0) + std::string(1, static_cast<char>(encoding)) + std::string(1, static_cast<char>(baseNote));
  if (format == 1) {
    // One data type, one command (bufferCmd with the header at 20).
    return hc_be16(1) + hc_be16(1) + hc_be16(5) + hc_be32(0) + hc_be16(1) + hc_be16(0x8051) + hc_be16(0) + hc_be32(20) + header + samples;
  }
  // Any format but 1 gets this layout, where the header follows 2 + 2 + 2 + 2 + 2 + 4 = 14 bytes.
  return hc_be16(2) + hc_be16(0) + hc_be16(1) + hc_be16(0x8051) + hc_be16(0) + hc_be32(14) + header + samples;
}

// BinHex 4.0 as its encoders write it, with the run-length code for runs of four or
// more and for the marker byte itself.
inline std::string hc_binhex(const std::string& name, const std::string& type, const std::string& data, const std::string& rsrc) {
  std::string plain = std::string(1, static_cast<char>(name.size())) + name + '\0' + type + "WILD" + hc_be16(0) +
                      hc_be32(static_cast<uint32_t>(data.size())) + hc_be32(static_cast<uint32_t>(rsrc.size())) + hc_be16(0) +
                      data + hc_be16(0) + rsrc + hc_be16(0);
  std::string coded;
  for (size_t i = 0; i < plain.size();) {
    size_t run = 1;
    while (i + run < plain.size() && plain[i + run] == plain[i] && run < 255) run++;
    // The marker is escaped byte by byte, even within a run. The explicit length 2 keeps the zero
    // byte, which would otherwise end the literal.
    if (plain[i] == '\x90') {
      coded += std::string("\x90\x00", 2);
      i++;
    } else if (run >= 4) {
      coded += plain[i];
      coded += '\x90';
      // The count includes the byte already written: five of "a" become a, 90, 05. Its single byte
      // is why runs stop at 255.
      coded += static_cast<char>(run);
      i += run;
    } else {
      coded += plain[i++];
    }
  }
  static const char kAlphabet[] = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
  std::string out = "(This file must be converted with BinHex 4.0)\r\n:";
  // Starts at 1 for the opening colon, which counts towards the first line's 64 characters.
  int column = 1;
  for (size_t i = 0; i < coded.size(); i += 3) {
    uint32_t group = 0;
    for (size_t k = 0; k < 3; k++) group = group << 8 | (i + k < coded.size() ? static_cast<uint8_t>(coded[i + k]) : 0);
    // A short last group writes only the characters that carry data: one byte left gives 2, two
    // bytes give 3.
    const size_t characters = i + 3 <= coded.size() ? 4 : (coded.size() - i) + 1;
    for (size_t k = 0; k < characters; k++) {
      out += kAlphabet[(group >> (18 - 6 * k)) & 63];
      if (++column == 64) {
        out += "\r\n";
        column = 0;
      }
    }
  }
  return out + ":\r\n";
}

