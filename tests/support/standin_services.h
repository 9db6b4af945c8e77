// Stand-ins for what stacks and images give the object base, until they exist: a
// QBObjectServices whose "stack" is one flat list of objects, and an image object
// that tells the pattern cache when it goes away.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "objects/base/object_services.h"
#include "support/test_object.h"

class QBStandInServices : public QBObjectServices {
 public:
  // Installs itself in QBobjectservices; the destructor puts back what was there.
  QBStandInServices();
  ~QBStandInServices() override;

  // Controls and groups (type 45 and above) are found by findControlById, images by
  // findImageById; the holder or requester is not looked at.
  std::vector<QBObject*> objects;  // borrowed from the test
  // One line per request: "findControl 7", "findImage 200", "makePattern 200".
  std::vector<std::string> calls;
  bool fail_patterns = false;  // makePattern answers false
  // The stack's font table, indexed by font index; the fonts are whatever the test
  // hands out (only compared).
  struct FontEntry {
    std::string name;
    uint16_t size;
    uint16_t style;
    QBFontMetrics* font;
  };
  std::vector<FontEntry> fonts;
  QBFontMetrics* default_font = nullptr;  // the dispatcher's
  QBObject* default_stack = nullptr;      // QBdefaultstack

  QBObject* findControlById(const QBObject* holder, uint32_t id) override;
  QBObject* findImageById(const QBObject* requester, uint32_t id) override;
  // A new 8 x 8 pixmap of QBscreen with two allocated colours.
  bool makePattern(QBObject* image, QBDrawable*& pixmap, QBColor*& colors, uint16_t& count) override;
  bool getFontEntry(const QBObject* object, uint16_t font_index, const char*& name, uint16_t& size,
                    uint16_t& style, QBFontMetrics*& font) override;
  QBFontMetrics* getDefaultFont() override { return default_font; }
  QBObject* getDefaultStack() override { return default_stack; }
  // No cards here.
  bool getLayer(QBObject* object, uint16_t& layer) override {
    (void)object;
    layer = 0;
    return false;
  }
  bool getNumber(QBObject* object, uint16_t& number) override {
    (void)object;
    number = 0;
    return false;
  }
  bool relayer(QBObject* object, uint16_t layer) override {
    (void)object;
    (void)layer;
    return false;
  }

 private:
  QBObjectServices* previous_;
};

class QBStandInImage : public QBTestObject {
 public:
  QBStandInImage(QBObject* owner, uint32_t id) : QBTestObject(QB_TYPE_IMAGE, "image", owner, id) {}
  ~QBStandInImage() override;
};
