/*
 * Finds or makes the font for a request by walking a singly linked list whose entries own their
 * name copy and their font. New entries go to the end, so the earliest match wins. A font pointer
 * handed out is good until freePrinterFonts or clear deletes its entry.
 */
#include <memory>

#include "core/base/qbstring.h"
#include "core/display/display.h"
#include "core/display/font.h"
#include "core/display/globals.h"

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ascii_equal_nocase(const char* a, const char* b) {
  while (*a != '\0' && ascii_lower(*a) == ascii_lower(*b)) {
    ++a;
    ++b;
  }
  return *a == '\0' && *b == '\0';
}

}  // namespace

QBFontMetrics::~QBFontMetrics() = default;

QBFontEntry::~QBFontEntry() {
  delete font;
  engine_delete(name);
}

QBFontList::~QBFontList() { clear(); }

QBFontMetrics* QBFontList::getFont(const char* name, uint16_t size, uint16_t style, bool printer) {
  if (name == nullptr) name = "";
  // Ends at the null link after the last entry, or at first_ when the list is empty, so appending
  // needs no special case.
  QBFontEntry** tail = &first_;
  for (QBFontEntry* entry = first_; entry != nullptr; entry = entry->next) {
    if (entry->printer == printer && ascii_equal_nocase(entry->name, name) &&
        (size == 0 || (entry->size == size && entry->style == style))) {
      return entry->font;
    }
    tail = &entry->next;
  }
  // Until the release below, an early return deletes the entry with its name.
  std::unique_ptr<QBFontEntry> made = qb_new<QBFontEntry>();
  if (made == nullptr) return nullptr;
  made->name = util_clone_cstring(name);
  if (made->name == nullptr) return nullptr;
  made->size = size;
  made->style = style;
  made->printer = printer;
  made->font = QBscreen != nullptr ? QBscreen->createFont(name, size, style, printer) : new QBFontMetrics;
  if (made->font == nullptr) return nullptr;
  *tail = made.release();
  return (*tail)->font;
}

void QBFontList::freePrinterFonts() {
  QBFontEntry** link = &first_;
  while (*link != nullptr) {
    QBFontEntry* entry = *link;
    if (entry->printer) {
      *link = entry->next;
      delete entry;
    } else {
      // Moves on just when the entry stays; after a removal the same link already leads to the
      // next one.
      link = &entry->next;
    }
  }
}

void QBFontList::clear() {
  while (first_ != nullptr) {
    QBFontEntry* entry = first_;
    first_ = entry->next;
    delete entry;
  }
}
