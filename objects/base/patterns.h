// QBPatternlist: the pattern cache. A pattern slot of an object names an image by id;
// drawing needs a display pixmap made from that image. The cache (the ring
// QBpatterns) makes one pixmap per image and counts its holders, so every object with
// the same pattern shares one pixmap and one set of allocated colours. Objects take
// pixmaps when they open and give them back when they close.
#pragma once

#include <cstdint>

#include "core/base/listnode.h"

struct QBDrawable;
class QBObject;
struct QBColor;

class QBPatternlist : public QBListNode {
 public:
  explicit QBPatternlist(QBObject* image);
  QBPatternlist(const QBPatternlist&) = delete;
  QBPatternlist& operator=(const QBPatternlist&) = delete;
  // Frees the pixmap and each of its colours through the display, and the colour
  // array; the element leaves its ring.
  ~QBPatternlist() override;

  // The pixmap of the image with that id, made on first use; the requesting object's
  // stack is searched for the image. Null when no image has that id or its pixmap
  // could not be made; the object then draws the slot as if it had no pattern.
  static QBDrawable* get(uint32_t image_id, const QBObject* requester);
  // Gives a pixmap back and clears the caller's pointer; the last holder's release
  // deletes the element. A cleared pointer does nothing; a pixmap that no element
  // holds is left as it is.
  static void release(QBDrawable*& pixmap);
  // Deletes every element (start-up and shutdown).
  static void clear();
  // An image is going away: the elements made from it forget it, so that no element
  // points at a deleted image. Their pixmaps stay valid for their holders until they
  // release them; the next get for that id looks for the image again.
  static void forgetImage(const QBObject* image);

  // One more holder for the image id: the first one lets the image make the pixmap.
  // False when the element is not for that id (or its image is gone) or the pixmap
  // could not be made.
  bool acquire(uint32_t image_id, QBDrawable*& pixmap);
  // One holder less when the element holds that pixmap; false otherwise.
  bool drop(const QBDrawable* pixmap);
  bool hasNoUsers() const { return users_ == 0; }
  uint16_t getUsers() const { return users_; }
  const QBObject* getImage() const { return image_; }

 private:
  // Takes the element out of QBpatterns and deletes it.
  void destroy();

  QBObject* image_;                  // borrowed: the image the pattern was made from; null once it is deleted
  uint32_t image_id_;                // the key of the cache
  QBDrawable* pixmap_ = nullptr;     // owned through the display; made at the first acquire
  QBColor* colors_ = nullptr;        // owned: the colours allocated for the pixmap
  uint16_t color_count_ = 0;
  uint16_t users_ = 0;
};
