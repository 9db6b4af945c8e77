// Writing and reading the htmlText of fields.
#include "controls/text/html.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "controls/field/field.h"
#include "controls/text/block.h"
#include "controls/text/paragraph.h"
#include "core/base/bytebuilder.h"
#include "core/base/chartable.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/graphics/color.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/base/object_services.h"
#include "objects/base/textstyle.h"
#include "objects/control/control_services.h"
#include "objects/control/globals.h"

namespace {

// The Latin-1 entity names of the codes 160 to 255.
constexpr const char* kLatinEntities[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// The style tags the writer writes, in the order it opens them.
struct StyleTag {
  const char* open;
  const char* close;
  uint16_t mask;   // flag bits, or the digit mask
  uint16_t value;  // the digit value for weight and width
};
// The order matters: openStyles walks the table forwards and closeStyles backwards, so tags opened
// together close in nested order. Weights and widths other than the ones listed have no tag.
constexpr StyleTag kStyleTags[] = {
    {"<expanded>", "</expanded>", QB_STYLE_WIDTH_MASK, 0x70},
    {"<condensed>", "</condensed>", QB_STYLE_WIDTH_MASK, 0x30},
    {"<threedbox>", "</threedbox>", QB_STYLE_THREEDBOX, QB_STYLE_THREEDBOX},
    {"<box>", "</box>", QB_STYLE_BOX, QB_STYLE_BOX},
    {"<u>", "</u>", QB_STYLE_UNDERLINE, QB_STYLE_UNDERLINE},
    {"<a>", "</a>", QB_STYLE_LINK, QB_STYLE_LINK},
    {"<strike>", "</strike>", QB_STYLE_STRIKEOUT, QB_STYLE_STRIKEOUT},
    {"<b>", "</b>", QB_STYLE_WEIGHT_MASK, 0x07},
    {"<i>", "</i>", QB_STYLE_ITALIC, QB_STYLE_ITALIC},
};

// Compares the whole masked digit, not single bits: a weight of 5 shares bits with 7 but is not
// bold.
bool has_tag(uint16_t style, const StyleTag& tag) { return (style & tag.mask) == tag.value; }

// What a paragraph's text is written with.
class HtmlWriter {
 public:
  // The holder's own font is the baseline. Face, size and style are written where a block differs
  // from it, so text in the field's own font carries no tags for them.
  HtmlWriter(QBObject& holder, QBByteBuilder& out) : holder_(holder), out_(out) {
    QBFontMetrics* font = nullptr;
    uint16_t height = 0;
    holder.getFontAttributes(base_name_, height, base_size_, base_style_, font);
  }

  bool write(const char* text) { return append(text, static_cast<uint32_t>(strlen(text))); }
  bool append(const char* text, uint32_t count) {
    bool too_long = false;
    return count == 0 || out_.appendBytes(text, count, too_long);
  }
  // Characters through the escape table; `quoted` also escapes the double quote (in
  // attribute values), `atStart` writes a leading space as an entity, since a reader
  // drops a space that opens a paragraph.
  bool escaped(const char* text, uint32_t count, bool quoted, bool atStart);
  bool paragraph(const QBParagraph& paragraph);

 private:
  bool closeStyles(uint16_t from, uint16_t to);
  bool openStyles(uint16_t from, uint16_t to);
  bool shiftTag(int16_t shift, bool open);

  QBObject& holder_;
  QBByteBuilder& out_;
  const char* base_name_ = nullptr;
  uint16_t base_size_ = 0;
  uint16_t base_style_ = 0;
};

// Plain characters are counted in `run` and appended in one piece when an escape or the end comes.
// For "a<b" the "<" finds run = 1, so "a" goes out, then "&lt;", and the "b" follows after the
// loop.
bool HtmlWriter::escaped(const char* text, uint32_t count, bool quoted, bool atStart) {
  uint32_t run = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char entity[16];
    const char* replacement = nullptr;
    // An attribute value takes only the four escapes its reader decodes; every other
    // character stands as it is between the quotes.
    if (quoted && c != '&' && c != '<' && c != '>' && c != '"') {
      ++run;
      continue;
    }
    // These codes have no entity name, so they go out as numbers: a tab becomes "&#9;".
    if (c < 32 || (c >= 127 && c < 160) || (c == ' ' && atStart && i == 0)) {
      snprintf(entity, sizeof entity, "&#%u;", c);
      replacement = entity;
    } else if (c == '&') {
      replacement = "&amp;";
    } else if (c == '<') {
      replacement = "&lt;";
    } else if (c == '>') {
      replacement = "&gt;";
    } else if (c == '"' && quoted) {
      replacement = "&quot;";
    } else if (c >= 160) {
      // The table starts at code 160, so byte 233 takes entry 73, "eacute".
      snprintf(entity, sizeof entity, "&%s;", kLatinEntities[c - 160]);
      replacement = entity;
    }
    if (replacement == nullptr) {
      ++run;
      continue;
    }
    if (!append(text + i - run, run) || !write(replacement)) return false;
    run = 0;
  }
  return append(text + count - run, run);
}

// Closes what `from` has and `to` lacks. A tag that stays in force is left open even if it was
// opened inside one that closes here; HtmlReader::pop can read such overlaps, since it looks for
// the tag by its code and not just at the top of the stack.
bool HtmlWriter::closeStyles(uint16_t from, uint16_t to) {
  for (size_t k = sizeof kStyleTags / sizeof kStyleTags[0]; k-- > 0;) {
    if (has_tag(from, kStyleTags[k]) && !has_tag(to, kStyleTags[k]) && !write(kStyleTags[k].close)) return false;
  }
  return true;
}

bool HtmlWriter::openStyles(uint16_t from, uint16_t to) {
  for (const StyleTag& tag : kStyleTags) {
    if (has_tag(to, tag) && !has_tag(from, tag) && !write(tag.open)) return false;
  }
  return true;
}

// Only the sign of the shift reaches the text. The reader gives every "<sub>" 4 and every "<sup>"
// -4, so other amounts are not kept.
bool HtmlWriter::shiftTag(int16_t shift, bool open) {
  if (shift == 0) return true;
  if (shift > 0) return write(open ? "<sub>" : "</sub>");
  return write(open ? "<sup>" : "</sup>");
}

// Walks the ring of blocks and remembers what is open, so that tags are written where something
// changes. For each block it closes the old shift and styles, replaces the font element, opens the
// new styles and shift, and then writes the content. In a plain field, "ab" followed by bold "cd"
// gives "ab<b>cd</b>".
bool HtmlWriter::paragraph(const QBParagraph& paragraph) {
  const QBBlock* blocks = const_cast<QBParagraph&>(paragraph).getBlocks();
  if (paragraph.length() == 0 || blocks == nullptr) return true;
  const char* text = paragraph.getText();
  bool font_open = false;
  const char* font_face = base_name_;
  uint16_t font_size = base_size_;
  QBColor fore_written;
  QBColor back_written;
  bool fore_open = false;
  bool back_open = false;
  uint16_t written_style = base_style_;
  int16_t written_shift = 0;
  const QBBlock* block = blocks;
  do {
    // An empty block is passed over without touching the tracked state, so it leaves no pair of
    // empty tags.
    if (block->getLength() > 0) {
      const char* face = base_name_;
      uint16_t size = base_size_;
      uint16_t style = base_style_;
      uint16_t index = 0;
      QBFontMetrics* font = nullptr;
      if (block->getFontIndex(index) && QBobjectservices != nullptr) {
        QBobjectservices->getFontEntry(&holder_, index, face, size, style, font);
      }
      const char* link = block->getLinkText();
      // A block with a link text gets its own anchor element below. Taking the link flag out here
      // keeps a bare "<a>" from being written around it.
      const uint16_t tag_style = link != nullptr ? static_cast<uint16_t>(style & ~QB_STYLE_LINK) : style;
      const QBColor* fore = block->getForeColor();
      const QBColor* back = block->getBackColor();
      int16_t shift = 0;
      block->getShift(shift);
      if (shift != written_shift && !shiftTag(written_shift, false)) return false;
      if (tag_style != written_style && !closeStyles(written_style, tag_style)) return false;
      // No colour matches only when none is open. Otherwise all three components are compared at
      // full width, so colours that differ just in their low bytes start a new font element
      // although their written digits are equal.
      auto same_color = [](const QBColor* a, bool open, const QBColor& b) {
        if (a == nullptr || !open) return a == nullptr && !open;
        return a->red == b.red && a->green == b.green && a->blue == b.blue;
      };
      const bool font_changed = !util_equal_nocase(QBString::fromCString(face), QBString::fromCString(font_face)) ||
                                size != font_size || !same_color(fore, fore_open, fore_written) ||
                                !same_color(back, back_open, back_written);
      // Face, size and both colours share one font element. A change in any of them closes it and
      // writes a complete new one, so font elements are not nested and the trackers need hold just
      // one set of values.
      if (font_changed) {
        if (font_open && !write("</font>")) return false;
        font_open = false;
        // Back to the baseline first: if the block needs no font element, these values already
        // describe the text that follows.
        font_face = base_name_;
        font_size = base_size_;
        fore_open = back_open = false;
        const bool other_face = !util_equal_nocase(QBString::fromCString(face), QBString::fromCString(base_name_));
        if (other_face || size != base_size_ || fore != nullptr || back != nullptr) {
          if (!write("<font")) return false;
          if (other_face && (!write(" face=\"") || !escaped(face, static_cast<uint32_t>(strlen(face)), true, false) ||
                             !write("\""))) {
            return false;
          }
          char attribute[48];
          if (size != base_size_) {
            snprintf(attribute, sizeof attribute, " size=\"%u\"", size);
            if (!write(attribute)) return false;
          }
          if (fore != nullptr) {
            // Two hex digits per component are written, so the low byte is dropped: 0x80FF comes
            // out as 80.
            snprintf(attribute, sizeof attribute, " color=\"#%02X%02X%02X\"", fore->red >> 8, fore->green >> 8,
                     fore->blue >> 8);
            if (!write(attribute)) return false;
            fore_written = *fore;
            fore_open = true;
          }
          if (back != nullptr) {
            snprintf(attribute, sizeof attribute, " bgcolor=\"#%02X%02X%02X\"", back->red >> 8, back->green >> 8,
                     back->blue >> 8);
            if (!write(attribute)) return false;
            back_written = *back;
            back_open = true;
          }
          if (!write(">")) return false;
          font_open = true;
          font_face = face;
          font_size = size;
        }
      }
      // Opened after the font element has been dealt with, so new style tags stand inside a font
      // element opened for the same block.
      if (tag_style != written_style && !openStyles(written_style, tag_style)) return false;
      written_style = tag_style;
      if (shift != written_shift && !shiftTag(shift, true)) return false;
      written_shift = shift;
      // The anchor opens and closes within one block. Two neighbouring blocks with the same link
      // therefore give two elements. The link flag decides between href and name, and the reader
      // sets the flag again just for href.
      if (link != nullptr) {
        if (!write((style & QB_STYLE_LINK) != 0 ? "<a href=\"" : "<a name=\"") ||
            !escaped(link, static_cast<uint32_t>(strlen(link)), true, false) || !write("\">")) {
          return false;
        }
      }
      if (const char* source = block->getImageSource()) {
        if (!write("<img src=\"") || !escaped(source, static_cast<uint32_t>(strlen(source)), true, false) ||
            !write("\">")) {
          return false;
        }
      } else if (!escaped(text + block->getOffset(), block->getLength(), false, block->getOffset() == 0)) {
        return false;
      }
      if (link != nullptr && !write("</a>")) return false;
    }
    block = qb_next(block);
  } while (block != blocks);
  // Closes in the reverse of the opening order, shift, styles, font, and brings the style back to
  // the baseline, so that no tag reaches into the next paragraph.
  if (!shiftTag(written_shift, false) || !closeStyles(written_style, base_style_)) return false;
  return !font_open || write("</font>");
}

// The reader.

enum HtmlRole : uint8_t { STYLE, TITLE, BREAK, BREAK_BLANK, PARAGRAPH, PRE, IGNORED, FONT, ANCHOR, IMAGE };

// What an element does and which settings it brings. A null face or a zero means that the element
// leaves that setting alone.
struct HtmlTag {
  const char* name;
  HtmlRole role;
  const char* face;
  uint16_t size;
  uint16_t style;
  int16_t shift;
};

constexpr uint16_t kBold = 0x07;
constexpr uint16_t kBoldItalic = 0x07 | QB_STYLE_ITALIC;

// The position in this table is the code under which a style is pushed and popped. Names must be
// lower case, because tag() lowers the name it reads before comparing.
constexpr HtmlTag kTags[] = {
    {"html", STYLE, nullptr, 0, 0, 0},         {"head", STYLE, nullptr, 0, 0, 0},
    {"body", STYLE, nullptr, 0, 0, 0},         {"address", STYLE, nullptr, 0, QB_STYLE_ITALIC, 0},
    {"h1", BREAK_BLANK, nullptr, 34, kBold, 0}, {"h2", BREAK_BLANK, nullptr, 24, kBold, 0},
    {"h3", BREAK_BLANK, nullptr, 18, kBold, 0}, {"h4", BREAK_BLANK, nullptr, 14, kBold, 0},
    {"h5", BREAK_BLANK, nullptr, 12, kBoldItalic, 0}, {"h6", BREAK_BLANK, nullptr, 10, kBold, 0},
    {"title", TITLE, nullptr, 0, 0, 0},        {"blockquote", BREAK_BLANK, nullptr, 0, 0, 0},
    {"p", PARAGRAPH, nullptr, 0, 0, 0},        {"br", BREAK, nullptr, 0, 0, 0},
    {"hr", BREAK, nullptr, 0, 0, 0},           {"pre", PRE, nullptr, 0, 0, 0},
    {"em", STYLE, nullptr, 0, QB_STYLE_ITALIC, 0}, {"var", STYLE, nullptr, 0, QB_STYLE_ITALIC, 0},
    {"cite", STYLE, nullptr, 0, QB_STYLE_ITALIC, 0}, {"font", FONT, nullptr, 0, 0, 0},
    {"big", STYLE, nullptr, 18, 0, 0},         {"small", STYLE, nullptr, 10, 0, 0},
    {"u", STYLE, nullptr, 0, QB_STYLE_UNDERLINE, 0}, {"i", STYLE, nullptr, 0, QB_STYLE_ITALIC, 0},
    {"strong", STYLE, nullptr, 0, kBold, 0},   {"b", STYLE, nullptr, 0, kBold, 0},
    {"code", STYLE, "courier", 0, 0, 0},       {"samp", STYLE, "courier", 0, 0, 0},
    {"kbd", STYLE, "courier", 0, 0, 0},        {"tt", STYLE, "courier", 0, 0, 0},
    {"key", STYLE, nullptr, 0, 0, 0},          {"dfn", STYLE, nullptr, 0, 0, 0},
    {"strike", STYLE, nullptr, 0, QB_STYLE_STRIKEOUT, 0}, {"li", BREAK, nullptr, 0, 0, 0},
    {"ul", IGNORED, nullptr, 0, 0, 0},         {"ol", IGNORED, nullptr, 0, 0, 0},
    {"menu", IGNORED, nullptr, 0, 0, 0},       {"dir", IGNORED, nullptr, 0, 0, 0},
    {"dl", IGNORED, nullptr, 0, 0, 0},         {"dt", BREAK, nullptr, 0, 0, 0},
    {"dd", BREAK, nullptr, 0, 0, 0},           {"a", ANCHOR, nullptr, 0, 0, 0},
    {"group", STYLE, nullptr, 0, 0, 0},        {"link", STYLE, nullptr, 0, 0, 0},
    {"img", IMAGE, nullptr, 0, 0, 0},          {"table", STYLE, nullptr, 0, 0, 0},
    {"tr", STYLE, nullptr, 0, 0, 0},           {"td", STYLE, nullptr, 0, 0, 0},
    {"th", STYLE, nullptr, 0, 0, 0},           {"caption", STYLE, nullptr, 0, 0, 0},
    {"sub", STYLE, nullptr, 0, 0, 4},          {"sup", STYLE, nullptr, 0, 0, -4},
    {"box", STYLE, nullptr, 0, QB_STYLE_BOX, 0}, {"threedbox", STYLE, nullptr, 0, QB_STYLE_THREEDBOX, 0},
    {"condensed", STYLE, nullptr, 0, 0x30, 0}, {"expanded", STYLE, nullptr, 0, 0x70, 0},
};

constexpr uint32_t kNameLimit = 72;
constexpr uint32_t kFaceLimit = 256;
// Settings nested deeper than this are ignored by push.
constexpr uint16_t kStackDepth = 10;

// A style: what a tag sets, or what is in force.
struct HtmlStyle {
  char face[kFaceLimit + 1] = {};
  uint16_t faceLength = 0;
  uint16_t size = 0;
  uint16_t style = 0;  // weight and width digits (0: none) and flag bits
  int16_t shift = 0;
  bool hasFore = false;
  bool hasBack = false;
  QBColor fore;
  QBColor back;

  // A longer face is cut to the limit; the array has one more byte for the terminator.
  void setFace(const char* text, uint32_t count) {
    if (count > kFaceLimit) count = kFaceLimit;
    memcpy(face, text, count);
    face[count] = '\0';
    faceLength = static_cast<uint16_t>(count);
  }
  // This style with the other's settings over it.
  void merge(const HtmlStyle& other) {
    if (other.faceLength > 0) setFace(other.face, other.faceLength);
    if (other.size != 0) size = other.size;
    // Flag bits add up, but weight and width are numbers and must be replaced whole. With 0x70 in
    // force, an inner 0x30 has to give 0x30; joining the bits would leave 0x70.
    const uint16_t digits = QB_STYLE_WEIGHT_MASK | QB_STYLE_WIDTH_MASK;
    uint16_t merged = static_cast<uint16_t>((style | other.style) & ~digits);
    merged |= (other.style & QB_STYLE_WEIGHT_MASK) != 0 ? other.style & QB_STYLE_WEIGHT_MASK : style & QB_STYLE_WEIGHT_MASK;
    merged |= (other.style & QB_STYLE_WIDTH_MASK) != 0 ? other.style & QB_STYLE_WIDTH_MASK : style & QB_STYLE_WIDTH_MASK;
    style = merged;
    // Shifts combine bit by bit, so nested tags keep the one shift the writer can
    // write back ("<sub>" inside "<sub>" is one "<sub>"; either inside the other is
    // "<sup>").
    shift = static_cast<int16_t>(shift | other.shift);
    if (other.hasFore) {
      hasFore = true;
      fore = other.fore;
    }
    if (other.hasBack) {
      hasBack = true;
      back = other.back;
    }
  }
};

// One run of a paragraph's text with the style it was read in.
struct HtmlRun {
  // Offsets into the reader's text_, with `end` just past the last character.
  uint32_t start;
  uint32_t end;
  HtmlStyle style;
  char* link;   // owned
  char* image;  // owned
};

class HtmlReader {
 public:
  HtmlReader(QBObject& holder, const QBString& input) : holder_(holder), in_(input) {
    QBFontMetrics* font = nullptr;
    uint16_t height = 0;
    holder.getFontAttributes(base_name_, height, base_size_, base_style_, font);
  }
  ~HtmlReader();
  HtmlReader(const HtmlReader&) = delete;
  HtmlReader& operator=(const HtmlReader&) = delete;

  bool read();
  // Clearing ring_ hands the paragraphs over; otherwise the destructor would delete them under the
  // caller.
  QBParagraph* take() {
    QBParagraph* ring = static_cast<QBParagraph*>(ring_);
    ring_ = nullptr;
    return ring;
  }
  char* takeLabel() { return label_.release(); }

 private:
  bool put(char c);
  bool flush();
  bool endParagraph(bool blank);
  bool makeParagraph();
  bool applyRun(QBParagraph& paragraph, const HtmlRun& run);
  void push(const HtmlStyle& style, uint16_t code);
  void pop(uint16_t code);
  HtmlStyle current() const;
  bool entity(uint32_t& at);
  bool tag(uint32_t& at);
  // False when memory ran out for a value: the tag would lose it.
  bool attributes(const char* text, uint32_t count, const HtmlTag& tag, HtmlStyle& style, char*& link,
                  char*& image, bool& any);
  bool setLink(const char* text, uint32_t count);

  QBObject& holder_;
  QBString in_;
  const char* base_name_ = nullptr;
  uint16_t base_size_ = 0;
  uint16_t base_style_ = 0;
  QBListNode* ring_ = nullptr;  // owned: the paragraphs made
  QBOwnedText text_;            // the paragraph being read
  uint32_t length_ = 0;
  uint32_t capacity_ = 0;
  // Text from here to length_ has no run yet. It takes the style and link in force at the next
  // flush.
  uint32_t flushed_ = 0;        // where the text not yet in a run starts
  HtmlRun* runs_ = nullptr;     // owned, with their texts
  uint32_t run_count_ = 0;
  uint32_t run_capacity_ = 0;
  struct Entry {
    HtmlStyle style;
    uint16_t code;
  } stack_[kStackDepth];
  uint16_t depth_ = 0;
  QBOwnedText link_;  // the link of the text being read
  QBOwnedText label_;
  // An offset into text_, so it is valid only until the paragraph is made; makeParagraph resets it
  // together with in_title_.
  uint32_t title_start_ = 0;
  bool in_title_ = false;  // a title element is open: its text becomes the label
  // While set, a line break in the input ends the paragraph instead of becoming a space.
  bool pre_ = false;
  // A line break was read as a space in this paragraph, so endParagraph may drop one space at its
  // end.
  bool line_end_ = false;
  // The last paragraph was ended by "</p>", so read() need not add an empty one at the end of the
  // input.
  bool closed_by_p_ = false;
  bool made_ = false;
  bool started_ = false;  // something came before: a first "<p>" is then no longer skipped
};

// Also the clean-up after a failed read: paragraphs not taken and the texts of runs not yet turned
// into a paragraph are freed here.
HtmlReader::~HtmlReader() {
  QBParagraph* ring = static_cast<QBParagraph*>(ring_);
  qb_delete_paragraphs(ring);
  for (uint32_t i = 0; i < run_count_; ++i) {
    engine_delete(runs_[i].link);
    engine_delete(runs_[i].image);
  }
  engine_delete(runs_);
}

// Merges from the outermost entry inwards, so an inner tag's settings win over those around it.
HtmlStyle HtmlReader::current() const {
  HtmlStyle style;
  for (uint16_t i = 0; i < depth_; ++i) style.merge(stack_[i].style);
  return style;
}

void HtmlReader::push(const HtmlStyle& style, uint16_t code) {
  if (depth_ == kStackDepth) return;
  stack_[depth_].style = style;
  stack_[depth_].code = code;
  ++depth_;
}

// Removes the nearest entry with this code, wherever it lies, and moves the ones above it down.
// After "<b><i></b>" the italic stays in force. A closing tag without a matching entry changes
// nothing.
void HtmlReader::pop(uint16_t code) {
  for (uint16_t i = depth_; i-- > 0;) {
    if (stack_[i].code != code) continue;
    for (uint16_t j = i; j + 1 < depth_; ++j) stack_[j] = stack_[j + 1];
    --depth_;
    return;
  }
}

bool HtmlReader::put(char c) {
  // A line longer than a paragraph holds goes on in the next one.
  if (length_ >= QB_PARAGRAPH_LIMIT && !endParagraph(false)) return false;
  // Keeps a byte to spare behind the text: the first block of 256 takes 255 characters, then the
  // size doubles.
  if (length_ + 1 >= capacity_) {
    const uint32_t wanted = capacity_ == 0 ? 256 : capacity_ * 2;
    if (!engine_realloc_block(text_, wanted)) return false;
    capacity_ = wanted;
  }
  // A zero byte would end the text early wherever it is handled as a C string, so it is stored as
  // a space.
  text_.get()[length_++] = c == '\0' ? ' ' : c;
  started_ = true;
  return true;
}

// Turns the text since the last run into a run with the style and link now in force. It must be
// called before the stack or link_ changes. In "ab<b>cd</b>" the opening tag makes run 0 to 2
// plain and the closing tag run 2 to 4 bold.
bool HtmlReader::flush() {
  if (length_ == flushed_) return true;
  if (run_count_ == run_capacity_) {
    const uint32_t wanted = run_capacity_ == 0 ? 8 : run_capacity_ * 2;
    void* block = engine_realloc(runs_, sizeof(HtmlRun) * wanted);
    if (block == nullptr) return false;
    runs_ = static_cast<HtmlRun*>(block);
    run_capacity_ = wanted;
  }
  HtmlRun& run = runs_[run_count_];
  run.start = flushed_;
  run.end = length_;
  run.style = current();
  run.link = link_ != nullptr ? util_clone_cstring(link_.get()) : nullptr;
  run.image = nullptr;
  // The count has not been raised yet, so the destructor does not look at this unfinished run.
  if (link_ != nullptr && run.link == nullptr) return false;
  ++run_count_;
  flushed_ = length_;
  return true;
}

// Turns a run's style into settings on the blocks of its range. Each setter can fail, and the
// first failure stops the rest.
bool HtmlReader::applyRun(QBParagraph& paragraph, const HtmlRun& run) {
  const HtmlStyle& s = run.style;
  bool ok = true;
  // A font entry names face, size and style together, so the parts that no tag set are filled in
  // from the holder's font. With none of them set, the range gets no font of its own.
  if (s.faceLength > 0 || s.size != 0 || s.style != 0) {
    const char* name = s.faceLength > 0 ? s.face : base_name_;
    const uint16_t size = s.size != 0 ? s.size : base_size_;
    uint16_t style = base_style_;
    // Any style from a tag replaces the holder's style entirely, with plain weight and width where
    // no tag set them. In a bold field, "<i>" therefore gives plain-weight italic.
    if (s.style != 0) {
      style = s.style;
      if ((style & QB_STYLE_WEIGHT_MASK) == 0) style |= QB_WEIGHT_PLAIN;
      if ((style & QB_STYLE_WIDTH_MASK) == 0) style |= QB_WIDTH_PLAIN << 4;
    }
    uint16_t index = 0;
    // If no font entry can be had, the text keeps the holder's font and reading goes on; this is
    // not counted as a failure.
    if (QBcontrolservices != nullptr &&
        QBcontrolservices->addFont(holder_.getStack(), name != nullptr ? name : "", size, style, index)) {
      ok = paragraph.applyToRange(run.start, run.end, [&](QBBlock& block) { return block.setFontIndex(index); });
    }
  }
  if (ok && s.hasFore) ok = paragraph.applyToRange(run.start, run.end, [&](QBBlock& block) { return block.setForeColor(&s.fore, nullptr); });
  if (ok && s.hasBack) ok = paragraph.applyToRange(run.start, run.end, [&](QBBlock& block) { return block.setBackColor(&s.back, nullptr); });
  if (ok && s.shift != 0) ok = paragraph.applyToRange(run.start, run.end, [&](QBBlock& block) { return block.setShift(s.shift); });
  if (ok && run.link != nullptr) ok = paragraph.applyToRange(run.start, run.end, [&](QBBlock& block) { return block.setLinkText(run.link); });
  if (ok && run.image != nullptr) ok = paragraph.applyToRange(run.start, run.end, [&](QBBlock& block) { return block.setImageSource(run.image); });
  return ok;
}

// Builds a paragraph from text_ and the runs, adds it to the ring and empties both for the next
// one. When a step fails, the new paragraph is deleted and the runs keep their texts for the
// destructor to free.
bool HtmlReader::makeParagraph() {
  std::unique_ptr<QBParagraph> paragraph(new QBParagraph);
  if (paragraph == nullptr || !paragraph->setText(QBString(text_.get(), length_))) return false;
  for (uint32_t i = 0; i < run_count_; ++i) {
    if (!applyRun(*paragraph, runs_[i])) return false;
  }
  for (uint32_t i = 0; i < run_count_; ++i) {
    engine_delete(runs_[i].link);
    engine_delete(runs_[i].image);
  }
  run_count_ = 0;
  paragraph.release()->appendTo(ring_);
  made_ = true;
  // Only the length goes back to zero; the buffer and its capacity serve the next paragraph.
  length_ = flushed_ = 0;
  title_start_ = 0;
  // A title that a paragraph end interrupts is no longer a title, since its start offset means
  // nothing in the emptied buffer. Its "</title>" then does nothing.
  in_title_ = false;
  return true;
}

// Every way of ending a paragraph before the end of the input comes through here. With `blank`
// set, a second, empty paragraph follows, which the headings use for spacing.
bool HtmlReader::endParagraph(bool blank) {
  if (line_end_ && length_ > 0 && text_.get()[length_ - 1] == ' ') {
    // The dropped space may already be part of a run, so the flush mark and the last run are cut
    // back with it; a run must not reach past the text.
    --length_;
    if (flushed_ > length_) flushed_ = length_;
    if (run_count_ > 0 && runs_[run_count_ - 1].end > length_) runs_[run_count_ - 1].end = length_;
  }
  line_end_ = false;
  closed_by_p_ = false;
  if (!flush() || !makeParagraph()) return false;
  return !blank || makeParagraph();
}

// A null text ends the current link. Runs already flushed keep their own copies of it.
bool HtmlReader::setLink(const char* text, uint32_t count) {
  link_.reset();
  if (text == nullptr) return true;
  link_.reset(util_clone_text(QBString(text, count)));
  return link_ != nullptr;
}

bool HtmlReader::entity(uint32_t& at) {
  // at is on the "&".
  const char* s = in_.sptr;
  // Looks for the semicolon over a limited number of characters, so that a stray "&" does not
  // search the whole input.
  uint32_t end = at + 1;
  while (end < in_.length && s[end] != ';' && end - at - 1 < kNameLimit) ++end;
  const uint32_t name_length = end - at - 1;
  const char* name = s + at + 1;
  if (name_length > 0 && name[0] == '#') {
    uint32_t value = 0;
    uint32_t i = 1;
    // Stopping once the value passes 65535 keeps it from overflowing: the largest it can become is
    // 655359.
    while (i < name_length && qb_isdigit(static_cast<unsigned char>(name[i])) && value <= 65535) {
      value = value * 10 + static_cast<uint32_t>(name[i] - '0');
      ++i;
    }
    // Needs at least one digit and nothing but digits. "&#x41;" and "&#70000;" fail, and after the
    // "&#" their remaining characters are read as ordinary text. "&#233;" gives byte 233, while
    // "&#300;" passes here and becomes a space below.
    if (i < 2 || i != name_length || value > 65535) {
      // Not a number: "&#" stays text.
      at += 2;
      return put('&') && put('#');
    }
    // A code that no character of a paragraph may be becomes a space.
    const char c = value == 0 || value == 10 || value == 13 || value > 255 ? ' ' : static_cast<char>(value);
    at = end + 1;
    return put(c);
  }
  int found = -1;
  const QBString word(name, name_length);
  if (word.length == 3 && memcmp(name, "amp", 3) == 0) found = '&';
  if (word.length == 2 && memcmp(name, "lt", 2) == 0) found = '<';
  if (word.length == 2 && memcmp(name, "gt", 2) == 0) found = '>';
  if (word.length == 4 && memcmp(name, "quot", 4) == 0) found = '"';
  // Names are compared with their case, since "Eacute" and "eacute" are different characters. The
  // index gives the code: entry 73 is 233.
  for (int k = 0; found < 0 && k < 96; ++k) {
    if (strlen(kLatinEntities[k]) == name_length && memcmp(kLatinEntities[k], name, name_length) == 0) found = 160 + k;
  }
  // For an unknown name, or one that runs to the end of the input without a semicolon, just the
  // "&" is consumed as text and the rest is read normally.
  if (found < 0 || end >= in_.length) {
    at += 1;
    return put('&');
  }
  at = end + 1;
  return put(static_cast<char>(found));
}

// A value of an attribute with its entities decoded, into `out` (engine block).
char* decoded_value(const char* text, uint32_t count) {
  // Decoding can only shorten the text, so its own length plus the terminator is enough. The sum
  // is made in 64 bits so that it cannot wrap.
  char* out = engine_alloc_array<char>(uint64_t{count} + 1);
  if (out == nullptr) return nullptr;
  uint32_t n = 0;
  for (uint32_t i = 0; i < count; ++i) {
    static const struct {
      const char* name;
      char c;
    } kEscapes[] = {{"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
    bool replaced = false;
    for (const auto& escape : kEscapes) {
      const uint32_t length = static_cast<uint32_t>(strlen(escape.name));
      // Decoded text is not looked at again: "&amp;lt;" becomes "&lt;" and not "<".
      if (count - i >= length && memcmp(text + i, escape.name, length) == 0) {
        out[n++] = escape.c;
        // One less than the escape's length, because the loop adds one itself.
        i += length - 1;
        replaced = true;
        break;
      }
    }
    if (!replaced) out[n++] = text[i];
  }
  out[n] = '\0';
  return out;
}

// Reads name=value pairs into `style`, `link` and `image`. `any` is set by each pair, even one the
// tag does not know. The caller owns `link` and `image`, also after a failure, when an earlier
// pair may already have filled them.
bool HtmlReader::attributes(const char* text, uint32_t count, const HtmlTag& tag, HtmlStyle& style, char*& link,
                            char*& image, bool& any) {
  uint32_t at = 0;
  while (at < count) {
    while (at < count && qb_isspace(static_cast<unsigned char>(text[at]))) ++at;
    const uint32_t name_start = at;
    while (at < count && text[at] != '=' && !qb_isspace(static_cast<unsigned char>(text[at]))) ++at;
    const QBString name(text + name_start, at - name_start);
    while (at < count && qb_isspace(static_cast<unsigned char>(text[at]))) ++at;
    // A word without "=" has no value and is skipped; it does not set `any`.
    if (at >= count || text[at] != '=') {
      if (name.length == 0) ++at;
      continue;
    }
    ++at;
    while (at < count && qb_isspace(static_cast<unsigned char>(text[at]))) ++at;
    uint32_t value_start = at;
    // A quoted value may hold white space and runs to the next double quote, or to the end of the
    // tag if there is none. An unquoted one ends at white space.
    if (at < count && text[at] == '"') {
      value_start = ++at;
      while (at < count && text[at] != '"') ++at;
    } else {
      while (at < count && !qb_isspace(static_cast<unsigned char>(text[at]))) ++at;
    }
    char* value = decoded_value(text + value_start, at - value_start);
    if (at < count && text[at] == '"') ++at;
    if (value == nullptr) return false;
    any = true;
    const uint32_t length = static_cast<uint32_t>(strlen(value));
    if (tag.role == FONT && util_equal_nocase(name, QBString("face", 4))) {
      // A face is cut at its first comma, but for the mark of a two-byte font.
      const char* comma = strchr(value, ',');
      uint32_t keep = comma != nullptr ? static_cast<uint32_t>(comma - value) : length;
      // "courier,times" is cut to "courier", but a face ending in ",w" is exactly two characters
      // longer than the part before the comma and is kept whole.
      if (comma != nullptr && length - keep == 2 && (comma[1] == 'w' || comma[1] == 'W')) keep = length;
      style.setFace(value, keep);
    } else if (tag.role == FONT && util_equal_nocase(name, QBString("size", 4))) {
      // A signed size counts from 4: "+1" gives 5 and so 17, "-1" gives 3 and so 12.
      const bool relative = value[0] == '+' || value[0] == '-';
      int32_t n = 0;
      // The limit on n stops long digit strings before the number can overflow.
      for (const char* d = value + (relative ? 1 : 0); qb_isdigit(static_cast<unsigned char>(*d)) && n < 100000; ++d) {
        n = n * 10 + (*d - '0');
      }
      if (value[0] == '-') n = -n;
      if (relative) n += 4;
      static constexpr uint16_t kSizes[7] = {8, 10, 12, 14, 17, 20, 25};
      if (n < 1) n = 1;
      // 1 to 7 choose from the table and larger numbers stand for themselves, so size="14" as the
      // writer puts it comes back as 14. Zero and negative results were raised to 1, which gives
      // 8.
      style.size = n <= 7 ? kSizes[n - 1] : static_cast<uint16_t>(n > 65535 ? 65535 : n);
    } else if (tag.role == FONT && (util_equal_nocase(name, QBString("color", 5)) ||
                                    util_equal_nocase(name, QBString("bgcolor", 7)))) {
      const bool back = name.length == 7;
      QBColor color;
      char* color_name = nullptr;
      // A colour that cannot be parsed leaves the style as it was; the other attributes still
      // count.
      if (color_parse(QBString(value, length), color, color_name)) {
        color.flags = QB_COLOR_ALL;
        (back ? style.back : style.fore) = color;
        (back ? style.hasBack : style.hasFore) = true;
      }
      engine_delete(color_name);
    } else if (tag.role == ANCHOR && util_equal_nocase(name, QBString("href", 4))) {
      style.style |= QB_STYLE_LINK;
      // When a tag has several href or name values the last one wins, so the earlier text is freed
      // first.
      engine_delete(link);
      link = value;
      // The value now belongs to `link`; clearing the pointer keeps the delete at the end of the
      // loop from freeing it.
      value = nullptr;
    } else if (tag.role == ANCHOR && util_equal_nocase(name, QBString("name", 4))) {
      engine_delete(link);
      link = value;
      value = nullptr;
    } else if (tag.role == IMAGE && util_equal_nocase(name, QBString("src", 3))) {
      engine_delete(image);
      image = value;
      value = nullptr;
    }
    engine_delete(value);
  }
  return true;
}

// Handles one tag and moves `at` past it. The caller has checked that a character follows the "<",
// so the byte after it can be read here.
bool HtmlReader::tag(uint32_t& at) {
  const char* s = in_.sptr;
  const uint32_t open = at;
  // The tag ends at the first ">", even one inside quotes. The writer therefore has to escape ">"
  // in attribute values.
  const void* close = memchr(s + at, '>', in_.length - at);
  if (close == nullptr) {
    // A tag that never ends drops the rest.
    at = in_.length;
    return true;
  }
  const uint32_t end = static_cast<uint32_t>(static_cast<const char*>(close) - s);
  at = end + 1;
  // Comments and declarations are dropped up to that same ">".
  if (s[open + 1] == '!') return true;
  const bool closing = s[open + 1] == '/';
  uint32_t name_start = open + (closing ? 2 : 1);
  uint32_t name_end = name_start;
  while (name_end < end && !qb_isspace(static_cast<unsigned char>(s[name_end]))) ++name_end;
  char name[kNameLimit + 1];
  uint32_t name_length = name_end - name_start > kNameLimit ? kNameLimit : name_end - name_start;
  for (uint32_t i = 0; i < name_length; ++i) name[i] = static_cast<char>(qb_tolower(static_cast<unsigned char>(s[name_start + i])));
  name[name_length] = '\0';
  const HtmlTag* found = nullptr;
  uint16_t code = 0;
  for (const HtmlTag& each : kTags) {
    if (strcmp(each.name, name) == 0) {
      found = &each;
      break;
    }
    ++code;
  }
  // An unknown tag is dropped but the text inside it stays. It does not count as something that
  // came before, either.
  if (found == nullptr) return true;
  const bool first = !started_;
  started_ = true;
  HtmlStyle record;
  if (found->face != nullptr) record.setFace(found->face, static_cast<uint32_t>(strlen(found->face)));
  record.size = found->size;
  record.style = found->style;
  record.shift = found->shift;
  // Taken before the cases below end a paragraph, since that sets length_ back to zero.
  const bool has_text = length_ > 0;
  switch (found->role) {
    case STYLE:
      // The text read so far must get its run before the stack changes, or it would take the new
      // style.
      if (!flush()) return false;
      if (closing) {
        pop(code);
      } else {
        push(record, code);
      }
      return true;
    case TITLE:
      if (!closing) {
        // Makes a run boundary at the title's start, so the closing tag can remove the title's
        // runs without touching those before it.
        if (!flush()) return false;
        title_start_ = length_;
        in_title_ = true;
        return true;
      }
      // A closing tag without its opening one closes nothing.
      if (!in_title_) return true;
      in_title_ = false;
      if (!flush()) return false;
      label_.reset(util_clone_text(QBString(text_.get() + title_start_, length_ - title_start_)));
      if (label_ == nullptr) return false;
      // The title's text is now in the label, so it is taken out of the paragraph again.
      length_ = title_start_;
      if (flushed_ > length_) flushed_ = length_;
      // The runs of the title's text go with it.
      while (run_count_ > 0 && runs_[run_count_ - 1].start >= length_) {
        --run_count_;
        engine_delete(runs_[run_count_].link);
        engine_delete(runs_[run_count_].image);
      }
      if (run_count_ > 0 && runs_[run_count_ - 1].end > length_) runs_[run_count_ - 1].end = length_;
      return true;
    case PRE:
      if (!flush()) return false;
      pre_ = !closing;
      return true;
    case IGNORED:
      return true;
    case PARAGRAPH:
      if (closing) {
        // The end of a paragraph element always ends the paragraph; only white
        // space up to the next tag goes with it.
        if (!endParagraph(false)) return false;
        // Must follow endParagraph, which clears the flag.
        closed_by_p_ = true;
        while (at < in_.length && qb_isspace(static_cast<unsigned char>(s[at]))) ++at;
        return true;
      }
      // An opening "<p>" ends the text before it but makes no empty paragraph: "a<p>b" gives two
      // paragraphs, "<p>a" gives one.
      if (first || !has_text) return true;
      return endParagraph(false);
    case BREAK:
      // An opening break ends the paragraph even when it is empty, so "a<br><br>b" has a blank
      // line. The closing tag of such an element counts only if text is waiting.
      if (closing && !has_text) return true;
      return endParagraph(false);
    case BREAK_BLANK:
      // Runs before the push or pop, so each paragraph keeps its own style. "a<h1>b</h1>c" gives
      // "a", "", "b", "", "c", with only "b" in the heading's style.
      if (has_text && !endParagraph(true)) return false;
      if (!flush()) return false;
      if (closing) {
        pop(code);
      } else {
        push(record, code);
      }
      return true;
    case FONT:
    case ANCHOR:
    case IMAGE: {
      if (!flush()) return false;
      if (closing) {
        pop(code);
        // The flush above has already given the anchor's text its copy of the link, so clearing it
        // affects only what follows.
        if (found->role == ANCHOR) return setLink(nullptr, 0);
        return true;
      }
      char* link = nullptr;
      char* image = nullptr;
      bool any = false;
      const uint32_t attributes_start = name_end;
      // A value that memory ran out for fails the tag: the link and image go below.
      bool ok = attributes(s + attributes_start, end - attributes_start, *found, record, link, image, any);
      if (ok && found->role == ANCHOR) {
        // A bare "<a>", which the writer uses for link style without a link text, sets that style.
        // An anchor with just a name does not.
        if (!any) record.style |= QB_STYLE_LINK;
        if (link != nullptr) {
          link_.reset(link);
          link = nullptr;
        }
        push(record, code);
      } else if (ok && found->role == IMAGE) {
        // Without a source there is nothing to show, and the tag leaves no space behind.
        if (image != nullptr) {
          // One space stands for the image.
          push(record, code);
          // The flush above closed the earlier text, so this run covers just the one space and the
          // image set on it below applies to nothing else.
          ok = put(' ') && flush();
          pop(code);
          if (ok) {
            runs_[run_count_ - 1].image = image;
            image = nullptr;
          }
        }
      } else if (ok) {
        push(record, code);
      }
      // Frees what was not handed over; pointers that found an owner are null by now.
      engine_delete(link);
      engine_delete(image);
      return ok;
    }
  }
  return true;
}

// Splits the input into line breaks, entities, tags and plain characters. Each branch moves `at`
// forward itself, and false means that the whole read failed.
bool HtmlReader::read() {
  const char* s = in_.sptr;
  uint32_t at = 0;
  while (at < in_.length) {
    char c = s[at];
    // "\r\n" and a lone "\r" both count as one line break.
    if (c == '\r') {
      if (at + 1 < in_.length && s[at + 1] == '\n') ++at;
      c = '\n';
    }
    if (c == '\n') {
      ++at;
      if (pre_) {
        if (!endParagraph(false)) return false;
        continue;
      }
      line_end_ = true;
      c = ' ';
      // Steps back onto the line break, because the common path below moves past the character it
      // handles.
      --at;
    }
    // An "&" before white space or at the very end of the input is ordinary text.
    if (c == '&' && !(at + 1 < in_.length && qb_isspace(static_cast<unsigned char>(s[at + 1]))) && at + 1 < in_.length) {
      if (!entity(at)) return false;
      continue;
    }
    if (c == '<' && at + 1 < in_.length && !qb_isspace(static_cast<unsigned char>(s[at + 1]))) {
      if (!tag(at)) return false;
      continue;
    }
    ++at;
    // Drops the space that a line break between tags would leave at the start of a paragraph. Two
    // spaces in a row are both kept: the first one passes the test below, and by the second the
    // paragraph is no longer empty.
    if (c == ' ' && !pre_ && length_ == 0) {
      // A space that opens a paragraph goes, unless another follows.
      if (!(at < in_.length && s[at] == ' ')) continue;
    }
    if (!put(c)) return false;
  }
  if (!flush()) return false;
  // Empty input still gives one empty paragraph, and "a<br>" gives "a" and an empty one. After a
  // closing "</p>" with nothing behind it no more is added, so "<p>a</p>" stays one paragraph.
  if (length_ > 0 || !made_ || !closed_by_p_) return makeParagraph();
  return true;
}

}  // namespace

// Writes `first` to `last`, both included. `last` must be reachable from `first`, since meeting it
// is what ends the loop. When a write fails, `out` keeps what was written before.
bool html_export(QBObject& holder, const QBParagraph* first, const QBParagraph* last, QBByteBuilder& out) {
  HtmlWriter writer(holder, out);
  const QBParagraph* paragraph = first;
  for (;;) {
    if (paragraph != first && !writer.write("\n")) return false;
    if (!writer.write("<p>") || !writer.paragraph(*paragraph) || !writer.write("</p>")) return false;
    if (paragraph == last) return true;
    paragraph = qb_next(paragraph);
  }
}

// The caller takes over both the paragraphs and the label. The label is null if the text had no
// complete title or the read failed. After a successful read the ring has at least one paragraph,
// so a null result means failure.
QBParagraph* html_import(QBObject& holder, const QBString& text, char*& label) {
  label = nullptr;
  HtmlReader reader(holder, text);
  if (!reader.read()) return nullptr;
  label = reader.takeLabel();
  return reader.take();
}
