// QBClipboard: the engine's internal clipboard, what was last cut or copied inside
// the engine. It holds objects (controls, groups, cards, stacks), each owned by the
// clipboard, detached from every card and with its stack as owner, or one text
// (paragraphs joined by line feeds, without their styles) that kills add to. Whenever
// something is put into it the display is told that the engine owns the platform
// clipboard. The one instance is QBclipboard.
#pragma once

#include <cstdint>

#include "objects/base/object.h"

// What an entry holds.
enum QBClipboardKind : uint32_t {
  QB_CLIPBOARD_KIND_NONE = 0,
  QB_CLIPBOARD_KIND_IMAGE = 1,
  QB_CLIPBOARD_KIND_OBJECT = 2,
  QB_CLIPBOARD_KIND_TEXT = 3,
};

class QBClipboard : public QBObjectWatcher {
 public:
  QBClipboard() = default;
  // Deletes what it still holds.
  ~QBClipboard() override;

  // Deletes every entry with lockMessages set for the time; the platform clipboard
  // loses what the entries gave it.
  void clear();
  // Deletes every entry as clear does, leaving the display alone (it may be gone:
  // the engine's reset and exit).
  void discard();
  bool isEmpty() const { return entries_ == nullptr; }
  // The objects held, in the order they were put in.
  uint16_t getCount() const;
  QBObject* getObject(uint16_t index) const;
  // Appends an entry that owns the object; an object that is no stack gets its stack
  // as owner. The display takes the platform clipboard. False when memory ran out:
  // the caller still owns the object then.
  bool putObject(QBObject* object);
  // Appends an entry that owns the image (the pixels of a paint selection): a paste
  // floats them in an image of the default stack's card. The display takes the
  // platform clipboard. False when memory ran out: the caller still owns the image.
  bool putImage(QBObject* image);
  // The first entry's image, or null.
  QBObject* getImage() const;
  // Text: an empty clipboard takes it as its one entry; one that holds text gets it
  // as a further paragraph. Callers clear the clipboard first unless they add to
  // held text. The field it came from is remembered, so that deleting the field
  // empties the clipboard. False when memory ran out.
  bool putText(const QBString& text, QBObject* field);
  // The held text less its last paragraph, when it has more than one.
  void dropLastParagraph();
  // The held text with carriage return and line feed between its paragraphs, owned
  // by the caller, and its length; null when the first entry holds no text.
  char* getText(uint32_t* length = nullptr) const;
  // Whether the entry's object is the object, or is owned by it.
  static bool refersTo(const QBObject* held, const QBObject* object);
  // Clears the clipboard when an entry refers to the object (a deleted field or
  // group, a stack that goes away), so that nothing held points at it afterwards.
  void forget(const QBObject* object);
  // The first entry's kind; an empty clipboard answers what the platform clipboard
  // holds (3 text, 1 image, 0 nothing).
  uint32_t getKind() const;
  // Each held object pastes a copy of itself into the default stack, in order; `out`
  // is the last copy; a held image floats in the card's last image (a new one over
  // the card when it has none), which is `out`; held text goes into the active
  // field. An empty clipboard pastes the platform clipboard: its image as a held one,
  // its text into the active field. An object other than a stack into a cantModify
  // default stack is refused with execution error 383 and ends the paste with false.
  // False too when there is nothing to paste.
  bool paste(QBObject*& out);

  // An object destroyed elsewhere: a held card lets go of its references to it.
  void objectDestroyed(QBObject* object) override;

 private:
  class Entry;
  const Entry* entryAt(uint16_t index) const;
  // Appends an entry that owns the object (an image's pixels when `image`).
  bool append(QBObject* object, bool image);
  // The display takes the platform clipboard with what the first entry holds in a
  // form other programs read: the text, the image as a PNG file, or nothing.
  void offer() const;
  // Pastes what the platform clipboard holds (the internal one is empty).
  static bool pastePlatform(QBObject*& out);
  // Pastes the held image into the default stack's card; the image that took it, or
  // null.
  static QBObject* pasteImage(QBObject* held);

  Entry* entries_ = nullptr;  // owned ring
  // Entries cleared while a paste was using them, deleted when it ends.
  Entry* retired_ = nullptr;  // owned ring
  uint32_t pasting_ = 0;      // pastes under way
};

extern QBClipboard QBclipboard;
