/*
 * Gives external libraries a table of callbacks that read and change fields, variables and
 * globals, redraw images and run script. Each callback first frees the number texts handed out
 * before and sets the status to failed, and sets it to handled only once its work has succeeded.
 * Returned texts and array keys are copies for the library. Byte values instead point into the
 * variable itself or into a shared list of number texts, so they must be used before the next
 * callback. Local variables are reached through QBcallpoint, the exec point of the running
 * handler.
 */
#include "objects/stack/external_callbacks.h"

#include <charconv>
#include <cstring>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/engine/globals.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/handlerlist.h"
#include "core/script/propertyids.h"
#include "core/script/statement.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/control/control.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"

namespace {

// Texts made for the bytes of numbers handed out (QBX_GET_VARIABLE_BYTES, QBX_GET_ARRAY):
// they live until the next callback or the external's return.
struct NumberTexts {
  char** texts = nullptr;  // owned array of capacity entries, count owned texts
  size_t count = 0;
  size_t capacity = 0;
};
// There is one list for all externals, so a callback made by a nested external also ends the bytes
// handed to the outer one.
NumberTexts number_texts;

void free_number_texts() {
  for (size_t i = 0; i < number_texts.count; ++i) engine_delete(number_texts.texts[i]);
  engine_delete(number_texts.texts);
  // Back to the empty state, so that a second call finds nothing to free.
  number_texts = NumberTexts{};
}

// Every callback starts here: the bytes handed out before are no longer valid.
int* begin(int* status) {
  free_number_texts();
  // Takes the place of a null status, so that callbacks can write through the result without
  // testing it.
  static int ignored;
  int* out = status != nullptr ? status : &ignored;
  *out = QBX_STATUS_FAILED;
  return out;
}

// Null when memory ran out. Such copies are released with engine_delete, as get_array does when it
// gives up.
char* copy_out(const QBString& text) { return util_clone_text(text); }

// The value as text, a copy for the library; null when memory ran out.
char* value_copy(QBExecPoint& ep) {
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return nullptr;
  // Arrays and undefined values go out as empty text and count as success.
  if (ep.kind == QB_VALUE_ARRAY || ep.kind == QB_VALUE_UNDEFINED) ep.clear();
  return copy_out(ep.getString());
}

// The running script handler's exec point, whose variables the callbacks use.
QBExecPoint* running_point() {
  // A point without a handler counts as none, so callers can use point->handler without a test of
  // their own.
  QBExecPoint* point = QBcallpoint;
  return point != nullptr && point->handler != nullptr ? point : nullptr;
}

QBCard* default_card() {
  QBObject* stack = QBdefaultstack;
  // The type test is what makes the cast below valid.
  if (stack == nullptr || stack->getType() != QB_TYPE_STACK) return nullptr;
  return static_cast<QBStack*>(stack)->getCurrentCard();
}

// The control of that type on the default card: by id, or by number or name; the
// flag "true" keeps to the card's controls, "false" to the background's.
QBControl* find_control(uint16_t type, const char* which, const char* card_flag, bool by_id) {
  QBCard* card = default_card();
  if (card == nullptr || which == nullptr) return nullptr;
  // A null flag, or one that is neither "true" nor "false", leaves this at 0, which names neither
  // layer.
  uint16_t level = 0;
  if (card_flag != nullptr && strcmp(card_flag, "true") == 0) level = QB_TYPE_CARD;
  if (card_flag != nullptr && strcmp(card_flag, "false") == 0) level = QB_TYPE_BACKGROUND;
  const QBString value = QBString::fromCString(which);
  // The number 0 is refused here: "0" finds nothing, while "3" or a name goes on to the search. An
  // id is passed on without this test.
  if (!by_id) {
    int32_t number = 0;
    if (util_parse_int32(value, number) && number == 0) return nullptr;
  }
  return card->findChild(by_id ? QB_FIND_ID : QB_FIND_EXPRESSION, value, type, level);
}

char* get_field(const char* which, const char* flag, int* status, bool by_id) {
  int* out = begin(status);
  QBControl* field = find_control(QB_TYPE_FIELD, which, flag, by_id);
  if (field == nullptr) return nullptr;
  QBExecPoint ep;
  if (field->getProperty(0, QB_P_TEXT, ep, QBString(), false) == QBEvalStatus::kError) {
    // The library hears of the failure through the status, so the errors must not stay behind for
    // the running script.
    QBexecerrors.clear();
    return nullptr;
  }
  char* text = value_copy(ep);
  if (text != nullptr) *out = QBX_STATUS_HANDLED;
  return text;
}

// Returns null on success too, so only the status tells the library whether the text was set. A
// null text empties the field.
char* set_field(const char* which, const char* flag, void* text, int* status, bool by_id) {
  int* out = begin(status);
  QBControl* field = find_control(QB_TYPE_FIELD, which, flag, by_id);
  if (field == nullptr) return nullptr;
  const char* value = text != nullptr ? static_cast<const char*>(text) : "";
  QBExecPoint ep;
  // strnlen caps the length at what the 32-bit parameter can hold.
  if (!ep.copyString(value, static_cast<uint32_t>(strnlen(value, UINT32_MAX)))) return nullptr;
  if (field->setProperty(0, QB_P_TEXT, ep, QBString(), QBString(), false) == QBEvalStatus::kError) {
    QBexecerrors.clear();
    return nullptr;
  }
  *out = QBX_STATUS_HANDLED;
  return nullptr;
}

char* show_image(const char* which, const char* flag, int* status, bool by_id) {
  int* out = begin(status);
  QBControl* image = find_control(QB_TYPE_IMAGE, which, flag, by_id);
  if (image == nullptr) return nullptr;
  // Only asks for a redraw of the image's own rectangle; no property of the image is set.
  image->redraw(image->getRect(), true);
  *out = QBX_STATUS_HANDLED;
  return nullptr;
}

// The variable a name gives: the running handler's (with its globals), else a
// global of that name; null when there is none.
QBVariable* find_variable(const char* name) {
  if (name == nullptr) return nullptr;
  const QBString text = QBString::fromCString(name);
  QBExecPoint* point = running_point();
  if (point != nullptr) {
    QBVarLocation location;
    if (point->handler->lookupVar(text, location) == QBLookupResult::kFound) {
      QBVariable* variable = QBStatement::resolveVariable(location);
      // A name that was found but gives no variable falls through to the search among the globals.
      if (variable != nullptr) return variable;
    }
  }
  return QBHandlerlist::findGlobal(text);
}

// Bytes of a stored value: its own text, or a text made for a number.
bool value_bytes(const QBElement& value, QBXValue& out) {
  // Set first, so that an array or an undefined value, which returns true below, reads as empty.
  out = QBXValue{"", 0};
  if (value.kind == QB_VALUE_STRING || value.kind == QB_VALUE_BOTH) {
    // No copy is made: the bytes are the variable's own and hold only until its value changes.
    out = QBXValue{value.text != nullptr ? value.text : "", value.textLength};
    return true;
  }
  if (value.kind != QB_VALUE_NUMBER) return true;
  // The conversion happens in a point of its own, so the stored value stays a number.
  QBExecPoint ep;
  ep.number = value.number;
  ep.kind = QB_VALUE_NUMBER;
  if (!ep.numberToString()) return false;
  // The slot is secured before the text is made, so that each copy is on the list and
  // free_number_texts will find it. The capacity runs 8, 16, 32.
  if (number_texts.count == number_texts.capacity) {
    const size_t grown = number_texts.capacity == 0 ? 8 : number_texts.capacity * 2;
    void* block = engine_realloc(number_texts.texts, grown * sizeof(char*));
    if (block == nullptr) return false;
    number_texts.texts = static_cast<char**>(block);
    number_texts.capacity = grown;
  }
  const QBString text = ep.getString();
  char* copy = copy_out(text);
  if (copy == nullptr) return false;
  number_texts.texts[number_texts.count++] = copy;
  out = QBXValue{copy, text.length};
  return true;
}

// first is no text here: the pointer itself is the address of the library's function and is cast
// back to one.
char* set_idle_callback(const char* first, const char*, void*, int* status) {
  int* out = begin(status);
  if (QBexternalstack == nullptr || first == nullptr) return nullptr;
  // The callback belongs to the library of the stack whose external runs, so that it
  // is forgotten when that library goes.
  QBexternalstack->setIdleCallback(reinterpret_cast<void (*)()>(const_cast<char*>(first)));
  *out = QBX_STATUS_HANDLED;
  return nullptr;
}

char* set_idle_interval(const char* first, const char*, void*, int* status) {
  int* out = begin(status);
  int32_t milliseconds = 0;
  // "-1" or a text that is no number leaves the interval unchanged with a failed status; "0" is
  // accepted.
  if (first == nullptr || !util_parse_int32(QBString::fromCString(first), milliseconds) || milliseconds < 0) {
    return nullptr;
  }
  QBidleinterval = static_cast<uint32_t>(milliseconds);
  *out = QBX_STATUS_HANDLED;
  return nullptr;
}

// Runs on the default card and, unlike evaluate, needs no running handler.
char* run_script(const char* first, const char*, void*, int* status) {
  int* out = begin(status);
  QBCard* card = default_card();
  if (card == nullptr || first == nullptr) return nullptr;
  // The recursion guard stays on, and a failure keeps its errors for the caller.
  if (card->doText(first, nullptr, true)) *out = QBX_STATUS_HANDLED;
  return nullptr;
}

char* evaluate(const char* first, const char*, void*, int* status) {
  int* out = begin(status);
  QBExecPoint* point = running_point();
  if (point == nullptr || first == nullptr) return nullptr;
  QBExecPoint ep;
  // The new point borrows the handler's context, so the expression can use its variables, while
  // the value the handler's own point holds is not overwritten.
  ep.object = point->object;
  ep.handlerList = point->handlerList;
  ep.handler = point->handler;
  if (!ep.copyString(first, static_cast<uint32_t>(strnlen(first, UINT32_MAX)))) return nullptr;
  // Nothing is cleared here, so the errors of a failed expression stay in QBexecerrors, unlike
  // those of a failed field access.
  if (point->handler->eval(ep) == QBEvalStatus::kError) return nullptr;
  char* text = value_copy(ep);
  if (text != nullptr) *out = QBX_STATUS_HANDLED;
  return text;
}

char* get_global(const char* first, const char*, void*, int* status) {
  int* out = begin(status);
  if (first == nullptr) return nullptr;
  QBVariable* global = QBHandlerlist::findGlobal(QBString::fromCString(first));
  // A name without a global is a failure, which the library can tell from an empty value by the
  // status.
  if (global == nullptr) return nullptr;
  QBExecPoint ep;
  global->fetch(ep, false);
  char* text = value_copy(ep);
  if (text != nullptr) *out = QBX_STATUS_HANDLED;
  return text;
}

char* set_global(const char* first, const char* second, void*, int* status) {
  int* out = begin(status);
  // An empty name is refused before ensureGlobal could be asked for a global without a name.
  if (first == nullptr || first[0] == '\0') return nullptr;
  QBVariable* global = QBHandlerlist::ensureGlobal(QBString::fromCString(first));
  if (global == nullptr) return nullptr;
  QBExecPoint ep;
  const char* value = second != nullptr ? second : "";
  if (!ep.copyString(value, static_cast<uint32_t>(strnlen(value, UINT32_MAX))) || !global->store(ep, QBString(), false, false)) {
    return nullptr;
  }
  *out = QBX_STATUS_HANDLED;
  return nullptr;
}

char* get_variable(const char* first, const char*, void*, int* status) {
  int* out = begin(status);
  QBExecPoint* point = running_point();
  if (point == nullptr || first == nullptr) return nullptr;
  QBExecPoint ep;
  // The point carries the name in and the value out: getVarValue reads the one and leaves the
  // other in its place.
  if (!ep.copyString(first, static_cast<uint32_t>(strnlen(first, UINT32_MAX)))) return nullptr;
  if (point->handler->getVarValue(ep) == 0) return nullptr;
  char* text = value_copy(ep);
  if (text != nullptr) *out = QBX_STATUS_HANDLED;
  return text;
}

char* set_variable(const char* first, const char* second, void*, int* status) {
  int* out = begin(status);
  QBExecPoint* point = running_point();
  if (point == nullptr || first == nullptr) return nullptr;
  QBExecPoint ep;
  const char* value = second != nullptr ? second : "";
  if (!ep.copyString(value, static_cast<uint32_t>(strnlen(value, UINT32_MAX)))) return nullptr;
  // An answer of 0 means that the value was not set; its errors are dropped, as the status already
  // reports it.
  if (point->handler->setVarValue(QBString::fromCString(first), ep) == 0) {
    QBexecerrors.clear();
    return nullptr;
  }
  *out = QBX_STATUS_HANDLED;
  return nullptr;
}

char* get_variable_bytes(const char* first, const char* second, void* third, int* status) {
  int* out = begin(status);
  if (third == nullptr) return nullptr;
  QBXValue& value = *static_cast<QBXValue*>(third);
  // Written before the lookup, so the library finds a valid empty value even when the variable
  // does not exist.
  value = QBXValue{"", 0};
  QBVariable* variable = find_variable(first);
  if (variable == nullptr) return nullptr;
  // A key in second picks one element of an array; a null or empty one means the variable itself.
  if (second != nullptr && second[0] != '\0') {
    if (!variable->hasTable()) return nullptr;
    QBElement* element = variable->lookupElement(QBString::fromCString(second), false, false);
    // A missing element is a failure, not an empty value.
    if (element == nullptr || !value_bytes(*element, value)) return nullptr;
  } else if (!value_bytes(variable->getValue(), value)) {
    return nullptr;
  }
  *out = QBX_STATUS_HANDLED;
  return nullptr;
}

char* set_variable_bytes(const char* first, const char* second, void* third, int* status) {
  int* out = begin(status);
  if (third == nullptr) return nullptr;
  // The bytes must not be a number's text from get_variable_bytes or get_array: begin has just
  // freed those.
  const QBXValue& value = *static_cast<const QBXValue*>(third);
  QBVariable* variable = find_variable(first);
  // Null bytes are accepted only with length 0, which stores empty text. The length has to fit in
  // 32 bits for the cast below, and the variable must already exist.
  if (variable == nullptr || value.length > UINT32_MAX || (value.bytes == nullptr && value.length != 0)) return nullptr;
  QBExecPoint ep;
  if (!ep.copyString(value.bytes != nullptr ? value.bytes : "", static_cast<uint32_t>(value.length))) return nullptr;
  const bool indexed = second != nullptr && second[0] != '\0';
  if (!variable->store(ep, indexed ? QBString::fromCString(second) : QBString(), indexed, false)) {
    QBexecerrors.clear();
    return nullptr;
  }
  *out = QBX_STATUS_HANDLED;
  return nullptr;
}

char* get_array(const char* first, const char*, void* third, int* status) {
  int* out = begin(status);
  if (third == nullptr) return nullptr;
  QBXArray& array = *static_cast<QBXArray*>(third);
  QBVariable* variable = find_variable(first);
  if (variable == nullptr || !variable->isArray()) return nullptr;
  const size_t elements = variable->getElementCount();
  // count is read and written: 0 or too many means all. With 5 elements, 0 and 9 become 5 and 3
  // stays 3. The library's arrays need room for the resulting count, so it can first call with
  // both arrays null to learn it.
  if (array.count == 0 || array.count > elements) array.count = elements;
  uint32_t cursor = 0;
  QBElement* element = nullptr;
  for (size_t i = 0; i < array.count; ++i) {
    element = variable->nextElement(cursor, element, false);
    // The walk ended early, so count is cut to the entries really filled.
    if (element == nullptr) {
      array.count = i;
      break;
    }
    // Either array may be null, and then its half is skipped. Values point into the variable or
    // the number texts, but keys are copies that the library has to free.
    bool ok = array.values == nullptr || value_bytes(*element, array.values[i]);
    if (ok && array.keys != nullptr) {
      array.keys[i] = copy_out(element->getKey());
      ok = array.keys[i] != nullptr;
    }
    // The key at i was never made when this is reached, so the clean-up stops before it. Number
    // texts made so far stay listed and go with the next callback.
    if (!ok) {
      // Memory ran out: the keys made so far go again.
      for (size_t k = 0; array.keys != nullptr && k < i; ++k) {
        engine_delete(array.keys[k]);
        array.keys[k] = nullptr;
      }
      return nullptr;
    }
  }
  *out = QBX_STATUS_HANDLED;
  return nullptr;
}

char* set_array(const char* first, const char*, void* third, int* status) {
  int* out = begin(status);
  if (third == nullptr) return nullptr;
  const QBXArray& array = *static_cast<const QBXArray*>(third);
  QBVariable* variable = find_variable(first);
  if (variable == nullptr || (array.count != 0 && array.values == nullptr)) return nullptr;
  // The old contents go before the new ones are read, so the values must not point into this
  // variable. A failure further down leaves it with the elements stored up to then.
  variable->clear(false);
  for (size_t i = 0; i < array.count; ++i) {
    const QBXValue& value = array.values[i];
    if (value.length > UINT32_MAX || (value.bytes == nullptr && value.length != 0)) return nullptr;
    // A 64-bit number has at most 20 digits, so it fits. The buffer is declared outside the branch
    // below because key points into it until the store.
    char index[24];
    QBString key;
    if (array.keys != nullptr && array.keys[i] != nullptr) {
      key = QBString::fromCString(array.keys[i]);
    } else {
      // Elements without a key are numbered from 1: the first gets "1" and the tenth "10".
      // to_chars writes no NUL, so the length is taken from where it stopped.
      const auto written = std::to_chars(index, index + sizeof index, static_cast<uint64_t>(i) + 1);
      key = QBString(index, static_cast<uint32_t>(written.ptr - index));
    }
    QBExecPoint ep;
    if (!ep.copyString(value.bytes != nullptr ? value.bytes : "", static_cast<uint32_t>(value.length)) ||
        !variable->store(ep, key, true, false)) {
      QBexecerrors.clear();
      return nullptr;
    }
  }
  *out = QBX_STATUS_HANDLED;
  return nullptr;
}

// The table needs one signature, so this wrapper and those after it fix by_id and pass on only the
// arguments their helper uses.
char* get_field_by_name(const char* first, const char* second, void*, int* status) {
  return get_field(first, second, status, false);
}
char* get_field_by_id(const char* first, const char* second, void*, int* status) {
  return get_field(first, second, status, true);
}
char* set_field_by_name(const char* first, const char* second, void* third, int* status) {
  return set_field(first, second, third, status, false);
}
char* set_field_by_id(const char* first, const char* second, void* third, int* status) {
  return set_field(first, second, third, status, true);
}
char* show_image_by_name(const char* first, const char* second, void*, int* status) {
  return show_image(first, second, status, false);
}
char* show_image_by_id(const char* first, const char* second, void*, int* status) {
  return show_image(first, second, status, true);
}

// By name and by number look up alike: a text that reads as a number is a number.
const QBXCallback kCallbacks[QBX_CALLBACK_COUNT] = {
    set_idle_callback, nullptr,           set_idle_interval,  run_script,         run_script,
    evaluate,          get_global,        set_global,         get_field_by_name,  get_field_by_name,
    get_field_by_id,   set_field_by_name, set_field_by_name,  set_field_by_id,    show_image_by_name,
    show_image_by_name, show_image_by_id, get_variable,       set_variable,       get_variable_bytes,
    set_variable_bytes, get_array,        set_array,
};

}  // namespace

// Entries are found by position, so their order must not change. The second slot is null, and a
// caller has to test an entry before calling it.
const QBXCallback* qb_external_callbacks() { return kCallbacks; }

// Belongs after the external's return: the number bytes handed to it are invalid from here on.
// Calling it with nothing handed out does no harm.
void qb_external_callbacks_done() { free_number_texts(); }
