/*
 * Reads a HyperCard stack into working records. Input from a stream or a buffer is first
 * recognised as a bare data fork, MacBinary or BinHex, which settles where the data and resource
 * forks lie. The data fork is then walked block by block, filling the lists of cards, backgrounds,
 * bitmaps, fonts and styles; resources follow, and last the cards are put in the order given by
 * the page blocks. The order matters: the first block sets the format version that later blocks
 * are read by, and card ordering needs all blocks read. Damage is mostly logged and skipped.
 */
#include "import/hypercard/reader/hcstack.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/base/growarray.h"
#include "core/base/memory.h"
#include "import/hypercard/reader/hcbinhex.h"
#include "import/hypercard/reader/hcbytes.h"
#include "import/hypercard/reader/hctext.h"

namespace {

// The result compares directly with a block's type word as u32 reads it: "STAK" gives 0x5354414B.
constexpr uint32_t type_code(const char (&name)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 8 | static_cast<uint8_t>(name[3]);
}

// A block whose type word reads so is taken to be 512 bytes long.
constexpr uint32_t kOddTypeWord = 0xFFFF5354;
// The size word and the type word that open each block; the size counts them too.
constexpr uint64_t kBlockHeader = 8;
constexpr uint64_t kSizeBits = 0x00FFFFFF;
// The bytes of a part up to its name.
constexpr uint16_t kPartMinimum = 30;
// A page entry: the card id and its flags byte.
constexpr uint16_t kPageEntryMinimum = 5;
// The bit of a page entry's flags byte that says the card is marked.
constexpr uint8_t kPageMarked = 0x10;

}  // namespace

// Freeing pages_ leaves the blocks its records point at alone, since those belong to the import's
// data.
QBHcstack::~QBHcstack() {
  engine_delete(containerName);
  engine_delete(script);
  engine_delete(fonts);
  engine_delete(styles);
  engine_delete(order);
  engine_delete(pages_);
  engine_delete(pageIds_);
}

QBHctext::~QBHctext() {
  engine_delete(runs);
  engine_delete(text);
}

QBHcpart::~QBHcpart() {
  engine_delete(name);
  engine_delete(script);
}

QBHccard::~QBHccard() {
  engine_delete(name);
  engine_delete(script);
}

QBHcsound::~QBHcsound() {
  engine_delete(name);
  engine_delete(samples);
}

// Ids alone are not enough here: a part must match in both id and type, and the first match in
// block order wins.
const QBHcpart* QBHccard::findPart(uint16_t partId, QBHcPartType type) const {
  for (const QBHcpart* part : parts) {
    if (part->id == partId && part->type == type) return part;
  }
  return nullptr;
}

const QBHcfont* QBHcstack::findFont(uint16_t id) const {
  for (uint32_t i = 0; i < fontCount; i++) {
    if (fonts[i].id == id) return &fonts[i];
  }
  return nullptr;
}

const QBHcstyle* QBHcstack::findStyle(uint16_t number) const {
  for (uint32_t i = 0; i < styleCount; i++) {
    if (styles[i].number == number) return &styles[i];
  }
  return nullptr;
}

const QBHccard* QBHcstack::findBackground(uint32_t id) const {
  for (const QBHccard* background : backgrounds) {
    if (background->id == id) return background;
  }
  return nullptr;
}

// Null when no bitmap has the id; among bitmaps with the same id the first one read wins.
QBHcbitmap* QBHcstack::findBitmap(uint32_t id) const {
  for (QBHcbitmap* bitmap : bitmaps) {
    if (bitmap->id == id) return bitmap;
  }
  return nullptr;
}

// Converts the text and replaces what `into` held. The old text is freed only after the conversion
// succeeded, so a failure leaves `into` as it was. The separate flag is needed because a null
// result can also stand for an empty text.
bool QBHcstack::keepText(const QBString& text, char*& into) {
  bool failed = false;
  char* converted = hcimport_mac_to_iso(text, failed);
  if (failed) return false;
  engine_delete(into);
  into = converted;
  return true;
}

// Loads the whole file into owned_ and goes on with the buffer version of read. The buffer stays
// with the object because the fork pointers and page records may point into it.
QBHcReadStatus QBHcstack::read(QBStream* stream) {
  const uint64_t size = os_file_size(stream);
  if (stream == nullptr || os_seek_set(stream, 0) != QBIOStatus::kNormal) return QBHcReadStatus::kFailed;
  // The read count is 32 bits wide, so a larger file is refused before the size is narrowed.
  if (size == 0 || size > UINT32_MAX) {
    log.add("Error: a file of %llu bytes holds no HyperCard stack", static_cast<unsigned long long>(size));
    return QBHcReadStatus::kFailed;
  }
  owned_.reset(static_cast<uint8_t*>(engine_malloc(static_cast<size_t>(size))));
  if (owned_ == nullptr) return QBHcReadStatus::kFailed;
  uint32_t count = static_cast<uint32_t>(size);
  const QBIOStatus status = os_read_file(owned_.get(), 1, count, stream);
  // Reaching the end of the file early is accepted when some bytes arrived; `count` then holds
  // what was read, and only that much is parsed.
  if (status != QBIOStatus::kNormal && !(status == QBIOStatus::kEof && count != 0)) {
    log.add("Error: the stack file could not be read");
    return QBHcReadStatus::kFailed;
  }
  return read(owned_.get(), count);
}

// Runs the four stages in order and stops at the first that fails. For a bare data fork or
// MacBinary the forks are pointers into `bytes`, so the buffer must stay alive and unchanged while
// they are in use.
QBHcReadStatus QBHcstack::read(const uint8_t* bytes, uint64_t length) {
  if (!detect(bytes, length) || !walkBlocks() || !readResources() || !orderCards()) return QBHcReadStatus::kFailed;
  return QBHcReadStatus::kRead;
}

// Tries the containers from the most to the least distinctive and sets the fork pointers, or hands
// BinHex text to decodeBinHex. Forks that claim to run past the file are logged and shortened, so
// a truncated file still yields what it holds.
bool QBHcstack::detect(const uint8_t* bytes, uint64_t length) {
  QBHcBytes head{bytes, length};
  // A data fork begins with its 2048-byte STAK block, and MacBinary puts one after its
  // header; only BinHex, which codes runs of bytes short, may be shorter.
  const bool whole = length >= kHcHeaderBytes;
  // A MacBinary name could put "STAK" at 4 too, but then the first word is no
  // block size that fits the file.
  if (whole && memcmp(bytes + 4, "STAK", 4) == 0 && head.u32(0) <= length) {
    container = QBHcContainer::kDataFork;
    dataFork_ = bytes;
    dataLength_ = length;
    return true;
  }
  // A MacBinary header has zero bytes at offsets 0, 74 and 82; the file type at 65 then tells
  // whether a stack is inside.
  if (whole && bytes[0] == 0 && bytes[74] == 0 && bytes[82] == 0) {
    container = QBHcContainer::kMacBinary;
    if (memcmp(bytes + 65, "STAK", 4) != 0) {
      log.add("Error: the MacBinary file holds no HyperCard stack");
      return false;
    }
    // The name field has room for 63 bytes, whatever its length byte claims, and the name is cut
    // further at a NUL.
    const uint32_t nameLength = std::min<uint32_t>(bytes[1], 63);
    const uint8_t* name = bytes + 2;
    const uint8_t* nul = static_cast<const uint8_t*>(memchr(name, 0, nameLength));
    const uint32_t shown = nul != nullptr ? static_cast<uint32_t>(nul - name) : nameLength;
    if (shown != 0 && !keepText(QBString(reinterpret_cast<const char*>(name), shown), containerName)) return false;
    uint64_t data = head.u32(83);
    uint64_t resources = head.u32(87);
    const uint64_t start = 128;
    if (data > length - start) {
      log.add("Error: the data fork of %llu bytes runs past the end of the file",
              static_cast<unsigned long long>(data));
      data = length - start;
    }
    dataFork_ = bytes + start;
    dataLength_ = data;
    // The data fork is padded to a multiple of 128 bytes: 1000 bytes take up 1024, so the resource
    // fork starts at 1152.
    const uint64_t resourceStart = start + ((data + 127) & ~uint64_t{127});
    if (resources != 0 && (resourceStart > length || resources > length - resourceStart)) {
      log.add("Error: the resource fork of %llu bytes runs past the end of the file",
              static_cast<unsigned long long>(resources));
      // The rounding can carry the start past the end of a shortened file, and the subtraction
      // would then wrap.
      resources = resourceStart > length ? 0 : length - resourceStart;
    }
    // Without resources the pointer stays unset, and readResources returns at once.
    if (resources != 0) {
      resourceFork_ = bytes + resourceStart;
      resourceLength_ = resources;
    }
    return true;
  }
  // BinHex: the data begins after the first colon that follows the "BinHex" of its
  // header line; encoders whose header does not name the format begin it at a colon
  // that starts a line.
  const uint32_t looked = static_cast<uint32_t>(std::min<uint64_t>(length, kHcHeaderBytes));
  // The header search covers only text at the start of the file, so it stops at the first NUL.
  const uint8_t* nul = static_cast<const uint8_t*>(memchr(bytes, 0, looked));
  const uint32_t textLength = nul != nullptr ? static_cast<uint32_t>(nul - bytes) : looked;
  constexpr char kMark[] = "BinHex";
  constexpr uint32_t kMarkLength = sizeof kMark - 1;
  const uint8_t* colon = nullptr;
  for (uint32_t at = 0; at + kMarkLength <= textLength; at++) {
    if (util_compare_nocase(reinterpret_cast<const char*>(bytes + at), kMark, kMarkLength) == 0) {
      // The header line may be long, so the colon is looked for through the whole input and not
      // just the searched start.
      colon = static_cast<const uint8_t*>(memchr(bytes + at, ':', length - at));
      if (colon == nullptr) {
        log.add("Error: the BinHex file holds no data");
        return false;
      }
      break;
    }
  }
  // The character after the colon must belong to the BinHex alphabet, which rules out ordinary
  // text lines that happen to begin with a colon. The first hit ends the loop.
  for (uint32_t at = 0; colon == nullptr && at + 1 < textLength; at++) {
    if (bytes[at] == ':' && (at == 0 || bytes[at - 1] == '\r' || bytes[at - 1] == '\n') &&
        hc_binhex_character(bytes[at + 1])) {
      colon = bytes + at;
    }
  }
  if (colon == nullptr && !whole) {
    log.add("Error: a file of %llu bytes holds no HyperCard stack", static_cast<unsigned long long>(length));
    return false;
  }
  if (colon == nullptr) {
    log.add("Error: the file is no HyperCard stack, MacBinary or BinHex file");
    return false;
  }
  container = QBHcContainer::kBinHex;
  // Decoding starts at the character after the colon.
  return decodeBinHex(bytes, length, static_cast<uint64_t>(colon - bytes) + 1);
}

// Steps from block to block by their sizes and sends each to its reader. Trouble with the first
// block fails the import, as nothing has been read yet; a later size that does not fit ends the
// walk with true, keeping the blocks read so far. A false from a later reader means that memory
// ran out.
bool QBHcstack::walkBlocks() {
  QBHcBytes fork{dataFork_, dataLength_};
  uint64_t pos = 0;
  bool first = true;
  while (true) {
    if (!fork.holds(pos, kBlockHeader)) {
      if (first) {
        log.add("Error: the data fork holds no HyperCard stack");
        return false;
      }
      log.add("Error: the data fork ends at offset %llu without its TAIL section",
              static_cast<unsigned long long>(pos));
      return true;
    }
    uint64_t size = fork.u32(pos);
    const uint32_t type = fork.u32(pos + 4);
    if (type == kOddTypeWord) size = 512;
    // Some stacks keep flags in the size word's top byte (a MAST section of 0x40000400
    // bytes in a stack of 130 KB): the low three bytes are then the size.
    if (!fork.holds(pos, size) && (size & kSizeBits) >= kBlockHeader && fork.holds(pos, size & kSizeBits)) {
      size &= kSizeBits;
    }
    // A size below 8 could not even cover the block's own header, and a size of 0 would leave the
    // walk on the same block for ever.
    if (size < kBlockHeader || !fork.holds(pos, size)) {
      log.add("Error: section at offset %llu claims %llu bytes, past the end of the data fork",
              static_cast<unsigned long long>(pos), static_cast<unsigned long long>(size));
      if (first) return false;
      return true;
    }
    // Each block gets its own view, so a read that misses in one block does not mark the next as
    // bad.
    QBHcBytes block = fork.sub(pos, size);
    // Requiring STAK first guarantees that `version` is set before any block whose layout depends
    // on it.
    if (first && type != type_code("STAK")) {
      log.add("Error: the data fork does not begin with a STAK section");
      return false;
    }
    first = false;
    bool ok = true;
    switch (type) {
      case type_code("STAK"):
        if (!readStackBlock(block)) return false;
        break;
      case type_code("LIST"): readList(block); break;
      case type_code("PAGE"): {
        QBHcpage page;
        page.id = block.u32(8);
        // Only the location is kept. The entries are read in orderCards, because their size comes
        // from the LIST block and the cards they name may lie later in the file.
        page.block = block.data;
        page.size = static_cast<uint32_t>(size);
        ok = util_grow_array(pages_, pageCount_, uint64_t{pageCount_} + 1);
        if (ok) pages_[pageCount_++] = page;
        break;
      }
      case type_code("FTBL"): ok = readFonts(block); break;
      case type_code("STBL"): ok = readStyles(block); break;
      case type_code("BKGD"): ok = readCard(block, true); break;
      case type_code("CARD"): ok = readCard(block, false); break;
      case type_code("BMAP"): ok = readBitmap(block); break;
      case type_code("FREE"): case type_code("MAST"): case type_code("PRNT"):
      case type_code("PRST"): case type_code("PRFT"): case type_code("TAIL"):
        break;
      default: log.add("Error: unknown section type -> %x", type); break;
    }
    if (!ok) return false;
    // Whatever follows the TAIL block is not looked at.
    if (type == type_code("TAIL")) return true;
    pos += size;
  }
}

// Takes the format, flags, card size and stack script. In a block too short for these fields the
// reads give 0 and an empty text, which amounts to version 1 without a script.
bool QBHcstack::readStackBlock(QBHcBytes block) {
  const uint8_t stored = block.u8(108);
  if (stored > 2) {
    log.add("Error: HyperCard format %u is not known", stored);
    return false;
  }
  // Stored values 0 and 1 both count as version 1, and 2 as version 2.
  version = stored == 2 ? 2 : 1;
  stackFlags = block.u8(76);
  if (version == 2) {
    const int16_t height = block.i16(440);
    const int16_t width = block.i16(442);
    // The card size is replaced only when both sides are positive; otherwise the values already in
    // place remain.
    if (height > 0 && width > 0) {
      cardHeight = height;
      cardWidth = width;
    }
  }
  uint64_t next = 0;
  const QBString text = block.cstring(1536, next);
  return keepText(text, script);
}

// Remembers the page ids in list order and the size of a page entry, both for orderCards. The two
// versions keep the counts at different offsets, but the table starts at 48 in both.
void QBHcstack::readList(QBHcBytes block) {
  sawList_ = true;
  pageEntrySize_ = block.u16(version == 1 ? 24 : 28);
  const uint64_t count = block.u32(version == 1 ? 12 : 16);
  constexpr uint64_t table = 48;
  constexpr uint64_t kEntry = 6;
  // Counts the whole entries that fit: a block of 2048 bytes has room for (2048 - 48) / 6 = 333.
  uint64_t held = block.holds(table, 0) ? (block.size - table) / kEntry : 0;
  if (count > held) log.add("Error: the card list names %llu pages but holds %llu", static_cast<unsigned long long>(count),
                            static_cast<unsigned long long>(held));
  held = std::min(held, count);
  // A second LIST block replaces the ids of the first instead of adding to them.
  engine_delete(pageIds_);
  pageIds_ = engine_alloc_array<uint32_t>(held);
  pageIdCount_ = 0;
  if (pageIds_ == nullptr) return;  // the pages are then taken in file order
  // Only the first 4 bytes of each 6-byte entry, the page id, are used.
  for (uint64_t i = 0; i < held; i++) pageIds_[pageIdCount_++] = block.u32(table + i * kEntry);
}

// Reads a table of variable-length entries, each a font id and a NUL-terminated name. A table cut
// short keeps the fonts read up to there; false means that memory ran out.
bool QBHcstack::readFonts(QBHcBytes block) {
  const uint32_t count = block.u16(18);
  uint64_t pos = 24;
  for (uint32_t i = 0; i < count; i++) {
    // The smallest entry is a 2-byte id and one byte of name.
    if (!block.holds(pos, 3)) {
      log.add("Error: the font table ends after %u of its %u fonts", i, count);
      break;
    }
    QBHcfont font;
    font.id = block.u16(pos);
    uint64_t next = 0;
    font.name = hcimport_font_name(block.cstring(pos + 2, next));
    if (!util_grow_array(fonts, fontCount, uint64_t{fontCount} + 1)) return false;
    fonts[fontCount++] = font;
    // Entries start at even offsets. "Geneva" in an entry at 24 has its NUL at 32, so `next` is 33
    // and the next entry starts at 34.
    pos = (next + 1) & ~uint64_t{1};
  }
  return true;
}

// Entries here have a fixed size, so each is found by its index. As with fonts, a short table
// keeps its complete entries.
bool QBHcstack::readStyles(QBHcBytes block) {
  const uint32_t count = block.u16(18);
  constexpr uint64_t kEntry = 24;
  for (uint32_t i = 0; i < count; i++) {
    const uint64_t pos = 24 + i * kEntry;
    if (!block.holds(pos, kEntry)) {
      log.add("Error: the style table ends after %u of its %u styles", i, count);
      break;
    }
    QBHcstyle style;
    style.number = block.u16(pos + 2);
    style.fontId = block.u16(pos + 12);
    style.style = hcimport_text_style(block.u16(pos + 14));
    style.size = block.i16(pos + 16);
    if (!util_grow_array(styles, styleCount, uint64_t{styleCount} + 1)) return false;
    styles[styleCount++] = style;
  }
  return true;
}

// Reads a card or background block: fixed fields, then parts, then texts, then name and script,
// each section starting where the previous one ended. Returns false only when memory ran out; a
// damaged block is logged and gives a shortened record or none.
bool QBHcstack::readCard(QBHcBytes block, bool background) {
  struct Layout {
    uint64_t bitmap, flags, background, parts, contents, firstPart;
  };
  // The first index picks cards or backgrounds, the second the version. The 0 in the background
  // rows is a filler, as that field is read for cards only.
  static const Layout kLayouts[2][2] = {
      {{12, 18, 32, 36, 44, 50}, {16, 20, 36, 40, 48, 54}},  // cards, 1.x and 2.x
      {{12, 18, 0, 32, 40, 46}, {16, 20, 0, 36, 44, 50}},    // backgrounds
  };
  const Layout& at = kLayouts[background ? 1 : 0][version == 2 ? 1 : 0];
  const char* kind = background ? "background" : "card";
  std::unique_ptr<QBHccard> card(new QBHccard);
  if (card == nullptr) return false;
  card->background = background;
  card->id = block.u32(8);
  raiseId(card->id);
  card->bitmapId = block.u32(at.bitmap);
  card->flags = block.u8(at.flags);
  if (!background) card->backgroundId = block.u32(at.background);
  const uint32_t partCount = block.u16(at.parts);
  const uint32_t contentCount = block.u16(at.contents);
  // A missed read leaves its mark on the block, so one check after the last fixed field covers
  // them all. Such a card is left out and the import goes on.
  if (block.bad) {
    log.add("Error: %s id %u is cut short", kind, card->id);
    return true;
  }
  uint64_t pos = at.firstPart;
  // Once a part's size does not fit, nothing tells where the next section begins. Texts, name and
  // script are then skipped, and the card is kept with the parts read so far.
  bool whole = true;
  for (uint32_t i = 0; i < partCount && whole; i++) {
    const uint16_t size = block.u16(pos);
    if (block.bad || size < kPartMinimum || !block.holds(pos, size)) {
      log.add("Error: part %u of %s id %u has a size of %u that does not fit", i + 1, kind, card->id, size);
      whole = false;
      break;
    }
    QBHcBytes part = block.sub(pos, size);
    const uint8_t type = part.u8(4);
    if (type == static_cast<uint8_t>(QBHcPartType::kButton) || type == static_cast<uint8_t>(QBHcPartType::kField)) {
      // A part of another type is logged and left out, but its size still carries the position
      // past it.
      if (!readPart(part, *card)) return false;
    } else {
      log.add(background ? "Error: bad object type %x" : "Error: Unknown object type %x", type);
    }
    pos += static_cast<uint16_t>(size & ~1u);
  }
  if (whole && !readContents(block, pos, contentCount, *card)) return false;
  if (whole) {
    uint64_t next = 0;
    const QBString name = block.cstring(pos, next);
    // The script follows the name's NUL directly. The offset is passed by value, so `next` can be
    // both the start and the result.
    const QBString text = block.cstring(next, next);
    if (!keepText(name, card->name) || !keepText(text, card->script)) return false;
  }
  return (background ? backgrounds : cards).append(card);
}

// Copies one part record out of its own view. The caller has checked that the view holds at least
// the 30 fixed bytes and that the type is a button or a field, which makes the cast to the enum
// valid.
bool QBHcstack::readPart(QBHcBytes part, QBHccard& card) {
  std::unique_ptr<QBHcpart> record(new QBHcpart);
  if (record == nullptr) return false;
  record->id = part.u16(2);
  record->type = static_cast<QBHcPartType>(part.u8(4));
  record->flagsA = part.u8(5);
  // The rectangle is stored as top, left, bottom, right.
  record->top = part.i16(6);
  record->left = part.i16(8);
  record->bottom = part.i16(10);
  record->right = part.i16(12);
  record->flagsB = part.u8(14);
  record->style = part.u8(15);
  record->titleWidth = part.u16(16);
  record->iconId = part.u16(18);
  record->textAlign = part.u8(21);
  record->textFont = part.u16(22);
  record->textSize = part.u16(24);
  record->textStyleRaw = part.u16(26);
  record->textStyle = hcimport_text_style(record->textStyleRaw);
  record->lineHeight = part.u16(28);
  uint64_t next = 0;
  // Name and script share the space after the fixed fields, each ended by a NUL or by the end of
  // the part.
  const QBString name = part.cstring(kPartMinimum, next);
  const QBString text = part.cstring(next, next);
  if (!keepText(name, record->name) || !keepText(text, record->script)) return false;
  return card.parts.append(record);
}

// Reads the texts attached to parts and moves `pos` past them, so that the caller can go on with
// the name. Version 1 stores an id and a NUL-terminated text; version 2 stores an id, a length and
// a body that may open with a table of style runs.
bool QBHcstack::readContents(QBHcBytes& block, uint64_t& pos, uint32_t count, QBHccard& card) {
  for (uint32_t i = 0; i < count; i++) {
    std::unique_ptr<QBHctext> text(new QBHctext);
    if (text == nullptr) return false;
    QBString raw;
    uint32_t runCount = 0;
    uint64_t runTable = 0;
    if (version == 1) {
      const int16_t id = block.i16(pos);
      raw = block.cstring(pos + 2, pos);
      // Negating in 32 bits keeps -32768 from overflowing; it becomes 32768.
      text->partId = static_cast<uint16_t>(id < 0 ? -static_cast<int32_t>(id) : id);
      text->cardPart = id < 0;
    } else {
      // Version 2 entries start at even offsets.
      pos = (pos + 1) & ~uint64_t{1};
      const int16_t id = block.i16(pos);
      const uint64_t length = block.u16(pos + 2);
      if (block.bad || !block.holds(pos + 4, length)) {
        log.add("Error: text %u of %s id %u runs past its block", i + 1, card.background ? "background" : "card", card.id);
        return true;
      }
      text->partId = static_cast<uint16_t>(id < 0 ? -static_cast<int32_t>(id) : id);
      text->cardPart = id < 0;
      const uint64_t body = pos + 4;
      // The top bit of the body's first byte tells a run table from a plain text, where that byte
      // is a mere marker and is skipped.
      if (length != 0 && (block.u8(body) & 0x80) != 0) {
        // The table size includes its own 2 bytes. A stored 0x800A means 10 bytes: the size, two
        // runs of 4 bytes, and the text from body + 10 on.
        const uint64_t tableSize = block.u16(body) & 0x7FFF;
        // When the table does not fit, the text is kept empty and without runs, and the next one
        // is still read, since the length alone decides where that starts.
        if (tableSize < 2 || tableSize > length) {
          log.add("Error: the style runs of text %u of %s id %u do not fit", i + 1,
                  card.background ? "background" : "card", card.id);
        } else {
          runTable = body + 2;
          runCount = static_cast<uint32_t>((tableSize - 2) / 4);
          raw = QBString(reinterpret_cast<const char*>(block.data + body + tableSize),
                         static_cast<uint32_t>(length - tableSize));
        }
      } else if (length != 0) {
        raw = QBString(reinterpret_cast<const char*>(block.data + body + 1), static_cast<uint32_t>(length - 1));
      }
      // An odd length is followed by a padding byte: 5 bytes take up 6.
      pos = body + ((length + 1) & ~uint64_t{1});
    }
    // A stored text may end in its NUL.
    while (raw.length != 0 && raw.sptr[raw.length - 1] == '\0') raw.length--;
    bool failed = false;
    text->text = hcimport_mac_to_iso(raw, failed);
    if (failed) return false;
    // Measured after conversion, because widened characters make the text longer than it was
    // stored.
    text->length = text->text != nullptr ? static_cast<uint32_t>(strlen(text->text)) : 0;
    if (runCount != 0) {
      text->runs = engine_alloc_array<QBHcrun>(runCount);
      if (text->runs == nullptr) return false;
      // Each widened character before a run moves it on by one.
      uint32_t scanned = 0, widened = 0;
      for (uint32_t r = 0; r < runCount; r++) {
        uint32_t position = block.u16(runTable + r * 4);
        const uint16_t style = block.u16(runTable + r * 4 + 2);
        // Runs normally ascend, so the scan carries on from the previous run. A position that goes
        // back restarts the count from the beginning of the text.
        if (position < scanned) scanned = widened = 0;
        for (; scanned < position && scanned < raw.length; scanned++) {
          if (hcimport_widens(static_cast<uint8_t>(raw.sptr[scanned]))) widened++;
        }
        // A run stored at 5 with one widened character before it moves to 6.
        position += widened;
        // Limiting the position keeps a run that starts past the text from pointing beyond its
        // end.
        text->runs[text->runCount++] = QBHcrun{std::min(position, text->length), style};
      }
    }
    text->cardId = card.background ? 0 : card.id;
    if (!card.texts.append(text)) return false;
  }
  return true;
}

// Reads a bitmap's two rectangles and decodes its planes. The mask's data comes first and the
// image's data follows it directly, so the mask's size is needed to find the image.
bool QBHcstack::readBitmap(QBHcBytes block) {
  std::unique_ptr<QBHcbitmap> bitmap(new QBHcbitmap);
  if (bitmap == nullptr) return false;
  bitmap->id = block.u32(8);
  raiseId(bitmap->id);
  // In version 2 each of these fields lies 4 bytes further on.
  const uint64_t maskAt = version == 1 ? 28 : 32;
  const uint64_t imageAt = version == 1 ? 36 : 40;
  const uint64_t sizeAt = version == 1 ? 52 : 56;
  const uint64_t dataAt = version == 1 ? 60 : 64;
  struct Plane {
    int32_t x, y, width, height;
  };
  auto rect = [&](uint64_t at) {
    const int32_t top = block.i16(at), left = block.i16(at + 2), bottom = block.i16(at + 4), right = block.i16(at + 6);
    Plane plane;
    // Planes are stored in whole 32-pixel columns, so the left edge moves down and the width up to
    // a multiple of 32. A left of 10 and a right of 100 give x 0 and width 128. The width is taken
    // from the rounded x, which must therefore be set first.
    plane.x = left & ~31;
    plane.y = top;
    plane.width = (right - plane.x + 31) & ~31;
    plane.height = bottom - top;
    return plane;
  };
  const Plane mask = rect(maskAt);
  const Plane image = rect(imageAt);
  const uint64_t maskSize = block.u32(sizeAt);
  // Besides catching missed reads, this guarantees that the data offset lies within the block, so
  // the subtraction for `available` cannot wrap.
  if (block.bad || !block.holds(dataAt, 0)) {
    log.add("Error: bitmap id %u is cut short", bitmap->id);
    return true;
  }
  // Everything that passes fits the 16-bit fields of QBRectangle, and so does the right and bottom
  // edge.
  auto fits = [](const Plane& plane) {
    return plane.width > 0 && plane.height > 0 && plane.x >= INT16_MIN && plane.x + plane.width <= INT16_MAX &&
           plane.y + plane.height <= INT16_MAX && plane.width <= UINT16_MAX && plane.height <= UINT16_MAX;
  };
  auto store = [](const Plane& plane, QBRectangle& into) {
    into.x = static_cast<int16_t>(plane.x);
    into.y = static_cast<int16_t>(plane.y);
    into.width = static_cast<uint16_t>(plane.width);
    into.height = static_cast<uint16_t>(plane.height);
  };
  const uint8_t* data = block.data + dataAt;
  const uint64_t available = block.size - dataAt;
  bool failed = false;
  // A mask size of 0 means that the bitmap has no mask.
  if (maskSize != 0 && fits(mask)) {
    store(mask, bitmap->maskRect);
    bitmap->mask = QBHcbitmap::decode(data, std::min(maskSize, available), static_cast<uint32_t>(mask.width),
                                      static_cast<uint32_t>(mask.height), log, failed);
    if (failed) return false;
  }
  if (image.width != 0 && image.height != 0) {
    // Must come before the decode below, where the size is subtracted from the available bytes and
    // added to the data pointer.
    if (maskSize > available) {
      log.add("Error: the mask of bitmap id %u runs past its block", bitmap->id);
    } else if (!fits(image)) {
      log.add("Error: bitmap id %u has an image of %d x %d", bitmap->id, image.width, image.height);
    } else {
      store(image, bitmap->rect);
      bitmap->image = QBHcbitmap::decode(data + maskSize, available - maskSize, static_cast<uint32_t>(image.width),
                                         static_cast<uint32_t>(image.height), log, failed);
      // A null plane without `failed` is one the decoder refused for its size; the bitmap is then
      // kept without it.
      if (failed) return false;
    }
  }
  // The record is added even when it has no plane, so findBitmap still finds its id.
  return bitmaps.append(bitmap);
}

// Builds `order` from the page entries: pages in list order, then the pages that the list does not
// name, in file order. When there are pages, a card that none of them names stays out of `order`.
// Missing cards and pages are logged; false means that memory ran out.
bool QBHcstack::orderCards() {
  // Cards by id, for the page entries to find them.
  QBHccard** byId = cards.count() != 0 ? engine_alloc_array<QBHccard*>(cards.count()) : nullptr;
  if (cards.count() != 0 && byId == nullptr) return false;
  std::unique_ptr<QBHccard*, void (*)(QBHccard**)> holder(byId, [](QBHccard** block) { engine_delete(block); });
  std::copy(cards.begin(), cards.end(), byId);
  // The stable sort keeps cards with the same id in file order, so the search below finds the
  // first of them.
  std::stable_sort(byId, byId + cards.count(), [](const QBHccard* a, const QBHccard* b) { return a->id < b->id; });
  uint8_t* taken = cards.count() != 0 ? static_cast<uint8_t*>(engine_malloc(cards.count())) : nullptr;
  if (cards.count() != 0 && taken == nullptr) return false;
  std::unique_ptr<uint8_t, void (*)(uint8_t*)> takenHolder(taken, [](uint8_t* block) { engine_delete(block); });
  if (taken != nullptr) memset(taken, 0, cards.count());

  auto add = [&](uint32_t index, bool marked) {
    // A card named by several entries keeps its first place and first mark. The flags are indexed
    // by position in byId, not by card id.
    if (taken[index]) return true;
    taken[index] = 1;
    if (!util_grow_array(order, orderCount, uint64_t{orderCount} + 1)) return false;
    order[orderCount++] = QBHcorder{byId[index], marked};
    return true;
  };
  auto walkPage = [&](const QBHcpage& page) {
    // An entry must hold at least the id and the flags byte. The check also rules out a size of 0,
    // with which the loop below would never advance.
    if (pageEntrySize_ < kPageEntryMinimum) {
      log.add("Error: page entries of %u bytes are too small; page %u is left out", pageEntrySize_, page.id);
      return true;
    }
    QBHcBytes block{page.block, page.size};
    for (uint64_t entry = 24; block.holds(entry, kPageEntryMinimum); entry += pageEntrySize_) {
      const uint32_t id = block.u32(entry);
      // An id of 0 marks the end of the used entries.
      if (id == 0) break;
      const bool marked = (block.u8(entry + 4) & kPageMarked) != 0;
      // Yields the first card whose id is not below the wanted one, so both the end and a
      // different id have to be tested for.
      QBHccard** found = std::lower_bound(byId, byId + cards.count(), id,
                                          [](const QBHccard* card, uint32_t wanted) { return card->id < wanted; });
      if (found == byId + cards.count() || (*found)->id != id) {
        log.add("Error: card id %u of page %u is missing", id, page.id);
        continue;
      }
      if (!add(static_cast<uint32_t>(found - byId), marked)) return false;
    }
    return true;
  };

  // Without pages the cards keep file order and none is marked.
  if (pageCount_ == 0) {
    if (sawList_) log.add("Error: the stack holds no PAGE section; its cards are taken in file order");
    for (uint32_t i = 0; i < cards.count(); i++) {
      if (!util_grow_array(order, orderCount, uint64_t{orderCount} + 1)) return false;
      order[orderCount++] = QBHcorder{cards[i], false};
    }
    return true;
  }
  // The pages in the order of the card list, then any page the list leaves out.
  uint8_t* pageTaken = static_cast<uint8_t*>(engine_malloc(pageCount_));
  if (pageTaken == nullptr) return false;
  std::unique_ptr<uint8_t, void (*)(uint8_t*)> pageHolder(pageTaken, [](uint8_t* block) { engine_delete(block); });
  memset(pageTaken, 0, pageCount_);
  // Sorts page indices and not the pages themselves, so pages_ stays in file order for the last
  // loop and for pageTaken.
  uint32_t* pagesById = engine_alloc_array<uint32_t>(pageCount_);
  if (pagesById == nullptr) return false;
  std::unique_ptr<uint32_t, void (*)(uint32_t*)> idHolder(pagesById, [](uint32_t* block) { engine_delete(block); });
  for (uint32_t p = 0; p < pageCount_; p++) pagesById[p] = p;
  std::stable_sort(pagesById, pagesById + pageCount_,
                   [&](uint32_t a, uint32_t b) { return pages_[a].id < pages_[b].id; });
  for (uint32_t i = 0; i < pageIdCount_; i++) {
    const uint32_t wanted = pageIds_[i];
    uint32_t* at = std::lower_bound(pagesById, pagesById + pageCount_, wanted,
                                    [&](uint32_t p, uint32_t id) { return pages_[p].id < id; });
    while (at != pagesById + pageCount_ && pages_[*at].id == wanted && pageTaken[*at]) at++;
    // Also reached when the list repeats an id more often than there are pages with it, as the
    // pages already taken were passed over.
    if (at == pagesById + pageCount_ || pages_[*at].id != wanted) {
      log.add("Error: page %u of the card list is missing", wanted);
      continue;
    }
    pageTaken[*at] = 1;
    if (!walkPage(pages_[*at])) return false;
  }
  for (uint32_t p = 0; p < pageCount_; p++) {
    // With an empty page list all pages are taken here, in file order.
    if (!pageTaken[p] && !walkPage(pages_[p])) return false;
  }
  return true;
}
