// Custom properties, the getProp and setProp handlers that may stand in for them, the
// custom property sets, and the properties array.
#include <cstring>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/globals.h"
#include "core/script/expression.h"
#include "core/script/globals.h"
#include "core/values/globals.h"
#include "core/script/handler.h"
#include "core/script/handlerlist.h"
#include "core/script/keywords.h"
#include "core/script/parameter.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/base/object_properties.h"

namespace {

// Reads and writes script-defined properties, which live in a linked list of named tables starting
// at props_. The head of the list is the current set, and one set without a name serves as the
// default. getCustom and setCustom first sort out built-in names, then offer the access to a
// script handler through offerPropertyHandler, and turn to the stored tables if no handler took
// it. getSetProperty and setSetProperty work on whole sets: their keys, their contents, which one
// is current and which exist. propertyArray is separate and collects built-in properties into a
// new array, from a key list for the object's type.
constexpr uint16_t kGetPropHandler = 3;
constexpr uint16_t kSetPropHandler = 4;

// A built-in property word standing alone, or null.
const QBKeyword* builtin_property(const QBString& text) {
  const QBKeyword* keyword = keyword_lookup(QB_TABLE_MAIN, text.sptr, text.length);
  return keyword != nullptr && keyword->type == QB_KT_PROPERTY ? keyword : nullptr;
}

// "name[index]": the part before the first "[" is the name, the rest less its last
// character the index.
void split_index(QBString& name, QBString& index) {
  // With "a[b]" the bracket is at 1, `before` is 1 and `rest` is 2, so the index is the one
  // character "b". With "a[" `rest` is 0, and the test keeps the length from wrapping below zero.
  const char* open = name.length != 0 ? static_cast<const char*>(memchr(name.sptr, '[', name.length)) : nullptr;
  if (open == nullptr) return;
  const uint32_t before = static_cast<uint32_t>(open - name.sptr);
  const uint32_t rest = name.length - before - 1;
  index = QBString(open + 1, rest != 0 ? rest - 1 : 0);
  name = QBString(name.sptr, before);
}

// Leaves the value in `ep` as text; a number is written with the format settings that `ep`
// carries. Other kinds give an empty text and still count as success, so false means that the
// copying itself failed.
bool copy_value(QBExecPoint& ep, const QBElement& value) {
  switch (value.kind) {
    case QB_VALUE_NUMBER:
      ep.setNumberFormatted(value.number, ep.numberFormatWidth, ep.numberFormatDecimals, ep.numberFormatForced);
      return ep.numberToString();
    case QB_VALUE_STRING:
    case QB_VALUE_BOTH:
      return ep.copyString(value.text, value.textLength);
    default:
      ep.clear();
      return true;
  }
}

// The text of a value as a handler parameter; an array passes as the empty text.
QBString text_of(const QBExecPoint& value) {
  return value.kind == QB_VALUE_ARRAY ? QBString() : value.getString();
}

// Restores the globals that a getProp or setProp call changes, on every way out.
class PropertyCallScope {
 public:
  // The old globals are saved before the body replaces them. The object has to outlive the scope,
  // because the destructor writes to it.
  explicit PropertyCallScope(QBObject& object)
      : object_(object), default_stack_(QBdefaultstack), target_(QBtargetobject) {
    QBdefaultstack = object.getStack();
    QBtargetobject = &object;
    object.setState(true, QB_STATE_PROPERTY_HANDLER);
  }
  ~PropertyCallScope() {
    // The bit can simply be cleared, with no old value to restore, because offerPropertyHandler
    // turns back before making a scope if it is already set.
    object_.setState(false, QB_STATE_PROPERTY_HANDLER);
    QBdefaultstack = default_stack_;
    QBtargetobject = target_;
  }
  PropertyCallScope(const PropertyCallScope&) = delete;
  PropertyCallScope& operator=(const PropertyCallScope&) = delete;

 private:
  QBObject& object_;
  QBObject* default_stack_;
  QBObject* target_;
};

}  // namespace

// Calls the script's handler for a property, with `value` null for a read. kNotHandled sends the
// caller on to the stored value, while kError ends the access.
QBMessageStatus QBObject::offerPropertyHandler(uint16_t kind, const QBString& name, const QBString& index,
                                   QBExecPoint* value) {
  // Inside its own getProp or setProp handler an object reaches the stored value.
  if ((state_ & QB_STATE_PROPERTY_HANDLER) != 0 || QBlockmessages) return QBMessageStatus::kNotHandled;
  // The handler may delete the current set: its name is copied first.
  QBExecPoint handler_name;
  QBParameter first;
  QBParameter second;
  // With a named current set a plain property counts as an element of that set. If "prefs" is
  // current, "size" calls the handler "prefs" with "size" as its parameter, just as prefs[size]
  // does in the other branch.
  if (props_ != nullptr && props_->getName().length != 0 && index.length == 0) {
    if (!handler_name.copyString(props_->getName().sptr, props_->getName().length)) return QBMessageStatus::kError;
    first.setText(name);
  } else {
    if (!handler_name.copyString(name.sptr, name.length)) return QBMessageStatus::kError;
    first.setText(index);
  }
  if (value != nullptr) {
    // `second` is filled for a write alone, so a getProp handler gets one parameter and a setProp
    // handler two.
    second.setText(text_of(*value));
    first.next = &second;
  }
  PropertyCallScope scope(*this);
  const QBMessageStatus status = handleMessage(kind, handler_name.getString(), &first, true, visitsBackgrounds());
  // `second` is destroyed before `first`, so the link between the two locals is cut while both
  // still exist.
  first.next = nullptr;
  return status;
}

// `ep` brings the property's name in and takes the answer out. A property that is not stored
// answers with empty text and no error.
QBEvalStatus QBObject::getCustom(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index_given,
                                 bool effective) {
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return QBEvalStatus::kError;
  // The name is needed after `ep` is cleared for the answer, so it moves to storage of its own.
  QBExecPoint name_copy;
  if (!name_copy.copyString(ep.text, ep.length)) return QBEvalStatus::kError;
  QBString name = name_copy.getString();
  QBString index = index_given;
  // Here the name is a text worked out by the script, so it may be a built-in word or carry its
  // index in brackets. The built-in test sees the whole text, before it is split.
  if (property == QB_CUSTOM_PROPERTY_EXPRESSION) {
    if (const QBKeyword* keyword = builtin_property(name)) {
      ep.clear();
      return getProperty(part, keyword->code, ep, QBString(), effective);
    }
    split_index(name, index);
  }
  // Has to happen after the built-in test and before the lookups: the ways out that find nothing
  // return `ep` as it is here.
  ep.clear();
  const QBMessageStatus status = offerPropertyHandler(kGetPropHandler, name, index, nullptr);
  if (status == QBMessageStatus::kError) return QBEvalStatus::kError;
  if (status == QBMessageStatus::kHandled) {
    // A handler that ran without leaving a result object answers with the empty text set above.
    return QBresult == nullptr || copy_value(ep, QBresult->getValue()) ? QBEvalStatus::kOk : QBEvalStatus::kError;
  }
  // Without an index the name is a key in the current set. With one, the name picks the set and
  // the index is the key in it.
  QBVariable* set = index.length == 0 ? props_ : findPropertySet(name);
  const QBElement* element = set != nullptr ? set->lookupElement(index.length == 0 ? name : index, false, false)
                                            : nullptr;
  if (element == nullptr) return QBEvalStatus::kOk;
  return copy_value(ep, *element) ? QBEvalStatus::kOk : QBEvalStatus::kError;
}

// Follows the same order as getCustom: built-in word, then handler, then stored table. The name
// arrives apart from `value`, which holds what is to be stored.
QBEvalStatus QBObject::setCustom(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name_given,
                                 const QBString& index_given, bool effective) {
  QBString name = name_given;
  QBString index = index_given;
  if (property == QB_CUSTOM_PROPERTY_EXPRESSION) {
    if (const QBKeyword* keyword = builtin_property(name)) {
      return setProperty(part, keyword->code, value, QBString(), QBString(), effective);
    }
    split_index(name, index);
  }
  const QBMessageStatus status = offerPropertyHandler(kSetPropHandler, name, index, &value);
  if (status == QBMessageStatus::kError) return QBEvalStatus::kError;
  // The handler stands in for the store, so nothing is written here; a script that wants the value
  // kept sets it from inside the handler, where the state bit lets it through.
  if (status == QBMessageStatus::kHandled) return QBEvalStatus::kOk;
  // An element takes a text, so an array is refused. The test follows the handler call, which
  // therefore still sees an array, as an empty parameter.
  if (value.kind == QB_VALUE_ARRAY) {
    QBexecerrors.addExec(QB_EE_ARRAY_INDEX, 0, 0);
    return QBEvalStatus::kError;
  }
  // Creates what is absent, unlike getCustom, so writing to prefs[size] also makes the set
  // "prefs".
  QBVariable* set = index.length == 0 ? ensureDefaultSet() : ensurePropertySet(name);
  if (set == nullptr) return QBEvalStatus::kError;
  // ensureDefaultSet returns the nameless set, which need not be the current one. The write
  // belongs in the current set, at the head of the list.
  if (index.length == 0) set = props_;
  return set->setElement(index.length == 0 ? name : index, value.getString()) ? QBEvalStatus::kOk
                                                                              : QBEvalStatus::kError;
}

// Compares names without regard to case. An empty name finds the default set, wherever it stands
// in the list.
QBVariable* QBObject::findPropertySet(const QBString& name) const {
  for (QBVariable* set = props_; set != nullptr; set = set->getNext()) {
    if (util_equal_nocase(set->getName(), name)) return set;
  }
  return nullptr;
}

QBVariable* QBObject::ensureDefaultSet() {
  if (props_ == nullptr) {
    // The first set of an object has no name and is current from the start.
    props_ = new QBVariable;
    return props_;
  }
  return findPropertySet(QBString());
}

QBVariable* QBObject::ensurePropertySet(const QBString& name) {
  // Called for its effect: it makes props_ non-null, which the insertion below depends on.
  if (ensureDefaultSet() == nullptr) return nullptr;
  if (QBVariable* set = findPropertySet(name)) return set;
  QBVariable* set = new QBVariable;
  if (set == nullptr || !set->copyName(name)) {
    delete set;
    return nullptr;
  }
  // The new set goes in second place, so that the current set stays at the head. Adding "b" to the
  // list default, "a" gives default, "b", "a".
  set->setNext(props_->getNext());
  props_->setNext(set);
  return set;
}

QBEvalStatus QBObject::getSetProperty(uint16_t property, QBExecPoint& ep, const QBString& index) {
  switch (property) {
    case QB_P_CUSTOM_KEYS:
    case QB_P_CUSTOM_PROPERTIES: {
      QBVariable* set = index.length != 0 ? findPropertySet(index) : props_;
      // An index names the set to read; without one the current set is read. A set that does not
      // exist reads the same as an empty one, and reading does not create it.
      if (set == nullptr || set->getElementCount() == 0) {
        ep.clear();
        return QBEvalStatus::kOk;
      }
      if (property == QB_P_CUSTOM_KEYS) return set->keysAsLines(ep) ? QBEvalStatus::kOk : QBEvalStatus::kError;
      // A copy: a handler may delete or replace the set while the value is in use.
      QBVariable* copy = new QBVariable;
      if (copy == nullptr || !copy->copyCtor(*set)) {
        delete copy;
        return QBEvalStatus::kError;
      }
      ep.setArray(copy, true);
      return QBEvalStatus::kOk;
    }
    case QB_P_CUSTOM_PROPERTY_SET:
      ep.clear();
      if (props_ == nullptr) return QBEvalStatus::kOk;
      return qb_answer_text(ep, props_->getName());;
    default: {  // customPropertySets
      ep.clear();
      bool first = true;
      for (QBVariable* set = props_; set != nullptr; set = set->getNext()) {
        // The default set has no name to list and would leave a blank line.
        if (set->getName().length == 0) continue;
        if (!ep.appendWithSeparator(set->getName(), QB_SEPARATOR_LF, first)) return QBEvalStatus::kError;
        first = false;
      }
      return QBEvalStatus::kOk;
    }
  }
}

// Takes the same index rule as getSetProperty. Clearing looks a set up without creating it, while
// storing something creates it if needed.
QBEvalStatus QBObject::setSetProperty(uint16_t property, QBExecPoint& value, const QBString& index) {
  // An array becomes empty text here, so giving one as the custom keys clears the set.
  const QBString text = text_of(value);
  switch (property) {
    case QB_P_CUSTOM_KEYS: {
      if (text.length == 0) {
        QBVariable* set = index.length != 0 ? findPropertySet(index) : props_;
        if (set != nullptr) set->clear(false);
        return QBEvalStatus::kOk;
      }
      // With no index this makes sure that a list exists; the current set is picked just below.
      QBVariable* set = index.length != 0 ? ensurePropertySet(index) : ensureDefaultSet();
      if (set == nullptr) return QBEvalStatus::kError;
      if (index.length == 0) set = props_;
      // The new table is built aside, so that running out of memory changes nothing.
      QBVariable keys;
      if (!keys.makeTable(8)) return QBEvalStatus::kError;
      const char* line = text.sptr;
      const char* const end = text.sptr + text.length;
      while (line < end) {
        const char* stop = static_cast<const char*>(memchr(line, '\n', static_cast<size_t>(end - line)));
        if (stop == nullptr) stop = end;
        const QBString key(line, static_cast<uint32_t>(stop - line));
        line = stop + 1;
        if (key.length == 0) continue;
        // A key that stays keeps its value, a new key gets empty text, and an unlisted one is
        // dropped. With a=1 and b=2 stored, the lines "b" and "c" leave b=2 and an empty c.
        const QBElement* old = set->lookupElement(key, false, false);
        QBExecPoint kept;
        if (old != nullptr && !copy_value(kept, *old)) return QBEvalStatus::kError;
        if (!keys.setElement(key, kept.getString())) return QBEvalStatus::kError;
      }
      // The set object stays in the list with its name, and just its table is replaced.
      set->adoptTable(keys);
      return QBEvalStatus::kOk;
    }
    case QB_P_CUSTOM_PROPERTIES: {
      // Anything but an array empties the set, and a set that does not exist is not created for
      // that.
      if (value.kind != QB_VALUE_ARRAY || value.array == nullptr) {
        QBVariable* set = index.length != 0 ? findPropertySet(index) : props_;
        if (set != nullptr) set->clear(false);
        return QBEvalStatus::kOk;
      }
      QBVariable* set = index.length != 0 ? ensurePropertySet(index) : ensureDefaultSet();
      if (set == nullptr) return QBEvalStatus::kError;
      if (index.length == 0) set = props_;
      // The value may be the very set it is assigned to, and then there is nothing to change.
      if (set == value.array) return QBEvalStatus::kOk;
      QBVariable copy;
      // The copy is finished before the set is touched, so a failure leaves the old contents in
      // place.
      if (!copy.copyTable(*value.array)) return QBEvalStatus::kError;
      set->adoptTable(copy);
      return QBEvalStatus::kOk;
    }
    case QB_P_CUSTOM_PROPERTY_SET: {
      // Guarantees a head to compare with, and a default set to be found when the text is empty.
      if (ensureDefaultSet() == nullptr) return QBEvalStatus::kError;
      QBVariable* previous = nullptr;
      QBVariable* set = props_;
      while (set != nullptr && !util_equal_nocase(set->getName(), text)) {
        previous = set;
        set = set->getNext();
      }
      // Already current. Past this test a set that was found has one before it, so `previous` is
      // not null where it is used.
      if (set == props_) return QBEvalStatus::kOk;
      if (set != nullptr) {
        previous->setNext(set->getNext());
      } else {
        // Choosing an unknown name creates an empty set under it.
        set = new QBVariable;
        if (set == nullptr || !set->copyName(text)) {
          delete set;
          return QBEvalStatus::kError;
        }
      }
      // Moving a set to the head is what makes it current. With default, "a", "b" in the list,
      // choosing "b" gives "b", default, "a".
      set->setNext(props_);
      props_ = set;
      return QBEvalStatus::kOk;
    }
    default: {  // customPropertySets
      // The new list is built first: a set named twice is taken once, and what the
      // list does not name is deleted only after everything is in place.
      QBVariable* fresh = nullptr;
      QBVariable* last = nullptr;
      // Appends to the new list. The old link is cut first, or the rest of the old list would come
      // along with the set.
      auto add = [&fresh, &last](QBVariable* set) {
        set->setNext(nullptr);
        if (last == nullptr) {
          fresh = set;
        } else {
          last->setNext(set);
        }
        last = set;
      };
      // Unlinks the named set from the old list and hands it over with its contents, or returns
      // null. What stays on props_ has not been claimed by the new list.
      auto take = [this](const QBString& name) -> QBVariable* {
        QBVariable* previous = nullptr;
        for (QBVariable* set = props_; set != nullptr; previous = set, set = set->getNext()) {
          if (!util_equal_nocase(set->getName(), name)) continue;
          if (previous == nullptr) {
            props_ = set->getNext();
          } else {
            previous->setNext(set->getNext());
          }
          return set;
        }
        return nullptr;
      };
      auto free_list = [](QBVariable* list) {
        while (list != nullptr) {
          // The link is read before the set that holds it is deleted.
          QBVariable* next = list->getNext();
          delete list;
          list = next;
        }
      };
      // The default set is taken though the text can't name it, and goes first. After a successful
      // assignment it is therefore the current set, whichever was current before.
      QBVariable* default_set = take(QBString());
      if (default_set == nullptr) default_set = new QBVariable;
      if (default_set == nullptr) return QBEvalStatus::kError;
      add(default_set);
      bool ok = true;
      const char* line = text.sptr;
      const char* const end = text.sptr + text.length;
      while (ok && line < end) {
        const char* stop = static_cast<const char*>(memchr(line, '\n', static_cast<size_t>(end - line)));
        if (stop == nullptr) stop = end;
        const QBString name(line, static_cast<uint32_t>(stop - line));
        line = stop + 1;
        if (name.length == 0) continue;
        bool listed = false;
        for (QBVariable* set = fresh; set != nullptr; set = set->getNext()) {
          // Without this check a name given twice would not be found by `take` the second time,
          // since its set has already moved, and an empty double would be made.
          if (util_equal_nocase(set->getName(), name)) listed = true;
        }
        if (listed) continue;
        // With default, "a", "b" stored and the lines "b", "c", "b", the new list becomes default,
        // "b", "c". "b" keeps its contents, "c" starts empty, and "a" is left on props_.
        QBVariable* set = take(name);
        if (set == nullptr) {
          set = new QBVariable;
          if (set == nullptr || !set->copyName(name)) {
            delete set;
            ok = false;
            break;
          }
        }
        add(set);
      }
      // `last` is set here, because the default set was added before the loop. The joined list
      // starts with the default set.
      if (!ok) {
        // Out of memory: the sets taken so far go back, nothing is lost.
        last->setNext(props_);
        props_ = fresh;
        return QBEvalStatus::kError;
      }
      // By now props_ holds just the sets that the text did not name.
      free_list(props_);
      props_ = fresh;
      return QBEvalStatus::kOk;
    }
  }
}

namespace {

// The keys of the properties array, per object type.
const char* const kStackKeys[] = {
    "altId", "alwaysBuffer", "cantAbort", "cantDelete", "cantModify", "colors", "decorations",
    "destroyStack", "destroyWindow", "dynamicPaths", "externals", "hcAddressing", "icon", "iconic",
    "mainStack", "maxHeight", "maxWidth", "menubar", "minHeight", "minWidth", "name", "passkey",
    "password", "patterns", "rect", "resizable", "scroll", "size", "stackFiles", "startUpIconic",
    "style", "substacks", "textFont", "textSize", "textStyle", "title", "visible", "windowManagerPlace"};
const char* const kCardKeys[] = {"altId", "borderWidth", "cantDelete", "colors", "defaultButton",
                                 "id", "marked", "name", "number", "showBorder", "textFont",
                                 "textSize", "textStyle", "threeD"};
const char* const kGroupKeys[] = {
    "altId", "borderWidth", "cantDelete", "cantSelect", "colors", "hilitedButton", "hScrollbar",
    "id", "label", "lockLoc", "margins", "name", "number", "patterns", "radioBehavior", "rect",
    "showBorder", "showName", "tabGroupBehavior", "textFont", "textSize", "textStyle", "threeD",
    "toolTip", "traversalOn", "visible", "vScrollbar"};
const char* const kButtonKeys[] = {
    "accelKey", "accelMods", "accelText", "altId", "armed", "armedIcon", "armBorder", "armFill",
    "autoArm", "autoHilite", "borderWidth", "cantSelect", "colors", "default", "disabled",
    "disabledIcon", "family", "hilited", "hiliteBorder", "hiliteFill", "hilitedIcon", "icon", "id",
    "ink", "label", "labelWidth", "layer", "lockLoc", "margins", "menuHistory", "menuLines",
    "menuMouseButton", "menuMode", "menuName", "mnemonic", "name", "number", "opaque", "patterns",
    "rect", "shadow", "shadowOffset", "sharedHilite", "showBorder", "showHilite", "showIcon",
    "showName", "style", "textAlign", "textFont", "textSize", "textStyle", "threeD", "toolTip",
    "traversalOn", "visible", "visitedIcon"};
const char* const kFieldKeys[] = {
    "altId", "autoHilite", "autoTab", "borderWidth", "cantSelect", "colors", "disabled",
    "dontSearch", "dontWrap", "firstIndent", "fixedLineHeight", "hGrid", "hilitedLines", "hScroll",
    "hScrollbar", "htmlText", "id", "ink", "layer", "listBehavior", "lockLoc", "lockText", "margins",
    "multipleHilites", "name", "noncontiguousHilites", "number", "opaque", "patterns", "rect",
    "scrollbarWidth", "shadow", "shadowOffset", "sharedText", "showBorder", "showLines", "style",
    "tabStops", "textAlign", "textFont", "textHeight", "textSize", "textStyle", "threeD",
    "threeDHilite", "toggleHilites", "toolTip", "traversalOn", "vGrid", "visible", "vScroll",
    "vScrollbar", "wideMargins"};
const char* const kImageKeys[] = {
    "altId", "alwaysBuffer", "borderWidth", "cantSelect", "colors", "currentFrame", "disabled",
    "dontDither", "fileName", "frameCount", "hotSpot", "id", "ink", "layer", "lockLoc", "name",
    "number", "opaque", "palindromeFrames", "rect", "repeatCount", "showBorder", "size", "threeD",
    "toolTip", "visible", "xHot", "yHot"};
const char* const kGraphicKeys[] = {
    "altId", "angle", "arcAngle", "arrowSize", "borderWidth", "cantSelect", "colors", "dashes",
    "disabled", "dontResize", "endArrow", "filled", "id", "ink", "label", "layer", "lineSize",
    "lockLoc", "markerDrawn", "markerFilled", "markerPoints", "name", "number", "points",
    "polySides", "opaque", "patterns", "rect", "roundRadius", "showBorder", "showName",
    "startArrow", "style", "textFont", "textSize", "textStyle", "threeD", "toolTip", "visible",
    "markerLineSize", "startAngle"};
const char* const kScrollbarKeys[] = {
    "altId", "borderWidth", "cantSelect", "colors", "disabled", "endValue", "id", "layer",
    "lineInc", "lockLoc", "name", "number", "numberFormat", "opaque", "orientation", "pageInc",
    "patterns", "rect", "showBorder", "showValue", "startValue", "style", "textFont", "textSize",
    "textStyle", "threeD", "thumbPosition", "toolTip", "traversalOn", "visible", "thumbSize"};
const char* const kPlayerKeys[] = {
    "altId", "borderWidth", "callbacks", "cantSelect", "colors", "disabled", "endTime", "fileName",
    "id", "layer", "lockLoc", "looping", "name", "number", "opaque", "patterns", "playRate",
    "playSelection", "rect", "showBadge", "showBorder", "showController", "showSelection",
    "startTime", "textFont", "textSize", "textStyle", "threeD", "toolTip", "traversalOn", "visible"};
const char* const kEPSKeys[] = {
    "borderWidth", "boundingBox", "cantSelect", "colors", "currentPage", "disabled", "id", "layer",
    "lockLoc", "name", "number", "opaque", "pageCount", "patterns", "postScript", "prolog", "rect",
    "retainImage", "retainPostScript", "scale", "scaleIndependently", "showBorder", "threeD",
    "toolTip", "visible", "xExtent", "xOffset", "xScale", "yExtent", "yOffset", "xScale", "yScale"};
const char* const kPaletteKeys[] = {"name", "id", "selectedColor", "rect"};
const char* const kAudioClipKeys[] = {"playLoudness", "playDestination", "size"};
const char* const kVideoClipKeys[] = {"dontRefresh", "frameRate", "scale", "size"};

// A null `keys` stands for a type without a properties array.
struct KeyList {
  const char* const* keys;
  uint32_t count;
};

// The length comes from the array's type, so a key added to a table needs no count changed
// elsewhere.
template <size_t N>
constexpr KeyList list_of(const char* const (&keys)[N]) {
  return {keys, static_cast<uint32_t>(N)};
}

// A new object type needs a case here; until then it takes the default, and propertyArray leaves
// its result alone.
KeyList keys_of_type(uint16_t type) {
  switch (type) {
    case QB_TYPE_STACK: return list_of(kStackKeys);
    case QB_TYPE_CARD: return list_of(kCardKeys);
    case QB_TYPE_GROUP: return list_of(kGroupKeys);
    case QB_TYPE_BUTTON: return list_of(kButtonKeys);
    case QB_TYPE_FIELD: return list_of(kFieldKeys);
    case QB_TYPE_IMAGE: return list_of(kImageKeys);
    case QB_TYPE_GRAPHIC: return list_of(kGraphicKeys);
    case QB_TYPE_SCROLLBAR: return list_of(kScrollbarKeys);
    case QB_TYPE_PLAYER: return list_of(kPlayerKeys);
    case QB_TYPE_EPS: return list_of(kEPSKeys);
    case QB_TYPE_COLORPALETTE: return list_of(kPaletteKeys);
    case QB_TYPE_AUDIOCLIP: return list_of(kAudioClipKeys);
    case QB_TYPE_VIDEOCLIP: return list_of(kVideoClipKeys);
    default: return {nullptr, 0};
  }
}

// The property a key of the array reads: "name" the short name, "title" and "label"
// the label.
uint16_t key_property(const char* key) {
  // "name" is settled before the keyword table is asked, so it reads the short name and not
  // whatever property the table holds for that word.
  if (strcmp(key, "name") == 0) return QB_SHORT_NAME;
  const QBKeyword* keyword = keyword_lookup(QB_TABLE_MAIN, key, static_cast<uint32_t>(strlen(key)));
  // Zero means that the word is no property, and propertyArray then stores an empty text under it.
  return keyword != nullptr && keyword->type == QB_KT_PROPERTY ? keyword->code : 0;
}

}  // namespace

// Reads the listed properties one by one through getProperty and stores them as text. `ep` is set
// at the very end, so an early return leaves it as it came in.
void QBObject::propertyArray(QBExecPoint& ep) {
  const KeyList list = keys_of_type(getType());
  if (list.keys == nullptr) return;
  QBVariable* array = new QBVariable;
  if (array == nullptr || !array->makeTable(64)) {
    delete array;
    return;
  }
  {
    // A property that fails leaves its key empty, without an error.
    QBErrorSuppressor quiet;
    for (uint32_t i = 0; i < list.count; ++i) {
      QBExecPoint value;
      const uint16_t property = key_property(list.keys[i]);
      // An element holds text, so a property that answers with an array is stored as empty, like
      // one that fails. The test for 0 comes first, so getProperty is not called without a
      // property.
      if (property == 0 || getProperty(0, property, value, QBString(), false) == QBEvalStatus::kError ||
          value.kind == QB_VALUE_ARRAY) {
        value.clear();
      }
      // setElement is given text, so a number is converted first, and one that can't be converted
      // is stored as empty.
      if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) value.clear();
      // Failing to store a key gives up the whole array, not just that key, so a script does not
      // receive a partial one.
      if (!array->setElement(QBString::fromCString(list.keys[i]), value.getString())) {
        delete array;
        return;
      }
    }
  }
  ep.setArray(array, true);
}
