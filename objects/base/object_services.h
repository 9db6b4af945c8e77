// QBObjectServices: what the object base asks of the classes that are built on it:
// the stacks, which find their objects by id and keep the font tables, and the
// images, which make pattern pixmaps. The stack and image code installs one
// implementation in QBobjectservices (objects/globals.h); until then lookups by id find nothing.
#pragma once

#include <cstdint>

struct QBDrawable;
class QBFontMetrics;
class QBObject;
struct QBColor;

class QBObjectServices {
 public:
  QBObjectServices() = default;
  QBObjectServices(const QBObjectServices&) = delete;
  QBObjectServices& operator=(const QBObjectServices&) = delete;
  virtual ~QBObjectServices() = default;

  // The control or group with that id among all controls of the stack of `holder`;
  // null when there is none.
  virtual QBObject* findControlById(const QBObject* holder, uint32_t id) = 0;
  // The image with that id in the stack of `requester`; null when there is none.
  virtual QBObject* findImageById(const QBObject* requester, uint32_t id) = 0;
  // Lets the image make a pattern pixmap and allocate its colours. The colour array
  // becomes the caller's (engine allocator), to free through the display and
  // engine_delete. False, with nothing to free, when the pixmap could not be made.
  virtual bool makePattern(QBObject* image, QBDrawable*& pixmap, QBColor*& colors, uint16_t& count) = 0;

  // The entry of the font table of the object's stack: name (borrowed from the
  // table), size, style word and platform font. False when the table has no entry
  // of that index.
  virtual bool getFontEntry(const QBObject* object, uint16_t font_index, const char*& name, uint16_t& size,
                            uint16_t& style, QBFontMetrics*& font) = 0;
  // The dispatcher's font of the engine defaults ("helvetica", 14, plain).
  virtual QBFontMetrics* getDefaultFont() = 0;
  // QBdefaultstack: where the font of an object without owner comes from.
  virtual QBObject* getDefaultStack() = 0;
  // The object's layer on its card (controls inside groups counted too); false
  // when it lies on no card.
  virtual bool getLayer(QBObject* object, uint16_t& layer) = 0;
  // The object's number among the controls of its type on its card (with the
  // stack's hcAddressing, among those of its own level, card or background); false
  // when it lies on no card.
  virtual bool getNumber(QBObject* object, uint16_t& number) = 0;
  // Its card moves the object to that layer; false when the card refused or there
  // is none.
  virtual bool relayer(QBObject* object, uint16_t layer) = 0;
};
