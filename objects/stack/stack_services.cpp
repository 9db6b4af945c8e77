#include "objects/stack/stack_services.h"

#include "objects/base/globals.h"
#include "objects/base/object_services.h"
#include "objects/stack/stack.h"

namespace {

// The stack an object belongs to, or null when its chain ends elsewhere.
QBStack* stack_of(const QBObject* object) {
  if (object == nullptr) return nullptr;
  return dynamic_cast<QBStack*>(const_cast<QBObject*>(object)->getStack());
}

class QBStackServices final : public QBObjectServices {
 public:
  QBObject* findControlById(const QBObject* holder, uint32_t id) override {
    QBStack* stack = stack_of(holder);
    return stack != nullptr ? stack->findControlById(0, id) : nullptr;
  }
  QBObject* findImageById(const QBObject* requester, uint32_t id) override {
    QBStack* stack = stack_of(requester);
    return stack != nullptr ? stack->findControlById(QB_TYPE_IMAGE, id) : nullptr;
  }
  // Images that make pattern pixmaps are not part of the engine yet.
  bool makePattern(QBObject* image, QBDrawable*& pixmap, QBColor*& colors, uint16_t& count) override {
    (void)image;
    (void)pixmap;
    (void)colors;
    (void)count;
    return false;
  }
  bool getFontEntry(const QBObject* object, uint16_t font_index, const char*& name, uint16_t& size,
                    uint16_t& style, QBFontMetrics*& font) override {
    QBStack* stack = stack_of(object);
    if (stack == nullptr || font_index >= stack->getFontCount()) return false;
    const QBStackFont& entry = stack->getFonts()[font_index];
    name = entry.name != nullptr ? entry.name : "";
    size = entry.size;
    style = entry.style;
    font = entry.font;
    return true;
  }
  // The platform fonts are the dispatcher's font list, which resolves them on first use.
  QBFontMetrics* getDefaultFont() override { return nullptr; }
  QBObject* getDefaultStack() override { return QBdefaultstack; }
};

QBStackServices stack_services;

}  // namespace

void stack_connect_services() { QBobjectservices = &stack_services; }
