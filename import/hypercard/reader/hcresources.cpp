// The resource fork of a HyperCard stack: its icons, cursors and sampled sounds.
#include <cmath>
#include <cstring>
#include <memory>

#include "core/base/memory.h"
#include "import/hypercard/reader/hcbytes.h"
#include "import/hypercard/reader/hcstack.h"
#include "import/hypercard/reader/hctext.h"

namespace {

// Packs the characters in big-endian order, so that the result equals a type word read with u32:
// "ICON" gives 0x49434F4E. Being constexpr, it can serve as a case label.
constexpr uint32_t type_code(const char (&name)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 8 | static_cast<uint8_t>(name[3]);
}

// A type entry holds the four-character type, the resource count less one and the offset of its
// reference list.
constexpr uint64_t kTypeEntry = 8;
// Of a reference entry the code uses the first 8 bytes: id, name offset, and a word with the data
// offset in its low 24 bits.
constexpr uint64_t kReferenceEntry = 12;
constexpr uint16_t kNoName = 0xFFFF;
// Icons and cursors are laid out in rows of this width.
constexpr int16_t kGridWidth = 512;

// The bytes of a 1-bit plane `side` pixels square copied into `plane`, row by row.
void copy_rows(QBImageBuffer& plane, const uint8_t* bytes, uint32_t side) {
  // The source rows are packed tightly, while the plane's rows lie bytes_per_line apart, so the
  // two advance at different strides.
  const uint32_t rowBytes = side / 8;
  for (uint32_t y = 0; y < side; y++) memcpy(plane.data + y * plane.bytes_per_line, bytes + y * rowBytes, rowBytes);
}

}  // namespace

// Walks the fork's type list, then each type's references, and passes each resource's bytes to
// readResource. Damage is logged and skipped with a true result, so a broken resource fork does
// not cost the stack its cards; false means that memory ran out.
bool QBHcstack::readResources() {
  if (resourceFork_ == nullptr || resourceLength_ == 0) return true;
  QBHcBytes fork{resourceFork_, resourceLength_};
  const uint64_t dataOffset = fork.u32(0);
  const uint64_t dataLength = fork.u32(8);
  // The map follows the data area.
  const uint64_t mapOffset = dataOffset + dataLength;
  QBHcBytes dataArea = fork.sub(dataOffset, dataLength);
  // The test keeps the subtraction from wrapping; a map offset past the fork makes sub return a
  // view marked bad.
  QBHcBytes map = fork.sub(mapOffset, mapOffset <= fork.size ? fork.size - mapOffset : 0);
  if (fork.bad || dataArea.bad || map.bad) {
    log.add("Error: the resource fork's map does not fit; no resources are converted");
    return true;
  }
  const uint64_t typeList = map.u16(24);
  const uint64_t nameList = map.u16(26);
  // Counts are stored less one, so a stored 2 means 3 types; the same holds for the resource count
  // of each type.
  const uint64_t types = static_cast<uint64_t>(map.u16(typeList)) + 1;
  // Checking the whole table once means that the entry reads in the loop below stay inside the
  // map.
  if (map.bad || !map.holds(typeList + 2, types * kTypeEntry)) {
    log.add("Error: the resource fork's type list does not fit; no resources are converted");
    return true;
  }
  for (uint64_t t = 0; t < types; t++) {
    const uint64_t entry = typeList + 2 + t * kTypeEntry;
    const uint32_t type = map.u32(entry);
    const uint64_t count = static_cast<uint64_t>(map.u16(entry + 4)) + 1;
    // Reference lists are placed relative to the type list, not to the start of the map.
    const uint64_t references = typeList + map.u16(entry + 6);
    if (!map.holds(references, count * kReferenceEntry)) {
      log.add("Error: the resource list of type %x does not fit", type);
      continue;
    }
    for (uint64_t r = 0; r < count; r++) {
      const uint64_t reference = references + r * kReferenceEntry;
      const int16_t id = map.i16(reference);
      const uint16_t nameOffset = map.u16(reference + 2);
      // The top byte of this word holds other data: 0x2000012C gives offset 300.
      const uint64_t offset = map.u32(reference + 4) & 0xFFFFFF;
      // The converted name lives for one pass of the loop, so whatever keeps it must clone it.
      std::unique_ptr<char, void (*)(char*)> name(nullptr, [](char* block) { engine_delete(block); });
      if (nameOffset != kNoName) {
        const uint64_t at = nameList + nameOffset;
        // A length byte outside the map reads as 0, and the resource then simply goes without a
        // name.
        const uint64_t length = map.u8(at);
        if (map.holds(at + 1, length) && length != 0) {
          char* converted = nullptr;
          if (!keepText(QBString(reinterpret_cast<const char*>(map.data + at + 1), static_cast<uint32_t>(length)),
                        converted)) {
            return false;
          }
          name.reset(converted);
        }
      }
      // Each resource's data is preceded by its own 4-byte length.
      const uint64_t size = dataArea.u32(offset);
      QBHcBytes data = dataArea.sub(offset + 4, size);
      if (dataArea.bad || data.bad) {
        // This view serves all the resources, and its mark stays set once a read misses. Left set,
        // it would make every later resource look damaged too.
        dataArea.bad = false;
        log.add("Error: resource %4.4s id %d runs past the resource fork", reinterpret_cast<const char*>(map.data + entry),
                id);
        continue;
      }
      if (!readResource(type, id, name.get(), data)) return false;
    }
  }
  return true;
}

bool QBHcstack::readResource(uint32_t type, int16_t id, const char* name, QBHcBytes data) {
  switch (type) {
    case type_code("ICON"): return addIconOrCursor(false, id, name, data);
    case type_code("CURS"): return addIconOrCursor(true, id, name, data);
    case type_code("snd "): return readSound(id, name, data);
    default: {
      const char code[5] = {static_cast<char>(type >> 24), static_cast<char>(type >> 16), static_cast<char>(type >> 8),
                            static_cast<char>(type), '\0'};
      log.add("Not converting %4.4s id %5d \"%s\"", code, id, name != nullptr ? name : "");
      return true;
    }
  }
}

bool QBHcstack::addIconOrCursor(bool cursor, int16_t id, const char* name, QBHcBytes data) {
  const uint32_t side = cursor ? 16 : 32;
  // An icon is 32 rows of 4 bytes. A cursor is 32 bytes of image, 32 of mask and 4 of hot spot.
  const uint64_t needed = cursor ? 68 : 128;
  if (!data.holds(0, needed)) {
    log.add("Error: %s id %d holds %llu bytes, not %llu", cursor ? "cursor" : "icon", id,
            static_cast<unsigned long long>(data.size), static_cast<unsigned long long>(needed));
    return true;
  }
  std::unique_ptr<QBHcbitmap> bitmap(new QBHcbitmap);
  if (bitmap == nullptr) return false;
  // Going through uint16_t keeps a negative id within 16 bits: -1 becomes 65535.
  bitmap->id = static_cast<uint32_t>(static_cast<uint16_t>(id));
  if (id > 0) raiseId(static_cast<uint32_t>(id));
  if (name != nullptr && (bitmap->name = util_clone_cstring(name)) == nullptr) return false;
  // Icons and cursors each have a running grid position, which is advanced here for the next one
  // of the kind.
  int16_t& x = cursor ? cursorX_ : iconX_;
  int16_t& y = cursor ? cursorY_ : iconY_;
  bitmap->rect = QBRectangle{x, y, static_cast<uint16_t>(side), static_cast<uint16_t>(side)};
  x = static_cast<int16_t>(x + static_cast<int32_t>(side));
  // A row takes 16 icons or 32 cursors; the 17th icon lands at x 0, y 32.
  if (x >= kGridWidth) {
    x = 0;
    y = static_cast<int16_t>(y + static_cast<int32_t>(side));
  }
  bitmap->image.reset(imagebuffer_create(1, static_cast<uint16_t>(side), static_cast<uint16_t>(side), true, 0));
  if (bitmap->image == nullptr) return false;
  copy_rows(*bitmap->image, data.data, side);
  if (cursor) {
    bitmap->maskRect = bitmap->rect;
    bitmap->mask.reset(imagebuffer_create(1, 16, 16, true, 0));
    if (bitmap->mask == nullptr) return false;
    copy_rows(*bitmap->mask, data.data + 32, side);
    // The vertical coordinate is stored first.
    bitmap->hotY = data.i16(64);
    bitmap->hotX = data.i16(66);
  }
  return (cursor ? cursors : icons).append(bitmap);
}

// Reads a sampled sound from either resource layout. Reads outside the data mark the view bad, and
// one check after all of them covers every field; a sound that fails it is passed over without a
// log line.
bool QBHcstack::readSound(int16_t id, const char* name, QBHcBytes data) {
  const uint16_t format = data.u16(0);
  uint64_t count = 0, start = 0;
  uint32_t rate = 0;
  uint8_t encoding = 0, baseNote = 0;
  if (format == 1) {
    rate = data.u16(28);
    count = data.u32(24);
    encoding = data.u8(40);
    baseNote = data.u8(41);
    // With a header offset of 20 the samples start at 42, in line with the fixed offsets that the
    // other fields are read from.
    start = static_cast<uint64_t>(data.u32(16) & 0xFFFF) + 22;
  } else {
    const uint64_t header = data.u32(10) & 0xFFFF;
    count = data.u32(header + 4);
    rate = data.u16(header + 8);
    encoding = data.u8(header + 20);
    baseNote = data.u8(header + 21);
    start = header + 22;
  }
  if (data.bad || encoding != 0) return true;  // not a sound of 8-bit samples
  // A sound that claims too many samples is cut to those present rather than dropped.
  if (!data.holds(start, count)) {
    log.add("Error: sound id %d claims %llu samples past its data", id, static_cast<unsigned long long>(count));
    count = data.holds(start, 0) ? data.size - start : 0;
  }
  std::unique_ptr<QBHcsound> sound(new QBHcsound);
  if (sound == nullptr) return false;
  sound->id = static_cast<uint16_t>(id);
  if (id > 0) raiseId(static_cast<uint32_t>(id));
  if (name != nullptr && (sound->name = util_clone_cstring(name)) == nullptr) return false;
  // The divisor is one semitone per step from note 60. A base note of 60 leaves the rate alone,
  // and 72 halves it, so 22254 becomes about 11127.
  const double scaled = rate / std::pow(1.05946309434, static_cast<int>(baseNote) - 60);
  sound->rate = scaled >= UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(scaled);
  sound->count = static_cast<uint32_t>(count);
  if (count != 0) {
    sound->samples = engine_alloc_array<int8_t>(count);
    if (sound->samples == nullptr) return false;
    // Stored samples are unsigned around 128, so 0, 128 and 255 become -128, 0 and 127.
    for (uint64_t i = 0; i < count; i++) sound->samples[i] = static_cast<int8_t>(data.data[start + i] - 128);
  }
  return sounds.append(sound);
}
