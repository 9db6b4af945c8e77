#include "platform/raster/raster_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <memory>

#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/values/execpoint.h"

// The FreeType library, shared by every font of the process; it goes with the last.
struct QBFontLibrary : QBAllocated {
  FT_Library library = nullptr;
  // Counts live fonts and also the short holds taken by the name and size queries.
  uint32_t users = 0;
};

namespace {

QBFontLibrary* shared_library = nullptr;

QBFontLibrary* acquire_library() {
  if (shared_library == nullptr) {
    std::unique_ptr<QBFontLibrary> made = qb_new<QBFontLibrary>();
    // The allocation is tested first, so a failed one leaves fontconfig uninitialised and there is
    // nothing to undo. Once FcInit has succeeded, a FreeType failure has to be balanced with
    // FcFini.
    if (made == nullptr || !FcInit()) return nullptr;
    if (FT_Init_FreeType(&made->library) != 0) {
      FcFini();
      return nullptr;
    }
    shared_library = made.release();
  }
  ++shared_library->users;
  return shared_library;
}

void release_library(QBFontLibrary* library) {
  if (library == nullptr || --library->users != 0) return;
  FT_Done_FreeType(library->library);
  // Fontconfig's own tables go with the last font: nothing of it outlives the fonts.
  FcFini();
  delete library;
  // With the pointer cleared, the next acquire_library builds a fresh library instead of counting
  // on a freed one.
  if (shared_library == library) shared_library = nullptr;
}

// The faces the engine's family names stand for, in the DejaVu families every Linux
// machine of the engine has.
struct QBFontSubstitute {
  const char* name;
  const char* face;
};
constexpr const char* kSans = "DejaVu Sans";
constexpr const char* kSerif = "DejaVu Serif";
constexpr const char* kMono = "DejaVu Sans Mono";
// Consulted only after the requested family itself was not found, so an installed Helvetica wins
// over its entry here. Names compare without regard to ASCII case.
constexpr QBFontSubstitute kSubstitutes[] = {
    {"Charter", kMono},         {"Chicago", kSans},          {"Charcoal", kSans},
    {"Clean", kMono},           {"Courier", kMono},          {"fixed", kSans},
    {"Geneva", kSans},          {"Helvetica", kSans},        {"Lucida", kMono},
    {"LucidaBright", kMono},    {"LucidaTypewriter", kMono}, {"New Century Schoolbook", kSerif},
    {"terminal", kMono},        {"Times", kSerif},
};
// What a face that cannot be found at all becomes.
constexpr const char* kFallbackFace = kSans;
constexpr size_t kMaxFaceName = 31;
// Cells beyond this many pixels are drawn at this size: a glyph stays a bounded block.
constexpr uint32_t kMaxCellHeight = 512;
// A request of size 0 takes the height of a 12-point font.
constexpr uint16_t kDefaultSize = 12;

// The low four bits of a style hold a weight from 0 to 15, the two flags above them the slant. For
// example 0x0107 has weight 7 and the italic flag, so it asks for a bold italic face.
constexpr uint16_t kWeightMask = 0x000F;
constexpr uint16_t kItalic = 0x0100;
constexpr uint16_t kOblique = 0x0200;
constexpr uint16_t kFirstBoldWeight = 6;

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ascii_equal_nocase(const char* a, const char* b) {
  while (*a != '\0' && ascii_lower(*a) == ascii_lower(*b)) {
    ++a;
    ++b;
  }
  return *a == '\0' && *b == '\0';
}

// Multiplies in 64 bits so the product cannot overflow, then rounds to nearest by adding half the
// denominator. That rounding is right only for values that are not negative, which is what the
// callers here pass.
int32_t mul_div(int32_t value, int32_t numerator, int32_t denominator) {
  const int64_t product = static_cast<int64_t>(value) * numerator;
  return static_cast<int32_t>((product + denominator / 2) / denominator);
}

struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// The face fontconfig finds for the family and style: its file, index and family name.
// False when fontconfig finds nothing, or finds another family (it always answers
// with something).
bool find_face(const char* family, uint16_t style, Pattern& found) {
  Pattern pattern(FcPatternCreate());
  if (pattern == nullptr) return false;
  const uint16_t weight = style & kWeightMask;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, weight >= kFirstBoldWeight ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  // Italic and oblique ask for the same slant, so a style with either flag or both finds the same
  // face.
  FcPatternAddInteger(pattern.get(), FC_SLANT, (style & (kItalic | kOblique)) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern.get(), FC_WIDTH, FC_WIDTH_NORMAL);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  // The substitution steps fill in configured aliases and defaults, which FcFontMatch expects to
  // have been applied to the pattern.
  if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) return false;
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  if (match == nullptr || result != FcResultMatch) return false;
  FcChar8* matched_family = nullptr;
  // Only the first family name of the match is compared. A face that carries the requested name as
  // a later alias counts as not found.
  if (FcPatternGetString(match.get(), FC_FAMILY, 0, &matched_family) != FcResultMatch) return false;
  if (!ascii_equal_nocase(reinterpret_cast<const char*>(matched_family), family)) return false;
  found = std::move(match);
  return true;
}

}  // namespace

// Both steps round, so the order matters. Size 12 gives 12*7/8 = 10.5, rounded to 11, then
// 11*96/72 = 14.67, rounded to 15 pixels.
uint32_t raster_font_cell_height(uint16_t size) {
  return static_cast<uint32_t>(mul_div(mul_div(size, 7, 8), 96, 72));
}

// The face is closed before the library is released, because the last release shuts FreeType down.
// A font abandoned halfway through make also ends here, so the face and the library may still be
// null.
QBRasterFont::~QBRasterFont() {
  for (QBGlyph*& glyph : glyphs_) engine_delete(glyph);
  if (face_ != nullptr) FT_Done_Face(static_cast<FT_Face>(face_));
  release_library(library_);
}

QBRasterFont* QBRasterFont::make(const char* name, uint16_t size, uint16_t style, bool printer) {
  std::unique_ptr<QBRasterFont> font(new QBRasterFont);
  if (font == nullptr) return nullptr;
  font->printer = printer;
  font->library_ = acquire_library();
  if (font->library_ == nullptr) return nullptr;

  char face[kMaxFaceName + 1];
  size_t length = 0;
  while (name[length] != '\0' && name[length] != ',' && length < kMaxFaceName) {
    face[length] = name[length];
    ++length;
  }
  face[length] = '\0';
  // The whole name is searched, so a comma past the 31 characters kept in face still marks the
  // font as two-byte.
  font->two_byte = strchr(name, ',') != nullptr;

  Pattern found;
  bool ok = find_face(face, style, found);
  if (!ok) {
    for (const QBFontSubstitute& substitute : kSubstitutes) {
      if (ascii_equal_nocase(face, substitute.name)) {
        ok = find_face(substitute.face, style, found);
        break;
      }
    }
  }
  if (!ok) ok = find_face(kFallbackFace, style, found);
  if (!ok) return nullptr;

  // The file and family strings belong to the pattern in found. The family is therefore cloned for
  // the font, and load must run while found is still alive.
  FcChar8* file = nullptr;
  int index = 0;
  FcChar8* family = nullptr;
  if (FcPatternGetString(found.get(), FC_FILE, 0, &file) != FcResultMatch) return nullptr;
  FcPatternGetInteger(found.get(), FC_INDEX, 0, &index);
  FcPatternGetString(found.get(), FC_FAMILY, 0, &family);
  font->family_.reset(util_clone_cstring(family != nullptr ? reinterpret_cast<const char*>(family) : ""));
  if (font->family_ == nullptr) return nullptr;

  // Size 0 is taken as 12 and gives a 15-pixel cell. From size 440 on the formula yields 513 or
  // more, which is cut to 512.
  uint32_t cell = raster_font_cell_height(size != 0 ? size : kDefaultSize);
  if (cell == 0) cell = 1;
  if (cell > kMaxCellHeight) cell = kMaxCellHeight;
  if (!font->load(reinterpret_cast<const char*>(file), index, cell)) return nullptr;
  return font.release();
}

bool QBRasterFont::load(const char* path, int index, uint32_t cell) {
  FT_Face face = nullptr;
  if (FT_New_Face(library_->library, path, index, &face) != 0) return false;
  // Stored at once, so that the destructor closes the face if a later step fails.
  face_ = face;
  // The cell (ascent plus descent) is the height asked for, as a screen font's is.
  FT_Size_RequestRec request{};
  request.type = FT_SIZE_REQUEST_TYPE_CELL;
  // FreeType takes the height in 64ths of a pixel: a cell of 15 is requested as 960.
  request.height = static_cast<FT_Long>(cell) * 64;
  if (FT_Request_Size(face, &request) != 0) return false;
  // The ascender is scaled to 64ths of a pixel, rounded to whole pixels and then held between 0
  // and the cell, so the subtraction for descent cannot wrap.
  const FT_Long full_ascent = (FT_MulFix(face->ascender, face->size->metrics.y_scale) + 32) / 64;
  const uint32_t cell_ascent = full_ascent < 0 ? 0 : full_ascent > static_cast<FT_Long>(cell) ? cell
                                                                                               : static_cast<uint32_t>(full_ascent);
  height = cell;
  // Only the reported ascent is reduced to 15/16; descent comes from the full value. With a cell
  // of 15 and a cell ascent of 12, ascent is 11 and descent 3, so their sum can be less than
  // height.
  ascent = static_cast<uint32_t>(mul_div(static_cast<int32_t>(cell_ascent), 15, 16));
  descent = cell - cell_ascent;
  for (uint32_t c = 0; c < 256; ++c) {
    // A character the face lacks gets index 0, the face's missing-glyph shape, so it is measured
    // like any other glyph.
    const FT_UInt glyph_index = FT_Get_Char_Index(face, codePoint(static_cast<uint8_t>(c)));
    FT_Long advance = 0;
    if (FT_Load_Glyph(face, glyph_index, FT_LOAD_TARGET_MONO) == 0) advance = (face->glyph->advance.x + 32) / 64;
    if (advance < 0) advance = 0;
    // The table holds one byte per character. An advance of 300 is stored as 255, and
    // device_measure records that the table is not exact for this font.
    if (advance > 255) {
      device_measure = true;
      advance = 255;
    }
    widths[c] = static_cast<uint8_t>(advance);
  }
  return true;
}

// Loads into the face's single glyph slot, so it invalidates bits handed out by an earlier render.
// Blocks returned by glyph are copies and stay valid.
uint32_t QBRasterFont::advance(uint32_t code) {
  auto* face = static_cast<FT_Face>(face_);
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_TARGET_MONO) != 0) return 0;
  const FT_Pos advance = (face->glyph->advance.x + 32) / 64;
  return advance > 0 ? static_cast<uint32_t>(advance) : 0;
}

bool QBRasterFont::render(uint32_t code, QBGlyph& out) {
  auto* face = static_cast<FT_Face>(face_);
  const FT_UInt glyph_index = FT_Get_Char_Index(face, code);
  if (FT_Load_Glyph(face, glyph_index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) return false;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  // The renderer writes its rows top first; a bitmap of another flow is not drawn.
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.rows == 0 || bitmap.width == 0 || bitmap.pitch <= 0) {
    return false;
  }
  out.left = face->glyph->bitmap_left;
  out.top = face->glyph->bitmap_top;
  out.width = bitmap.width;
  out.rows = bitmap.rows;
  out.pitch = static_cast<uint32_t>(bitmap.pitch);
  // Borrowed from the glyph slot, not copied.
  out.bits = bitmap.buffer;
  return true;
}

const QBGlyph* QBRasterFont::glyph(uint8_t c) {
  if (rendered_[c]) return glyphs_[c];
  // Marked before the attempt, so a byte with nothing to draw, such as a space, is remembered as
  // null and not rendered again. Only a failed allocation takes the mark back, which lets a later
  // call retry.
  rendered_[c] = true;
  auto* face = static_cast<FT_Face>(face_);
  const FT_UInt glyph_index = FT_Get_Char_Index(face, codePoint(c));
  if (FT_Load_Glyph(face, glyph_index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) {
    return nullptr;
  }
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.rows == 0 || bitmap.width == 0) return nullptr;
  const uint32_t pitch = static_cast<uint32_t>(bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch);
  const uint64_t bytes = static_cast<uint64_t>(pitch) * bitmap.rows;
  // One block holds the glyph followed by its bits, so freeing the glyph frees both. A pitch of 2
  // with 12 rows adds 24 bytes after the header.
  auto* block = static_cast<uint8_t*>(engine_malloc(static_cast<size_t>(sizeof(QBGlyph) + bytes)));
  if (block == nullptr) {
    rendered_[c] = false;
    return nullptr;
  }
  auto* made = new (block) QBGlyph;
  uint8_t* bits = block + sizeof(QBGlyph);
  for (uint32_t row = 0; row < bitmap.rows; ++row) {
    // A negative pitch means the rows lie bottom first in the buffer. They are reversed here so
    // the copy is always top first: with 3 rows, row 0 is read from offset 2 * pitch.
    const uint8_t* from = bitmap.pitch < 0 ? bitmap.buffer + static_cast<size_t>(bitmap.rows - 1 - row) * pitch
                                           : bitmap.buffer + static_cast<size_t>(row) * pitch;
    memcpy(bits + static_cast<size_t>(row) * pitch, from, pitch);
  }
  made->left = face->glyph->bitmap_left;
  made->top = face->glyph->bitmap_top;
  made->width = bitmap.width;
  made->rows = bitmap.rows;
  made->pitch = pitch;
  made->bits = bits;
  glyphs_[c] = made;
  return made;
}

namespace {

// Holds fontconfig for one question.
struct LibraryHold {
  LibraryHold() = default;
  LibraryHold(const LibraryHold&) = delete;
  LibraryHold& operator=(const LibraryHold&) = delete;
  ~LibraryHold() { release_library(library); }
  QBFontLibrary* library = acquire_library();
};

}  // namespace

bool raster_font_names(QBExecPoint& ep) {
  ep.clear();
  // Declared before the pattern, so it is destroyed after it and fontconfig may shut down only
  // once the pattern is gone. The same order holds in raster_font_sizes.
  LibraryHold hold;
  if (hold.library == nullptr) return false;
  Pattern pattern(FcPatternCreate());
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  if (pattern == nullptr || objects == nullptr) {
    if (objects != nullptr) FcObjectSetDestroy(objects);
    return false;
  }
  FcFontSet* set = FcFontList(nullptr, pattern.get(), objects);
  FcObjectSetDestroy(objects);
  if (set == nullptr) return false;
  // Families sorted by byte value, each once.
  const char** names = engine_alloc_array<const char*>(set->nfont != 0 ? static_cast<uint64_t>(set->nfont) : 1);
  if (names == nullptr) {
    FcFontSetDestroy(set);
    return false;
  }
  int count = 0;
  for (int i = 0; i < set->nfont; ++i) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
    const char* text = reinterpret_cast<const char*>(family);
    // Insertion sort from the end. With Arial and Times stored, Courier stops at position 1 and
    // Times moves up one place. An equal name would sit just before the stopping point, so that
    // one comparison finds duplicates.
    int at = count;
    while (at > 0 && strcmp(names[at - 1], text) > 0) --at;
    if (at > 0 && strcmp(names[at - 1], text) == 0) continue;
    memmove(names + at + 1, names + at, static_cast<size_t>(count - at) * sizeof(const char*));
    names[at] = text;
    ++count;
  }
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) {
    ok = ep.appendWithSeparator(QBString::fromCString(names[i]), QB_SEPARATOR_LF, i == 0);
  }
  // The array held only pointers into the font set, so the set has to outlive the append loop
  // above.
  engine_delete(names);
  FcFontSetDestroy(set);
  return ok;
}

bool raster_font_sizes(const char* family, QBExecPoint& ep) {
  ep.clear();
  LibraryHold hold;
  if (hold.library == nullptr) return false;
  Pattern found;
  if (!find_face(family, 0, found)) return true;
  return ep.copyString("0", 1);
}

void raster_font_styles(QBExecPoint& ep) {
  static const char kStyles[] = "plain\nbold\nitalic\nbold-italic";
  ep.copyString(kStyles, sizeof kStyles - 1);
}
