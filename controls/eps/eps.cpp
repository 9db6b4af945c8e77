// The EPS object: its program and the scan of it, the scale, the tag-19 record, its
// properties, the mouse, and what it draws without a PostScript renderer.
#include "controls/eps/eps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/base/byte_order.h"
#include "core/base/error.h"
#include "core/base/errorcodes.h"
#include "core/base/globals.h"
#include "core/base/growarray.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/script/expression.h"
#include "core/script/globals.h"
#include "core/script/propertyids.h"
#include "core/stackfile/iohelpers.h"
#include "core/stackfile/stackheader.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "core/values/variable.h"
#include "objects/base/object_properties.h"
#include "platform/stream.h"

namespace {

constexpr QBExecError kBadBoolean = QB_EE_NOT_A_BOOLEAN;
constexpr QBExecError kBadNumber = QB_EE_PROPERTY_NOT_A_NUMBER;
constexpr QBExecError kBadRect = QB_EE_NOT_A_RECT;
// Scales are stored as whole numbers of this unit, so 1.0 is written as 65535.
constexpr double kScaleUnit = 65535.0;
constexpr double kMillimetresPerInch = 25.4;
constexpr double kPointsPerInch = 72.0;
constexpr uint8_t kDosMagic = 0xC5;
// Twelve bytes cover the two 32-bit fields that setPostScript reads at offsets 4 and 8.
constexpr uint32_t kDosHeaderSize = 12;

// The leading line feed ties a match to the start of a line.
constexpr char kBeginPreview[] = "\n%%BeginPreview:";
constexpr char kEndPreview[] = "\n%%EndPreview";
constexpr char kBoundingBox[] = "\n%%BoundingBox:";
constexpr char kAtEnd[] = "(atend)";
// The colon keeps the page count comment "%%Pages:" from being taken for a page.
constexpr char kPage[] = "\n%%Page:";

template <size_t N>
constexpr uint32_t literal_length(const char (&)[N]) {
  // The array size counts the closing NUL, which must not take part in a search.
  return static_cast<uint32_t>(N - 1);
}

// The header fields are little-endian whatever the byte order of the host.
uint32_t little32(const char* bytes) {
  return read_le32(reinterpret_cast<const uint8_t*>(bytes));
}

// The first place at or after `from` where `word` stands in the text; `length` when
// none. With `anyCase` ASCII letters match in either case.
uint32_t find(const char* text, uint32_t length, uint32_t from, const char* word, uint32_t word_length, bool anyCase) {
  // Answering the length for a missing word lets callers test the result with a plain "less than
  // length".
  if (word_length > length) return length;
  for (uint32_t i = from; i + word_length <= length; ++i) {
    uint32_t k = 0;
    while (k < word_length) {
      char a = text[i + k];
      char b = word[k];
      if (anyCase) {
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
      }
      if (a != b) break;
      ++k;
    }
    if (k == word_length) return i;
  }
  return length;
}

// Reads up to four numbers of the comment line starting at `from`; the count read.
int readNumbers(const char* text, uint32_t length, uint32_t from, double (&numbers)[4]) {
  int count = 0;
  uint32_t i = from;
  while (count < 4 && i < length && text[i] != '\n' && text[i] != '\r') {
    while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
    const uint32_t start = i;
    while (i < length && text[i] != ' ' && text[i] != '\t' && text[i] != '\n' && text[i] != '\r') ++i;
    // Only blanks were left before the end of the line, so there is no further word.
    if (i == start) break;
    if (!util_strtonum(QBString(text + start, i - start), numbers[count], false)) break;
    ++count;
  }
  return count;
}

int16_t truncate16(double value) {
  // The negated comparison also catches a NaN, which would otherwise reach the cast. Fractions are
  // cut toward zero: -3.7 becomes -3.
  if (!(value > INT16_MIN)) return INT16_MIN;
  if (!(value < INT16_MAX)) return INT16_MAX;
  return static_cast<int16_t>(value);
}

// An extent of at least one point, within 16 bits.
uint16_t extent16(double value) {
  // Zero, negative values and NaN all become 1, because the scales are found by dividing by an
  // extent.
  if (!(value >= 1)) return 1;
  if (!(value < UINT16_MAX)) return UINT16_MAX;
  return static_cast<uint16_t>(value);
}

uint16_t pixels16(double value) {
  // Unlike an extent, a pixel size may be 0; negative values and NaN end there too.
  if (!(value >= 0)) return 0;
  if (!(value < UINT16_MAX)) return UINT16_MAX;
  return static_cast<uint16_t>(value);
}

int32_t storedScale(double scale) {
  // The fraction is cut, so 0.5 is stored as 32767 and reads back slightly smaller. Scales above
  // about 32768.5 are held at the 32-bit limit.
  const double stored = std::trunc(scale * kScaleUnit);
  if (!(stored > INT32_MIN)) return INT32_MIN;
  if (!(stored < INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(stored);
}

// The program buffer of a new object: the empty text.
char* emptyProgram() {
  char* text = engine_alloc_array<char>(1);
  if (text != nullptr) text[0] = '\0';
  return text;
}

}  // namespace

// Converts the screen's width in millimetres to points and divides by its pixels: 254 mm is 720
// points, so 1440 pixels give 0.5.
double QBEPS::pointsPerPixelX() {
  const double pixels = QBscreen != nullptr ? QBscreen->getWidth() : 1;
  const double millimetres = QBscreen != nullptr ? QBscreen->getWidthMM() : 1;
  // A screen reporting a zero size answers 1, since sizeToPage divides by this value.
  return pixels > 0 && millimetres > 0 ? millimetres * kPointsPerInch / (pixels * kMillimetresPerInch) : 1;
}

double QBEPS::pointsPerPixelY() {
  const double pixels = QBscreen != nullptr ? QBscreen->getHeight() : 1;
  const double millimetres = QBscreen != nullptr ? QBscreen->getHeightMM() : 1;
  return pixels > 0 && millimetres > 0 ? millimetres * kPointsPerInch / (pixels * kMillimetresPerInch) : 1;
}

QBEPS::QBEPS() : postscript_(emptyProgram()) {
  // The size comes from the extents and scales, so these must hold their initial values before
  // sizeToPage runs.
  flags_ |= QB_EPS_RETAIN_POSTSCRIPT;
  sizeToPage();
}

QBEPS::QBEPS(const QBEPS& source, bool& ok)
    : QBControl(source, ok),
      size_(source.size_),
      length_(source.length_),
      xscale_(source.xscale_),
      yscale_(source.yscale_),
      angle_(source.angle_),
      xoffset_(source.xoffset_),
      yoffset_(source.yoffset_),
      xextent_(source.xextent_),
      yextent_(source.yextent_),
      current_page_(source.current_page_),
      page_count_(source.page_count_) {
  // A copy that runs out of memory clears `ok` but stays consistent, with counts that match the
  // buffers it really has. The caller must then discard it, as clone does.
  postscript_.reset(engine_alloc_array<char>(uint64_t{length_} + 1));
  if (postscript_ != nullptr) {
    // The extra byte is the NUL that follows the text in the buffer.
    memcpy(postscript_.get(), source.postscript_.get(), uint64_t{length_} + 1);
  } else {
    ok = false;
    postscript_.reset(emptyProgram());
    size_ = length_ = 0;
  }
  if (!util_clone_owned(prolog_, source.prolog_)) ok = false;
  if (page_count_ != 0) {
    page_offsets_ = engine_alloc_array<uint32_t>(page_count_);
    if (page_offsets_ != nullptr) {
      memcpy(page_offsets_, source.page_offsets_, sizeof(uint32_t) * page_count_);
    } else {
      ok = false;
      // The count must drop to 0 with no array behind it, because save indexes the offsets by the
      // count.
      page_count_ = 0;
    }
  }
  if (source.preview_ != nullptr) {
    preview_ = source.preview_->clone(false, 0);
    if (preview_ == nullptr) {
      ok = false;
    } else {
      // The cloned preview must name this object as its owner, not the source.
      preview_->setOwner(this);
    }
  }
}

QBEPS::~QBEPS() {
  // The two pointers are owned here but come from different allocators, so each needs its own way
  // of release.
  engine_delete(page_offsets_);
  delete preview_;
}

QBControl* QBEPS::clone(bool attach, uint16_t how) {
  bool ok = true;
  std::unique_ptr<QBEPS> copy(new QBEPS(*this, ok));
  // A failed copy is destroyed by the pointer that holds it. Attaching waits until the copy is
  // known to be complete.
  if (copy == nullptr || !ok || copy->postscript_ == nullptr) return nullptr;
  if (attach) copy->attach(how);
  return copy.release();
}

// Takes over a buffer that must have room for length + 1 bytes, as the NUL is written here.
// `length` counts the text alone, while `size` is what gets stored and may include the NUL. A null
// buffer leaves the old program in place.
bool QBEPS::takeProgram(QBOwnedText program, uint32_t length, uint32_t size) {
  if (program == nullptr) return false;
  program.get()[length] = '\0';
  postscript_ = std::move(program);
  length_ = length;
  size_ = size;
  return true;
}

// Strips the program down to plain PostScript, then reads the page box and the page starts from
// what remains. The order matters: removing the header or preview moves the text, so offsets found
// earlier would be stale. It sets no scale, so callers follow it with sizeToPage or fitScale.
void QBEPS::setPostScript() {
  // The defaults stand when the program has no box that can be read.
  xoffset_ = yoffset_ = 0;
  xextent_ = QB_EPS_DEFAULT_WIDTH;
  yextent_ = QB_EPS_DEFAULT_HEIGHT;
  char* text = postscript_.get();
  // A DOS binary header names the PostScript section; one whose section does not lie
  // inside the data leaves the data taken as plain PostScript.
  if (length_ >= kDosHeaderSize && static_cast<uint8_t>(text[0]) == kDosMagic) {
    const uint64_t offset = little32(text + 4);
    const uint64_t section = little32(text + 8);
    // The sum is made in 64 bits, so two large header fields cannot wrap round and pass the test.
    if (offset + section <= length_) {
      // Source and target lie in the same buffer and may overlap, hence memmove.
      memmove(text, text + offset, static_cast<size_t>(section));
      length_ = size_ = static_cast<uint32_t>(section);
      text[length_] = '\0';
    }
  }
  const uint32_t begin = find(text, length_, 0, kBeginPreview, literal_length(kBeginPreview), false);
  if (begin < length_) {
    // The search starts at the opening line, so a stray end line before it is ignored. Without an
    // end line the preview stays in the text.
    const uint32_t end = find(text, length_, begin, kEndPreview, literal_length(kEndPreview), false);
    if (end < length_) {
      const uint32_t stop = end + literal_length(kEndPreview);
      const uint32_t removed = stop - begin;
      // The extra byte carries the NUL along. Length and size shrink alike: 1000 and 1001 with a
      // block of 300 become 700 and 701.
      memmove(text + begin, text + stop, length_ - stop + 1);
      length_ -= removed;
      size_ = size_ >= removed ? size_ - removed : 0;
    }
  }
  uint32_t box = find(text, length_, 0, kBoundingBox, literal_length(kBoundingBox), true);
  // One character is skipped after the colon, the blank before "(atend)".
  const uint32_t atend_at = box + literal_length(kBoundingBox) + 1;
  if (box < length_ && uint64_t{atend_at} + literal_length(kAtEnd) <= length_ &&
      memcmp(text + atend_at, kAtEnd, literal_length(kAtEnd)) == 0) {
    // A box put off to the end is found by searching on from just past the first one.
    box = find(text, length_, box + 1, kBoundingBox, literal_length(kBoundingBox), true);
  }
  if (box < length_) {
    double numbers[4] = {0, 0, 0, 0};
    if (readNumbers(text, length_, box + literal_length(kBoundingBox), numbers) == 4) {
      // Four numbers or nothing: a shorter line leaves the defaults whole. "10 20 110 220" gives
      // offset 10, 20 and extent 100, 200.
      xoffset_ = truncate16(numbers[0]);
      yoffset_ = truncate16(numbers[1]);
      // A box with no area still has one point each way.
      xextent_ = extent16(std::trunc(numbers[2] - numbers[0]));
      yextent_ = extent16(std::trunc(numbers[3] - numbers[1]));
    }
  }
  engine_delete(page_offsets_);
  page_offsets_ = nullptr;
  page_count_ = 0;
  uint32_t capacity = 0;
  for (uint32_t at = find(text, length_, 0, kPage, literal_length(kPage), false);
       at < length_ && page_count_ < UINT16_MAX; at = find(text, length_, at + 1, kPage, literal_length(kPage), false)) {
    if (page_count_ == capacity) {
      // Room grows to 8, 16, 32 and so on up to the 16-bit limit of the count. If growing fails,
      // the pages found so far are kept.
      const uint32_t grown = std::min<uint32_t>(capacity < 8 ? 8 : capacity * 2, UINT16_MAX);
      if (!util_grow_array(page_offsets_, capacity, grown)) break;
      capacity = grown;
    }
    // The match begins at the line feed, so the stored offset is one further, at the first "%".
    // Offsets rise strictly and stay inside the text, as load demands when it reads them back.
    page_offsets_[page_count_++] = at + 1;
  }
  // Trims the unused room: 20 pages grow the array to 32 entries and leave it with 20.
  if (page_count_ != capacity && page_count_ != 0) util_grow_array(page_offsets_, capacity, page_count_);
  if (page_count_ == 0) {
    engine_delete(page_offsets_);
    page_offsets_ = nullptr;
  }
  // The page number starts at 1 and stays 1 for a program without page comments.
  current_page_ = std::clamp<uint16_t>(current_page_, 1, std::max<uint16_t>(page_count_, 1));
}

// The focus border lies outside and the drawn border inside it; what is left is the area the page
// is scaled to and drawn in.
QBRectangle QBEPS::innerRect() const {
  QBRectangle inner = rect_;
  if ((flags_ & QB_FLAG_TRAVERSAL_ON) != 0) inner = util_inset_rect(inner, QB_FOCUS_BORDER_WIDTH);
  if ((flags_ & QB_FLAG_SHOW_BORDER) != 0) inner = util_inset_rect(inner, static_cast<int16_t>(border_width_));
  return inner;
}

// Derives the size from the scale, the opposite direction to fitScale. A page 612 points wide at
// scale 1 and 0.5 points per pixel needs 1224 pixels, plus the borders. The position is not
// touched.
void QBEPS::sizeToPage() {
  double width = xextent_ * xscale_ / pointsPerPixelX();
  double height = yextent_ * yscale_ / pointsPerPixelY();
  // Both borders count twice, once per side, to match the insets of innerRect.
  const double grow = ((flags_ & QB_FLAG_TRAVERSAL_ON) != 0 ? 2 * QB_FOCUS_BORDER_WIDTH : 0) +
                      ((flags_ & QB_FLAG_SHOW_BORDER) != 0 ? 2 * border_width_ : 0);
  width += grow;
  height += grow;
  rect_.width = pixels16(width);
  rect_.height = pixels16(height);
}

// Derives the scales from the current size. The extents are divisors and must not be 0, which the
// parser, load and the setters ensure by a minimum of 1.
void QBEPS::fitScale() {
  const QBRectangle inner = innerRect();
  const double hppp = pointsPerPixelX();
  if ((flags_ & QB_EPS_SCALE_INDEPENDENTLY) != 0) {
    xscale_ = inner.width * hppp / xextent_;
    yscale_ = inner.height * pointsPerPixelY() / yextent_;
    return;
  }
  // Compares the proportions by cross multiplication and lets the tighter side decide, so the page
  // keeps its shape. With 200 by 100 inside and a page of 100 by 100, 20000 >= 10000 picks the
  // height.
  if (static_cast<double>(inner.width) * yextent_ >= static_cast<double>(xextent_) * inner.height) {
    xscale_ = hppp * inner.height / yextent_;
  } else {
    xscale_ = hppp * inner.width / xextent_;
  }
  yscale_ = xscale_;
}

void QBEPS::setRect(const QBRectangle& rect) {
  const bool resized = rect.width != rect_.width || rect.height != rect_.height;
  rect_ = rect;
  // A mere move must not refit, or it would overwrite a scale that was set explicitly.
  if (resized) fitScale();
}

bool QBEPS::import(const char* path, QBStream* stream) {
  const uint64_t bytes = os_file_size(stream);
  // Lengths are kept in 32 bits, and the largest value is refused as well, which leaves room to
  // count the NUL.
  if (bytes >= UINT32_MAX) {
    if (QBresult != nullptr) QBresult->setString("file too large"_qb);
    return false;
  }
  const uint32_t length = static_cast<uint32_t>(bytes);
  QBOwnedText program(engine_alloc_array<char>(uint64_t{length} + 1));
  uint32_t count = length;
  if (program == nullptr || (length != 0 && io_read(program.get(), 1, count, stream) != QBIOStatus::kNormal)) {
    if (QBresult != nullptr) QBresult->setString("can't read file"_qb);
    return false;
  }
  const char* slash = strrchr(path, '/');
  // The object is named after the last part of the path, "logo.eps" for "/art/logo.eps". A refused
  // name returns before the program is replaced.
  if (!setName(slash != nullptr ? slash + 1 : path)) return false;
  takeProgram(std::move(program), length, length);
  setPostScript();
  // An import gives the object the size of its page, whereas setting the program by property keeps
  // the rectangle and refits the scale.
  sizeToPage();
  return true;
}

// The record.

QBIOStatus QBEPS::read(QBStream* stream, const char* version, QBObject* owner, QBControl*& control) {
  // The new object belongs to this pointer until load succeeds; on failure it is destroyed and
  // `control` is left as it was.
  std::unique_ptr<QBEPS> eps(new QBEPS);
  if (eps == nullptr || eps->postscript_ == nullptr) return QBIOStatus::kError;
  eps->setOwner(owner);
  const QBIOStatus status = eps->load(stream, version);
  if (status != QBIOStatus::kNormal) return status;
  control = eps.release();
  return QBIOStatus::kNormal;
}

// Reads the fields in exactly the order save writes them. The common record comes first because
// its flags decide whether a second scale and an image follow.
QBIOStatus QBEPS::load(QBStream* stream, const char* version) {
  QBIOStatus status = readRecord(stream, version);
  uint32_t size = 0;
  if (status == QBIOStatus::kNormal) status = io_read_u32(size, stream);
  if (status != QBIOStatus::kNormal) return status;
  // The stored size must be in the stream before a buffer of it is made.
  if (size == UINT32_MAX || !io_stream_holds(stream, size)) return QBIOStatus::kError;
  QBOwnedText program(engine_alloc_array<char>(uint64_t{size} + 1));
  if (program == nullptr) return QBIOStatus::kError;
  uint32_t count = size;
  status = size != 0 ? io_read(program.get(), 1, count, stream) : QBIOStatus::kNormal;
  // A program stored with its NUL holds one byte less of text.
  const uint32_t length = size != 0 && program.get()[size - 1] == '\0' ? size - 1 : size;
  // The stored size is kept beside the text length, so saving again writes the same number of
  // bytes.
  takeProgram(std::move(program), length, size);
  if (status != QBIOStatus::kNormal) return QBIOStatus::kError;
  status = io_read_string(prolog_, stream, 2);
  int32_t scale = 0;
  if (status == QBIOStatus::kNormal) status = io_read_i32(scale, stream);
  if (status != QBIOStatus::kNormal) return status;
  // One stored scale serves both directions unless the flag announces a second one.
  xscale_ = yscale_ = scale / kScaleUnit;
  if ((flags_ & QB_EPS_SCALE_INDEPENDENTLY) != 0) {
    status = io_read_i32(scale, stream);
    if (status != QBIOStatus::kNormal) return status;
    yscale_ = scale / kScaleUnit;
  }
  status = io_read_i16(angle_, stream);
  if (status == QBIOStatus::kNormal) status = io_read_i16(xoffset_, stream);
  if (status == QBIOStatus::kNormal) status = io_read_i16(yoffset_, stream);
  if (status == QBIOStatus::kNormal) status = io_read_u16(xextent_, stream);
  if (status == QBIOStatus::kNormal) status = io_read_u16(yextent_, stream);
  if (status != QBIOStatus::kNormal) return status;
  // The scale divides by the extents.
  xextent_ = std::max<uint16_t>(xextent_, 1);
  yextent_ = std::max<uint16_t>(yextent_, 1);
  if ((flags_ & QB_EPS_RETAIN_IMAGE) != 0) {
    uint8_t tag = 0;
    status = io_read_u8(tag, stream);
    if (status != QBIOStatus::kNormal) return status;
    // The flag promises an image record, so any other tag means the stream is out of step.
    if (tag != QB_TAG_IMAGE) return QBIOStatus::kError;
    status = QBControl::readByTag(tag, stream, version, this, preview_);
    if (status != QBIOStatus::kNormal) return status;
  }
  // The comparison covers three characters: "1.4" has the page fields, while "1.3" and anything
  // beginning with it do not. A null version is read as having them.
  if (version == nullptr || strncmp(version, "1.3", 3) > 0) {
    status = io_read_u16(current_page_, stream);
    if (status == QBIOStatus::kNormal) status = io_read_u16(page_count_, stream);
    if (status != QBIOStatus::kNormal) return status;
    if (page_count_ != 0) {
      const uint16_t pages = page_count_;
      // The count restarts at 0 and rises with each accepted offset, so an early return never
      // leaves it larger than the entries filled.
      page_count_ = 0;
      // Each offset takes 4 bytes; checking the stream first stops a false count from causing a
      // large allocation.
      if (!io_stream_holds(stream, uint64_t{pages} * 4)) return QBIOStatus::kError;
      page_offsets_ = engine_alloc_array<uint32_t>(pages);
      if (page_offsets_ == nullptr) return QBIOStatus::kError;
      for (uint16_t i = 0; i < pages; ++i) {
        status = io_read_u32(page_offsets_[i], stream);
        if (status != QBIOStatus::kNormal) return status;
        // A page starts inside the program, after the one before it.
        if (page_offsets_[i] >= length_ || (i != 0 && page_offsets_[i] <= page_offsets_[i - 1]))
          return QBIOStatus::kError;
        page_count_ = static_cast<uint16_t>(i + 1);
      }
    }
  }
  return readPropertySets(stream);
}

QBIOStatus QBEPS::save(QBStream* stream) {
  // Without a preview there is no image record to follow the flag.
  const uint32_t kept = flags_;
  // writeRecord writes the flags from the member, so the bit is cleared only for that call and
  // restored right after it, even when writing fails.
  if (preview_ == nullptr) flags_ &= ~uint32_t{QB_EPS_RETAIN_IMAGE};
  QBIOStatus status = io_write_u8(QB_TAG_EPS, stream);
  if (status == QBIOStatus::kNormal) status = writeRecord(stream);
  // The later choices use the flags as written, because load decides by those and not by the
  // restored ones.
  const uint32_t stored_flags = flags_;
  flags_ = kept;
  if (status == QBIOStatus::kNormal) status = io_write_u32(size_, stream);
  if (status == QBIOStatus::kNormal && size_ != 0) {
    // A size counting the NUL writes it too: the buffer holds it after the text.
    status = io_write(postscript_.get(), 1, std::min<uint32_t>(size_, length_ + 1), stream);
  }
  if (status == QBIOStatus::kNormal) status = io_write_string(prolog_.get(), stream, 2);
  if (status == QBIOStatus::kNormal) status = io_write_i32(storedScale(xscale_), stream);
  if (status == QBIOStatus::kNormal && (stored_flags & QB_EPS_SCALE_INDEPENDENTLY) != 0) {
    status = io_write_i32(storedScale(yscale_), stream);
  }
  if (status == QBIOStatus::kNormal) status = io_write_i16(angle_, stream);
  if (status == QBIOStatus::kNormal) status = io_write_i16(xoffset_, stream);
  if (status == QBIOStatus::kNormal) status = io_write_i16(yoffset_, stream);
  if (status == QBIOStatus::kNormal) status = io_write_u16(xextent_, stream);
  if (status == QBIOStatus::kNormal) status = io_write_u16(yextent_, stream);
  if (status == QBIOStatus::kNormal && (stored_flags & QB_EPS_RETAIN_IMAGE) != 0) status = preview_->save(stream);
  // The page fields are written in every case, but load reads them only for versions after "1.3"
  // or without a version.
  if (status == QBIOStatus::kNormal) status = io_write_u16(current_page_, stream);
  if (status == QBIOStatus::kNormal) status = io_write_u16(page_count_, stream);
  for (uint16_t i = 0; status == QBIOStatus::kNormal && i < page_count_; ++i)
    status = io_write_u32(page_offsets_[i], stream);
  if (status == QBIOStatus::kNormal) status = writePropertySets(stream);
  return status;
}

// Properties.

QBEvalStatus QBEPS::getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                                bool effective) {
  switch (property) {
    case QB_P_SIZE: ep.setNumberFormatted(size_, 0, 0, 0); return QBEvalStatus::kOk;
    case QB_P_POST_SCRIPT: return qb_answer_text(ep, postscript_.get(), length_);
    case QB_P_ANGLE: ep.setInt(angle_); return QBEvalStatus::kOk;
    case QB_P_PROLOG: return qb_answer_text(ep, prolog_.get());
    case QB_P_RETAIN_IMAGE: return qb_answer_boolean(ep, (flags_ & QB_EPS_RETAIN_IMAGE) != 0);
    case QB_P_RETAIN_POST_SCRIPT: return qb_answer_boolean(ep, (flags_ & QB_EPS_RETAIN_POSTSCRIPT) != 0);
    case QB_P_SCALE:
    // The plain scale answers the horizontal one, even when the two differ.
    case QB_P_X_SCALE: ep.setNumberFormatted(xscale_, 8, 6, 0); return QBEvalStatus::kOk;
    case QB_P_SCALE_INDEPENDENTLY: return qb_answer_boolean(ep, (flags_ & QB_EPS_SCALE_INDEPENDENTLY) != 0);
    case QB_P_BOUNDING_BOX:
      // The box is answered as corners, not as offset and extent: offset 10 with extent 100 gives
      // 10 and 110.
      return qb_answer_numbers(ep, xoffset_, yoffset_, xoffset_ + xextent_, yoffset_ + yextent_);
    case QB_P_Y_SCALE: ep.setNumberFormatted(yscale_, 8, 6, 0); return QBEvalStatus::kOk;
    case QB_P_X_OFFSET: ep.setInt(xoffset_); return QBEvalStatus::kOk;
    case QB_P_Y_OFFSET: ep.setInt(yoffset_); return QBEvalStatus::kOk;
    case QB_P_X_EXTENT: ep.setInt(xextent_); return QBEvalStatus::kOk;
    case QB_P_Y_EXTENT: ep.setInt(yextent_); return QBEvalStatus::kOk;
    // Both page answers are at least 1, so a program without page comments counts as a single
    // page.
    case QB_P_CURRENT_PAGE: ep.setInt(std::max<uint16_t>(current_page_, 1)); return QBEvalStatus::kOk;
    case QB_P_PAGE_COUNT: ep.setInt(std::max<uint16_t>(page_count_, 1)); return QBEvalStatus::kOk;
    default: return QBControl::getProperty(part, property, ep, index, effective);
  }
}

// The helpers below convert the value and report bad input; a case that fails returns before the
// final redraw. `changed` starts true and is lowered only where a case can tell that nothing
// differed.
QBEvalStatus QBEPS::setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                                const QBString& index, bool effective) {
  auto text = [&]() {
    if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) return QBString();
    // An array, or a number that cannot be turned into text, counts as empty text.
    return value.kind == QB_VALUE_ARRAY ? QBString() : value.getString();
  };
  auto flag = [&](uint32_t mask, bool& changed) {
    bool on = false;
    if (!value.getBoolean(on, 0, 0, kBadBoolean)) return false;
    // The comparison must come before setFlag, which overwrites the old bit.
    changed = ((flags_ & mask) != 0) != on;
    setFlag(on, mask);
    return true;
  };
  auto number16 = [&](int16_t& field) {
    int32_t v = 0;
    if (!value.getInt32(v, 0, 0, kBadNumber)) return false;
    // The range is checked before the narrowing cast, and a refused value leaves the field as it
    // was.
    if (v < INT16_MIN || v > INT16_MAX) {
      QBexecerrors.add(kBadNumber, 0, 0, text());
      return false;
    }
    field = static_cast<int16_t>(v);
    return true;
  };
  // A scale of 0 or less would map the page onto nothing.
  auto positive = [&](double& scale) {
    // `scale` can be overwritten even when the value is then refused, so callers pass a local
    // variable and not the member.
    if (!value.getReal(scale, 0, 0, kBadNumber)) return false;
    if (!(scale > 0)) {
      QBexecerrors.add(kBadNumber, 0, 0, text());
      return false;
    }
    return true;
  };
  bool changed = true;
  switch (property) {
    case QB_P_SHOW_BORDER:
    case QB_P_TRAVERSAL_ON: {
      const QBEvalStatus status = QBControl::setProperty(part, property, value, name, index, effective);
      // Either border changes the inner rectangle, so the page has to be fitted again even though
      // the outer size is the same.
      if (status == QBEvalStatus::kOk) fitScale();
      return status;
    }
    case QB_P_POST_SCRIPT: {
      const QBString program = text();
      QBOwnedText copy(engine_alloc_array<char>(uint64_t{program.length} + 1));
      if (copy == nullptr) return QBEvalStatus::kError;
      if (program.length != 0) memcpy(copy.get(), program.sptr, program.length);
      // The stored size counts the NUL here, unlike after an import.
      takeProgram(std::move(copy), program.length, program.length + 1);
      setPostScript();
      fitScale();
      break;
    }
    case QB_P_ANGLE:
      if (!number16(angle_)) return QBEvalStatus::kError;
      break;
    case QB_P_PROLOG: {
      const QBString given = text();
      char* copy = nullptr;
      if (given.length != 0) {
        copy = util_clone_text(given);
        if (copy == nullptr) return QBEvalStatus::kError;
      }
      // Empty text is kept as a null prolog. The old one is released only now, after the copy has
      // succeeded.
      prolog_.reset(copy);
      break;
    }
    case QB_P_RETAIN_IMAGE:
      if (!flag(QB_EPS_RETAIN_IMAGE, changed)) return QBEvalStatus::kError;
      break;
    case QB_P_RETAIN_POST_SCRIPT:
      if (!flag(QB_EPS_RETAIN_POSTSCRIPT, changed)) return QBEvalStatus::kError;
      break;
    case QB_P_SCALE: {
      double scale = 0;
      if (!positive(scale)) return QBEvalStatus::kError;
      // Sets both directions without refitting, since fitScale would replace the scale just given.
      xscale_ = yscale_ = scale;
      break;
    }
    case QB_P_SCALE_INDEPENDENTLY:
      if (!flag(QB_EPS_SCALE_INDEPENDENTLY, changed)) return QBEvalStatus::kError;
      // Refitting only on a real change keeps the present scales when the flag is set to the value
      // it already has.
      if (changed) fitScale();
      break;
    case QB_P_BOUNDING_BOX: {
      int16_t left = 0, top = 0, right = 0, bottom = 0;
      const QBString given = text();
      if (!util_parse_rect(given, left, top, right, bottom)) {
        QBexecerrors.add(kBadRect, 0, 0, given);
        return QBEvalStatus::kError;
      }
      // The subtraction is made in 32 bits: from -30000 to 30000 is 60000, too much for a signed
      // 16-bit value but fine for an extent. A reversed or empty box becomes one point.
      const uint16_t width = extent16(int32_t{right} - left);
      const uint16_t height = extent16(int32_t{bottom} - top);
      changed = left != xoffset_ || top != yoffset_ || width != xextent_ || height != yextent_;
      if (!changed) break;
      xoffset_ = left;
      yoffset_ = top;
      xextent_ = width;
      yextent_ = height;
      fitScale();
      break;
    }
    case QB_P_X_SCALE:
    case QB_P_Y_SCALE: {
      double scale = 0;
      if (!positive(scale)) return QBEvalStatus::kError;
      if (property == QB_P_X_SCALE) {
        xscale_ = scale;
        // The extent is recomputed so that scale and rectangle still agree: 200 pixels at 0.5
        // points each and scale 2 give 50. The 0.5 rounds to the nearest point.
        xextent_ = extent16(rect_.width * pointsPerPixelX() / scale + 0.5);
      } else {
        yscale_ = scale;
        yextent_ = extent16(rect_.height * pointsPerPixelY() / scale + 0.5);
      }
      // A scale for one direction only has meaning when the two are independent, so the flag is
      // switched on with it.
      flags_ |= QB_EPS_SCALE_INDEPENDENTLY;
      break;
    }
    case QB_P_X_OFFSET:
      if (!number16(xoffset_)) return QBEvalStatus::kError;
      break;
    case QB_P_Y_OFFSET:
      if (!number16(yoffset_)) return QBEvalStatus::kError;
      break;
    case QB_P_X_EXTENT:
    case QB_P_Y_EXTENT: {
      int16_t extent = 0;
      if (!number16(extent)) return QBEvalStatus::kError;
      (property == QB_P_X_EXTENT ? xextent_ : yextent_) = extent16(extent);
      fitScale();
      break;
    }
    case QB_P_CURRENT_PAGE: {
      uint16_t page = 0;
      if (!value.getUInt16(page, 0, 0, kBadNumber)) return QBEvalStatus::kError;
      // A page out of range is pulled to the nearest one, so page 9 of 5 becomes 5 and page 0
      // becomes 1.
      current_page_ = std::clamp<uint16_t>(page, 1, std::max<uint16_t>(page_count_, 1));
      break;
    }
    default: return QBControl::setProperty(part, property, value, name, index, effective);
  }
  // Cases that return early, such as the border properties, do not reach this redraw.
  if (changed && isOpen()) redraw(rect_, true);
  return QBEvalStatus::kOk;
}

// The mouse.

bool QBEPS::mouseDown(uint16_t button) { return toolMouseDown(button); }

// Presses and releases are both handed to the tool handling and its answer is passed on; no click
// is treated here.
bool QBEPS::mouseUp(uint16_t button) { return toolMouseUp(button, false); }

// Drawing.

void QBEPS::drawPlaceholder(QBDrawContext& dc, const QBRectangle& inner) const {
  // An empty area would put the far corner before the near one.
  if (inner.width == 0 || inner.height == 0) return;
  static const uint8_t kDash[2] = {4, 4};
  dc.setForeground(dc.getWhite());
  dc.fillRect(inner);
  dc.setForeground(dc.getBlack());
  dc.setDashes(0, kDash, 2);
  dc.setLineAttributes(0, QB_LINE_ON_OFF_DASH, QB_CAP_FLAT, QB_JOIN_BEVEL);
  // The last pixel lies inside the area, so x 10 with width 100 ends at 109. The sum is made in 32
  // bits and capped, as coordinates have 16.
  const int16_t right = static_cast<int16_t>(std::min<int32_t>(int32_t{inner.x} + inner.width - 1, INT16_MAX));
  const int16_t bottom = static_cast<int16_t>(std::min<int32_t>(int32_t{inner.y} + inner.height - 1, INT16_MAX));
  dc.drawLine(inner.x, inner.y, right, bottom);
  dc.drawLine(inner.x, bottom, right, inner.y);
  // Solid lines are restored because the borders are drawn next with the same context.
  dc.setLineAttributes(0, QB_LINE_SOLID, QB_CAP_FLAT, QB_JOIN_BEVEL);
}

// Paints from back to front: background, page, border, focus border, handles. Later layers may
// cover earlier ones, so the order must stay.
void QBEPS::draw(QBDrawContext& dc, const QBRectangle& dirty) {
  const QBRectangle inner = innerRect();
  if ((flags_ & QB_FLAG_OPAQUE) != 0) {
    setDrawColor(dc, QB_SLOT_BACK, false, false);
    dc.fillRect(inner);
  }
  // While the object is being moved or resized the placeholder replaces the preview.
  const bool editing = (state_ & (QB_CSTATE_MOVING | QB_CSTATE_RESIZING)) != 0;
  if (!editing && preview_ != nullptr) {
    // The preview fills the inner rectangle, clipped to it.
    preview_->setRect(inner);
    const QBRectangle clip = util_intersect_rects(dirty, inner);
    if (clip.width != 0 && clip.height != 0) {
      dc.setClip(clip);
      preview_->draw(dc, clip);
      // The caller's clip must be put back, or the borders outside the inner rectangle would be
      // cut off.
      dc.setClip(dirty);
    }
  } else {
    drawPlaceholder(dc, inner);
  }
  if ((flags_ & QB_FLAG_SHOW_BORDER) != 0) {
    // The border starts inside the focus border, by the same inset innerRect uses, so it does not
    // run into the page.
    const QBRectangle bordered = (flags_ & QB_FLAG_TRAVERSAL_ON) != 0 ? util_inset_rect(rect_, QB_FOCUS_BORDER_WIDTH) : rect_;
    if ((flags_ & QB_FLAG_THREE_D) != 0) {
      draw3DBorder(dc, bordered, 2, border_width_);
    } else {
      drawBorder(dc, bordered, border_width_);
    }
  }
  if ((state_ & QB_STATE_FOCUSED) != 0) drawFocusBorder(dc, rect_, QB_FOCUS_BORDER_WIDTH);
  if ((state_ & QB_STATE_SELECTED) != 0) drawHandles(dc);
}
