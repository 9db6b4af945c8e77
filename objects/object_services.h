// QBObjectServices: what the object base asks of the classes that are built on it:
// the stacks, which find their objects by id and keep the font tables, and the
// images, which make pattern pixmaps. The stack and image code installs one
// implementation in QBobjectservices (objects/globals.h); until then lookups by id find nothing.
#pragma once

#include <cstdint>

class QBDrawable;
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
};
