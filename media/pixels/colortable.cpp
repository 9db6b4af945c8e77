/*
 * Turns the opaque pixels of a 32-bit image into a colour table and an image of colour numbers.
 * Each pixel is looked up in a hash whose nodes are the table entries themselves; a new colour is
 * added to the table and linked at the head of its chain. When a 257th colour turns up, the table
 * is emptied and the index image dropped.
 */
#include "media/pixels/colortable.h"

namespace {

constexpr uint32_t kChains = 719;
constexpr int16_t kNoNode = -1;

}  // namespace

bool QBColorTable::add(uint8_t red, uint8_t green, uint8_t blue) {
  if (count >= QB_MAX_TABLE_COLORS) return false;
  QBColor& c = colors[count++];
  c = QBColor();
  // Times 257 repeats the byte, 0xAB to 0xABAB, so that a shift by 8 gives it back.
  c.red = static_cast<uint16_t>(red * 257);
  c.green = static_cast<uint16_t>(green * 257);
  c.blue = static_cast<uint16_t>(blue * 257);
  c.pixel = image_rgb(red, green, blue);
  c.flags = QB_COLOR_ALL;
  return true;
}

QBTableResult image_build_colortable(const QBImageBuffer& pixels, const QBImageBuffer* mask, QBColorTable& table,
                                     QBImageBufferPtr& index) {
  table.count = 0;
  index = image_make_buffer(32, pixels.width, pixels.height, 0);
  if (index == nullptr && pixels.width != 0 && pixels.height != 0) return QBTableResult::failed;
  int16_t heads[kChains];
  int16_t next[QB_MAX_TABLE_COLORS];
  for (int16_t& head : heads) head = kNoNode;
  for (uint32_t y = 0; y < pixels.height; ++y) {
    const uint32_t* row = image_row32(pixels, y);
    uint32_t* out = image_row32(*index, y);
    for (uint32_t x = 0; x < pixels.width; ++x) {
      if (!image_opaque(mask, x, y)) {
        // A masked pixel adds no colour. Its 0 is also the number of the first colour, so only the
        // mask tells the two apart.
        out[x] = 0;
        continue;
      }
      const uint32_t value = row[x] & 0xFFFFFF;
      // Different colours can share a chain, as 0x000000 and 0x0002CF (719) do, so the whole value
      // is compared along it.
      const uint32_t chain = value % kChains;
      int16_t node = heads[chain];
      while (node != kNoNode && table.colors[node].pixel != value) node = next[node];
      if (node == kNoNode) {
        if (table.count == QB_MAX_TABLE_COLORS) {
          table.count = 0;
          index.reset();
          return QBTableResult::truecolor;
        }
        // The count before the call to add is the position the new colour takes; the check above
        // has made sure that add finds room.
        node = static_cast<int16_t>(table.count);
        table.add(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value));
        next[node] = heads[chain];
        heads[chain] = node;
      }
      out[x] = static_cast<uint32_t>(node);
    }
  }
  return QBTableResult::indexed;
}
