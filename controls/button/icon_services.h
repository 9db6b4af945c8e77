// QBIconServices: what a button needs of the image it shows as an icon. The image
// layer lies above the controls, so it implements this and installs it in
// QBiconservices (controls/button/globals.h); a button finds the image itself among
// its stack's objects (type 51) and holds it as a control.
#pragma once

#include <cstdint>

class QBControl;
class QBDrawContext;
class QBListNode;

class QBIconServices {
 public:
  QBIconServices() = default;
  QBIconServices(const QBIconServices&) = delete;
  QBIconServices& operator=(const QBIconServices&) = delete;
  virtual ~QBIconServices() = default;

  // The user is told of changes (imageChanged) and of the image's end
  // (imageDeleted) until it leaves; false when memory ran out.
  virtual bool addUser(QBControl* image, QBListNode* user) = 0;
  virtual void removeUser(QBControl* image, QBListNode* user) = 0;
  // The size of the pixels the image shows (0 x 0 without pixels).
  virtual void shownSize(QBControl* image, uint16_t& width, uint16_t& height) = 0;
  // Draws the image centred on the point with its ink.
  virtual void drawCentered(QBControl* image, QBDrawContext& dc, int32_t cx, int32_t cy) = 0;
  // A new image that belongs to no stack, showing the bytes of a GIF file (null when
  // memory ran out), and its end.
  virtual QBControl* makeGifImage(const uint8_t* bytes, uint32_t length) = 0;
  virtual void deleteImage(QBControl* image) = 0;
};
