// The drawing display's fonts on Windows: the system's faces through GDI, each glyph
// taken as a one-bit outline bitmap, so that text draws with the inks as on Linux.
#include <cstring>
#include <memory>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/values/execpoint.h"
#include "platform/font_faces.h"
#include "platform/raster/raster_font.h"

namespace {

constexpr size_t kMaxFaceName = 31;
constexpr uint32_t kMaxCellHeight = 512;
constexpr uint16_t kDefaultSize = 12;
constexpr uint16_t kWeightMask = 0x000F;
constexpr uint16_t kItalic = 0x0100;
constexpr uint16_t kOblique = 0x0200;
constexpr LONG kObliqueEscapement = 3450;

bool ascii_equal_nocase(const char* a, const char* b) { return lstrcmpiA(a, b) == 0; }

// The font of a face at a cell height, or null.
HFONT create_face(const char* face, int32_t cell, uint16_t style) {
  LOGFONTA request;
  memset(&request, 0, sizeof request);
  request.lfHeight = cell;
  request.lfWeight = 100 * (style & kWeightMask);
  request.lfItalic = (style & kItalic) != 0 ? TRUE : FALSE;
  if ((style & kOblique) != 0) {
    request.lfEscapement = kObliqueEscapement;
    request.lfOrientation = kObliqueEscapement;
  }
  request.lfCharSet = DEFAULT_CHARSET;
  request.lfOutPrecision = OUT_RASTER_PRECIS;
  request.lfQuality = NONANTIALIASED_QUALITY;
  lstrcpynA(request.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirectA(&request);
}

// Whether the system chose the face asked for.
bool chose_face(HDC dc, HFONT font, const char* face) {
  char chosen[LF_FACESIZE + 1] = {};
  SelectObject(dc, font);
  GetTextFaceA(dc, LF_FACESIZE, chosen);
  return ascii_equal_nocase(chosen, face);
}

const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

}  // namespace

uint32_t raster_font_cell_height(uint16_t size) { return static_cast<uint32_t>(w32_font_cell_height(size)); }

QBRasterFont::~QBRasterFont() {
  for (QBGlyph*& glyph : glyphs_) engine_delete(glyph);
  if (device_ != nullptr) DeleteDC(static_cast<HDC>(device_));
  // The stock font is the system's.
  if (face_ != nullptr && face_ != GetStockObject(ANSI_VAR_FONT)) DeleteObject(static_cast<HFONT>(face_));
}

QBRasterFont* QBRasterFont::make(const char* name, uint16_t size, uint16_t style, bool printer) {
  std::unique_ptr<QBRasterFont> font(new QBRasterFont);
  if (font == nullptr) return nullptr;
  font->printer = printer;
  char face[kMaxFaceName + 1];
  size_t length = 0;
  while (name[length] != '\0' && name[length] != ',' && length < kMaxFaceName) {
    face[length] = name[length];
    ++length;
  }
  face[length] = '\0';
  font->two_byte = strchr(name, ',') != nullptr;

  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return nullptr;
  font->device_ = dc;
  uint32_t cell = raster_font_cell_height(size != 0 ? size : kDefaultSize);
  if (cell == 0) cell = 1;
  if (cell > kMaxCellHeight) cell = kMaxCellHeight;
  const auto height = static_cast<int32_t>(cell);

  // The face asked for, else its substitute, else the system's variable-width font.
  const char* chosen = face;
  HFONT made = create_face(face, height, style);
  if (made != nullptr && !chose_face(dc, made, face)) {
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(made);
    made = nullptr;
    const char* substitute = w32_font_substitute(face);
    if (substitute != nullptr) {
      made = create_face(substitute, height, style);
      chosen = substitute;
      if (made != nullptr && !chose_face(dc, made, substitute)) {
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(made);
        made = nullptr;
      }
    }
  }
  if (made == nullptr) {
    made = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
    chosen = "";
  }
  font->face_ = made;
  SelectObject(dc, made);
  char family[LF_FACESIZE + 1] = {};
  if (GetTextFaceA(dc, LF_FACESIZE, family) == 0) lstrcpynA(family, chosen, LF_FACESIZE);
  font->family_.reset(util_clone_cstring(family));
  if (font->family_ == nullptr) return nullptr;

  TEXTMETRICA metrics;
  if (!GetTextMetricsA(dc, &metrics)) return nullptr;
  font->height = static_cast<uint32_t>(metrics.tmHeight > 0 ? metrics.tmHeight : 0);
  font->ascent = static_cast<uint32_t>(w32_mul_div(metrics.tmAscent, 15, 16));
  font->descent = static_cast<uint32_t>(metrics.tmDescent > 0 ? metrics.tmDescent : 0);
  for (uint32_t c = 0; c < 256; ++c) {
    const uint32_t advance = font->advance(codePoint(static_cast<uint8_t>(c)));
    if (advance > 255) font->device_measure = true;
    font->widths[c] = static_cast<uint8_t>(advance > 255 ? 255 : advance);
  }
  return font.release();
}

uint32_t QBRasterFont::advance(uint32_t code) {
  if (code > 0xFFFF) return 0;
  INT width = 0;
  if (!GetCharWidth32W(static_cast<HDC>(device_), code, code, &width) || width < 0) return 0;
  return static_cast<uint32_t>(width);
}

namespace {

// The one-bit bitmap of a character (rows of whole 32-bit words, top first) in a new
// block of the engine allocator, after `header` bytes kept for the caller, with the
// glyph's place and size in `glyph`; null when there is nothing to draw or memory ran
// out.
uint8_t* outline_bits(HDC dc, uint32_t code, size_t header, QBGlyph& glyph) {
  if (code > 0xFFFF) return nullptr;
  GLYPHMETRICS metrics;
  const DWORD size = GetGlyphOutlineW(dc, code, GGO_BITMAP, &metrics, 0, nullptr, &kIdentity);
  if (size == GDI_ERROR || size == 0 || metrics.gmBlackBoxX == 0 || metrics.gmBlackBoxY == 0) return nullptr;
  const uint32_t pitch = (metrics.gmBlackBoxX + 31) / 32 * 4;
  if (static_cast<uint64_t>(pitch) * metrics.gmBlackBoxY > size) return nullptr;
  auto* block = static_cast<uint8_t*>(engine_malloc(header + size));
  if (block == nullptr) return nullptr;
  if (GetGlyphOutlineW(dc, code, GGO_BITMAP, &metrics, size, block + header, &kIdentity) == GDI_ERROR) {
    engine_delete(block);
    return nullptr;
  }
  glyph.left = metrics.gmptGlyphOrigin.x;
  glyph.top = metrics.gmptGlyphOrigin.y;
  glyph.width = metrics.gmBlackBoxX;
  glyph.rows = metrics.gmBlackBoxY;
  glyph.pitch = pitch;
  glyph.bits = block + header;
  return block;
}

// The bits of the last character render() made: valid until the next.
uint8_t* last_rendered = nullptr;  // owned

}  // namespace

bool QBRasterFont::render(uint32_t code, QBGlyph& out) {
  engine_delete(last_rendered);
  last_rendered = outline_bits(static_cast<HDC>(device_), code, 0, out);
  return last_rendered != nullptr;
}

const QBGlyph* QBRasterFont::glyph(uint8_t c) {
  if (rendered_[c]) return glyphs_[c];
  rendered_[c] = true;
  QBGlyph made;
  uint8_t* block = outline_bits(static_cast<HDC>(device_), codePoint(c), sizeof(QBGlyph), made);
  if (block == nullptr) return nullptr;
  glyphs_[c] = new (block) QBGlyph(made);
  return glyphs_[c];
}

namespace {

// The families the system has, each once.
struct FamilyList {
  char** names = nullptr;  // owned: count copies, sorted by byte value
  int count = 0;
  int capacity = 0;
  bool failed = false;
  ~FamilyList() {
    for (int i = 0; i < count; ++i) engine_delete(names[i]);
    engine_delete(names);
  }
};

int CALLBACK add_family(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM data) {
  auto* list = reinterpret_cast<FamilyList*>(data);
  const char* name = font->lfFaceName;
  // Vertical faces ("@name") are the same family turned.
  if (name[0] == '@') return 1;
  int at = list->count;
  while (at > 0 && strcmp(list->names[at - 1], name) > 0) --at;
  if (at > 0 && strcmp(list->names[at - 1], name) == 0) return 1;
  if (list->count == list->capacity) {
    const int grown = list->capacity == 0 ? 64 : list->capacity * 2;
    void* block = engine_realloc(list->names, static_cast<size_t>(grown) * sizeof(char*));
    if (block == nullptr) {
      list->failed = true;
      return 0;
    }
    list->names = static_cast<char**>(block);
    list->capacity = grown;
  }
  char* copy = util_clone_cstring(name);
  if (copy == nullptr) {
    list->failed = true;
    return 0;
  }
  memmove(list->names + at + 1, list->names + at, static_cast<size_t>(list->count - at) * sizeof(char*));
  list->names[at] = copy;
  ++list->count;
  return 1;
}

// The point sizes of a family's bitmap fonts, each once; or that it scales.
struct SizeList {
  int32_t sizes[64] = {};
  int count = 0;
  bool scalable = false;
};

int CALLBACK add_size(const LOGFONTA*, const TEXTMETRICA* metrics, DWORD type, LPARAM data) {
  auto* list = reinterpret_cast<SizeList*>(data);
  if ((type & TRUETYPE_FONTTYPE) != 0) {
    list->scalable = true;
    return 0;
  }
  // The cell height in pixels as the size in points it was made for.
  const int32_t size = metrics->tmHeight * 72 / 96 * 8 / 7;
  for (int i = 0; i < list->count; ++i) {
    if (list->sizes[i] == size) return 1;
  }
  if (list->count < 64) list->sizes[list->count++] = size;
  return 1;
}

}  // namespace

bool raster_font_names(QBExecPoint& ep) {
  ep.clear();
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return false;
  FamilyList list;
  LOGFONTA all;
  memset(&all, 0, sizeof all);
  all.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExA(dc, &all, add_family, reinterpret_cast<LPARAM>(&list), 0);
  DeleteDC(dc);
  if (list.failed) return false;
  bool ok = true;
  for (int i = 0; i < list.count && ok; ++i) {
    ok = ep.appendWithSeparator(QBString::fromCString(list.names[i]), QB_SEPARATOR_LF, i == 0);
  }
  return ok;
}

bool raster_font_sizes(const char* family, QBExecPoint& ep) {
  ep.clear();
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return false;
  SizeList list;
  EnumFontFamiliesA(dc, family, add_size, reinterpret_cast<LPARAM>(&list));
  DeleteDC(dc);
  if (list.scalable) return ep.copyString("0", 1);
  bool ok = true;
  for (int i = 0; i < list.count && ok; ++i) {
    char text[16];
    const int n = wsprintfA(text, "%ld", static_cast<long>(list.sizes[i]));
    ok = ep.appendWithSeparator(QBString(text, static_cast<uint32_t>(n)), QB_SEPARATOR_LF, i == 0);
  }
  return ok;
}

void raster_font_styles(QBExecPoint& ep) {
  const char* styles = w32_font_styles();
  ep.copyString(styles, static_cast<uint32_t>(strlen(styles)));
}
