// QBHcstack: a HyperCard stack read into working records. `read` recognises the
// container (a raw data fork, MacBinary I, II or III, or BinHex 4.0), walks the
// blocks of the data fork and the resources of the resource fork, and puts the
// cards in the order the stack shows them. Everything it cannot take is logged and
// skipped; only an input that holds no stack at all fails.
#pragma once

#include <cstdint>

#include "core/base/memory.h"
#include "import/hypercard/reader/hclist.h"
#include "import/hypercard/reader/hclog.h"
#include "import/hypercard/reader/hcrecords.h"
#include "platform/stream.h"

struct QBHcBytes;

enum class QBHcReadStatus { kRead, kFailed };

enum class QBHcContainer { kNone, kDataFork, kMacBinary, kBinHex };

// A card in the stack's order, with its mark.
struct QBHcorder {
  QBHccard* card = nullptr;  // borrowed from the stack's cards
  bool marked = false;
};

// The stack's own flags of the STAK block that the engine has too.
inline constexpr uint8_t kHcStackCantAbort = 0x08;
inline constexpr uint8_t kHcStackCantDelete = 0x40;
inline constexpr uint8_t kHcStackCantModify = 0x80;

// The bytes of the input looked at to recognise it.
inline constexpr uint32_t kHcHeaderBytes = 2048;

class QBHcstack {
 public:
  QBHcstack() = default;
  QBHcstack(const QBHcstack&) = delete;
  QBHcstack& operator=(const QBHcstack&) = delete;
  ~QBHcstack();

  // Reads the whole stream (from its start) and the stack in it.
  QBHcReadStatus read(QBStream* stream);
  // Reads a stack from `length` bytes that the caller keeps alive while the records
  // are used.
  QBHcReadStatus read(const uint8_t* bytes, uint64_t length);

  QBHcLog log;
  QBHcContainer container = QBHcContainer::kNone;
  char* containerName = nullptr;  // owned: the name MacBinary or BinHex gives; null for none
  uint8_t version = 0;            // 1 for HyperCard 1.x, 2 for 2.x
  int16_t cardWidth = 512;
  int16_t cardHeight = 342;
  uint8_t stackFlags = 0;  // the STAK flags byte (kHcStack...)
  char* script = nullptr;  // owned; null for none
  uint32_t maxId = 0;      // the highest object id met

  QBHcfont* fonts = nullptr;  // owned
  uint32_t fontCount = 0;
  QBHcstyle* styles = nullptr;  // owned
  uint32_t styleCount = 0;

  QBHcList<QBHccard> backgrounds;
  QBHcList<QBHccard> cards;  // in file order
  QBHcList<QBHcbitmap> bitmaps;
  QBHcList<QBHcbitmap> icons;
  QBHcList<QBHcbitmap> cursors;
  QBHcList<QBHcsound> sounds;

  QBHcorder* order = nullptr;  // owned: the cards the stack shows, in its order
  uint32_t orderCount = 0;

  const QBHcfont* findFont(uint16_t id) const;
  const QBHcstyle* findStyle(uint16_t number) const;
  const QBHccard* findBackground(uint32_t id) const;
  QBHcbitmap* findBitmap(uint32_t id) const;

 private:
  bool detect(const uint8_t* bytes, uint64_t length);
  bool decodeBinHex(const uint8_t* bytes, uint64_t length, uint64_t start);
  bool walkBlocks();
  bool readStackBlock(QBHcBytes block);
  void readList(QBHcBytes block);
  bool readFonts(QBHcBytes block);
  bool readStyles(QBHcBytes block);
  bool readCard(QBHcBytes block, bool background);
  bool readPart(QBHcBytes part, QBHccard& card);
  bool readContents(QBHcBytes& block, uint64_t& pos, uint32_t count, QBHccard& card);
  bool readBitmap(QBHcBytes block);
  bool readResources();
  bool readResource(uint32_t type, int16_t id, const char* name, QBHcBytes data);
  bool readSound(int16_t id, const char* name, QBHcBytes data);
  bool addIconOrCursor(bool cursor, int16_t id, const char* name, QBHcBytes data);
  bool orderCards();
  void raiseId(uint32_t id) {
    if (id > maxId) maxId = id;
  }
  bool keepText(const QBString& text, char*& into);

  QBOwnedBlock<uint8_t> owned_;  // the input's bytes, or the decoded BinHex data
  const uint8_t* dataFork_ = nullptr;  // borrowed from the input or owned_
  uint64_t dataLength_ = 0;
  const uint8_t* resourceFork_ = nullptr;
  uint64_t resourceLength_ = 0;

  QBHcpage* pages_ = nullptr;  // owned: the PAGE blocks in file order
  uint32_t pageCount_ = 0;
  uint32_t* pageIds_ = nullptr;  // owned: the LIST's pages in the stack's order
  uint32_t pageIdCount_ = 0;
  uint16_t pageEntrySize_ = 0;
  bool sawList_ = false;
  int16_t iconX_ = 0, iconY_ = 0, cursorX_ = 0, cursorY_ = 0;
};
