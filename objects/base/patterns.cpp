/*
 * Shares one display pixmap among the objects that use the same image as a pattern. A get finds
 * the ring element for the id or makes one, and counts a holder; a release finds the element by
 * its pixmap and deletes it with the last holder. All of them work on the global ring QBpatterns.
 */
#include "objects/base/patterns.h"

#include "core/display/display.h"
#include "core/display/globals.h"
#include "objects/base/object.h"
#include "objects/base/globals.h"
#include "objects/base/object_services.h"

namespace {

// The next element is fetched first because the visitor may destroy the current one. A visitor
// that does so must return true, since the loop's end is judged against the head.
template <class Visit>
void for_each_element(Visit visit) {
  QBPatternlist* element = QBpatterns;
  if (element == nullptr) return;
  do {
    QBPatternlist* next = qb_next(element);
    if (visit(element)) return;
    element = next;
  } while (element != QBpatterns);
}

}  // namespace

QBPatternlist::QBPatternlist(QBObject* image) : image_(image), image_id_(image->getId()) {}

QBPatternlist::~QBPatternlist() {
  if (QBscreen != nullptr) {
    if (pixmap_ != nullptr) QBscreen->freePixmap(pixmap_);
    for (uint16_t i = 0; i < color_count_; ++i) QBscreen->freeColor(colors_[i]);
  }
  engine_delete(colors_);
}

void QBPatternlist::destroy() {
  QBListNode* head = QBpatterns;
  // removeFrom works on a base-class pointer, so the head goes through a local and is stored back.
  removeFrom(head);
  QBpatterns = static_cast<QBPatternlist*>(head);
  delete this;
}

bool QBPatternlist::acquire(uint32_t image_id, QBDrawable*& pixmap) {
  if (image_ == nullptr || image_id != image_id_) return false;
  if (users_ == 0) {
    if (QBobjectservices == nullptr || !QBobjectservices->makePattern(image_, pixmap_, colors_, color_count_)) {
      // Cleared so that the destructor finds nothing to free after a failed attempt.
      pixmap_ = nullptr;
      colors_ = nullptr;
      color_count_ = 0;
      return false;
    }
  }
  // Holders are open objects: far fewer than 65,535 share one image.
  if (users_ == UINT16_MAX) return false;
  ++users_;
  pixmap = pixmap_;
  return true;
}

bool QBPatternlist::drop(const QBDrawable* pixmap) {
  if (pixmap == nullptr || pixmap != pixmap_ || users_ == 0) return false;
  --users_;
  return true;
}

QBDrawable* QBPatternlist::get(uint32_t image_id, const QBObject* requester) {
  QBDrawable* pixmap = nullptr;
  bool matched = false;
  for_each_element([&](QBPatternlist* element) {
    if (element->image_ == nullptr || element->image_id_ != image_id) return false;
    matched = true;
    element->acquire(image_id, pixmap);
    return true;
  });
  // A matching element settles the answer even if it gave no pixmap; no second element is made for
  // the image.
  if (matched || QBobjectservices == nullptr) return pixmap;
  QBObject* image = QBobjectservices->findImageById(requester, image_id);
  if (image == nullptr) return nullptr;
  QBPatternlist* element = new QBPatternlist(image);
  if (element == nullptr) return nullptr;
  if (!element->acquire(image_id, pixmap)) {
    delete element;
    return nullptr;
  }
  QBListNode* head = QBpatterns;
  element->appendTo(head);
  QBpatterns = static_cast<QBPatternlist*>(head);
  return pixmap;
}

void QBPatternlist::release(QBDrawable*& pixmap) {
  if (pixmap == nullptr) return;
  // The search goes by pixmap, so it also works after the image has been forgotten.
  for_each_element([&](QBPatternlist* element) {
    if (!element->drop(pixmap)) return false;
    pixmap = nullptr;
    if (element->hasNoUsers()) element->destroy();
    return true;
  });
}

void QBPatternlist::clear() {
  while (QBpatterns != nullptr) QBpatterns->destroy();
}

void QBPatternlist::forgetImage(const QBObject* image) {
  for_each_element([&](QBPatternlist* element) {
    if (element->image_ == image) element->image_ = nullptr;
    return false;
  });
}
