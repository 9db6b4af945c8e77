// QBObject: the base of every scriptable object (stacks, cards, groups, controls,
// clips and the dispatcher). It holds what every object shares for its script (its
// identity, owner, name, flags and state, script text and the compiled handler
// list) and the handler lookup that every object inherits: the script is compiled at
// the first message that reaches it, and a message that the object does not handle,
// or passes, goes on to its owner.
#pragma once

#include <cstdint>

#include "core/base/listnode.h"
#include "core/base/qbstring.h"

class QBExecPoint;
class QBHandlerlist;
class QBInsertedScript;
class QBParameter;

// What sending or handling a message answers.
enum QBMessageStatus : int {
  QB_MESSAGE_ERROR = 0,        // a handler failed; the error lists hold why
  QB_MESSAGE_HANDLED = 1,
  QB_MESSAGE_PASSED = 7,       // a handler ran and ended with "pass"
  QB_MESSAGE_NOT_HANDLED = 9,  // no handler of that name on the path
};

// Object type codes.
enum QBObjectType : uint16_t {
  QB_TYPE_CONTROL = 0,  // the base and the dispatcher
  QB_TYPE_STACK = 39,
  QB_TYPE_AUDIOCLIP = 40,
  QB_TYPE_VIDEOCLIP = 41,
  QB_TYPE_CARD = 43,
  QB_TYPE_GROUP = 45,
  QB_TYPE_BUTTON = 47,
  QB_TYPE_SCROLLBAR = 49,
  QB_TYPE_PLAYER = 50,
  QB_TYPE_IMAGE = 51,
  QB_TYPE_GRAPHIC = 52,
  QB_TYPE_EPS = 53,
  QB_TYPE_MAGNIFIER = 54,
  QB_TYPE_COLORPALETTE = 55,
  QB_TYPE_FIELD = 56,
};

// Persistent flags every object shares.
enum QBObjectFlag : uint32_t {
  QB_FLAG_TEXT_ATTRIBUTES = 0x8,
  QB_FLAG_SCRIPT = 0x10,
  QB_FLAG_SHOW_BORDER = 0x20,
  QB_FLAG_OPAQUE = 0x40,
  QB_FLAG_SHADOW = 0x80,
  QB_FLAG_THREE_D = 0x100,
  QB_FLAG_VISIBLE = 0x800,
  QB_FLAG_DISABLED = 0x1000,
  QB_FLAG_TRAVERSAL_ON = 0x2000,
  QB_FLAG_LOCK_LOC = 0x8000000,
};

// Run-time state bits.
enum QBObjectState : uint32_t {
  QB_STATE_NO_MESSAGES = 0x1,
  QB_STATE_SELECTED = 0x8,
};

// Script flags, noted when the script compiles.
enum QBScriptFlag : uint8_t {
  QB_SCRIPT_IDLE = 1,               // an "idle" message handler
  QB_SCRIPT_MOUSE_WITHIN = 2,       // a "mouseWithin" message handler
  QB_SCRIPT_MOUSE_STILL_DOWN = 4,   // a "mouseStillDown" message handler
  QB_SCRIPT_FAILED = 8,             // the script failed to compile
};

// The name and id properties answered by names().
enum QBNameProperty : uint16_t {
  QB_NAME = 152,
  QB_SHORT_NAME = 153,
  QB_ABBREVIATED_NAME = 154,
  QB_LONG_NAME = 155,
  QB_ID = 156,
  QB_SHORT_ID = 157,
  QB_ABBREVIATED_ID = 158,
  QB_LONG_ID = 159,
};

class QBObject : public QBListNode {
 public:
  // A lone ring element without owner, name or script; flags showBorder, opaque,
  // threeD and visible.
  QBObject() = default;
  QBObject(const QBObject&) = delete;
  QBObject& operator=(const QBObject&) = delete;
  // Clears QBerrorobject when it is this object, marks its inserted-script entries
  // removed and frees the compiled script, name and script text.
  ~QBObject() override;

  virtual uint16_t getType() const { return QB_TYPE_CONTROL; }
  virtual const char* getTypeName() const { return "control"; }

  // Runs the object's handler of that kind and name, if any; an unhandled or passed
  // message goes on to the owner when `pass` is set. visitBackgrounds tells a card to
  // offer the message to its background groups.
  virtual int handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                            bool visitBackgrounds);

  // Compiles the script when it is not compiled yet. False when it failed to compile
  // (now or before, until the text changes); with `report`, a failure adds a
  // parse-error line naming the object.
  bool compileScript(bool report);

  // Whether a call made from this object's script lets a card offer it to its
  // background groups: the object is a card, or a control (no group) on a card.
  bool visitsBackgrounds() const;

  // The name and id texts (property ids 152 to 159) into ep; false for any other id.
  bool names(uint16_t property, QBExecPoint& ep) const;

  // Marks removed the first entry of the ring whose object is this object.
  void removeFromScripts(QBInsertedScript*& ring) const;

  // False makes the object deaf to messages; true undoes it.
  void allowMessages(bool on) { setState(!on, QB_STATE_NO_MESSAGES); }
  void setFlag(bool on, uint32_t mask) { flags_ = on ? flags_ | mask : flags_ & ~mask; }
  void setState(bool on, uint32_t mask) { state_ = on ? state_ | mask : state_ & ~mask; }
  uint32_t getFlags() const { return flags_; }
  uint32_t getState() const { return state_; }

  QBObject* getOwner() const { return owner_; }
  void setOwner(QBObject* owner) { owner_ = owner; }
  uint32_t getId() const { return id_; }
  void setId(uint32_t id) { id_ = id; }
  const char* getName() const { return name_; }
  // Copies the name (null or empty: unnamed); false when memory ran out.
  bool setName(const char* name);
  const char* getScript() const { return script_; }
  // Copies the script text (null or empty: none) and drops the compiled script, so
  // that the next message compiles the new text. False when memory ran out or a
  // handler of the object is running (the old script then stays).
  bool setScript(const char* script);
  QBHandlerlist* getHandlerlist() const { return handlers_; }
  uint8_t getScriptFlags() const { return script_flags_; }
  // Handlers of this object now running.
  uint32_t getHandlerDepth() const { return handler_depth_; }

 protected:
  // Steps every object takes before its own path: compile, guard the machine stack,
  // and run the handler when the script has one. 9 when it has none.
  int runHandler(uint16_t kind, const QBString& name, QBParameter* params);
  // Hands an unhandled or passed message on to `next`: a pass that nobody further
  // handles stays a pass.
  static int passOn(QBObject* next, int status, uint16_t kind, const QBString& name,
                    QBParameter* params, bool pass, bool visitBackgrounds);

 private:
  // Appends the text of property 152 to 159 to ep.
  bool appendNames(uint16_t property, QBExecPoint& ep) const;

  uint32_t id_ = 0;
  QBObject* owner_ = nullptr;            // borrowed: the containing object
  char* name_ = nullptr;                 // owned
  uint32_t flags_ = QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE | QB_FLAG_THREE_D | QB_FLAG_VISIBLE;
  uint32_t state_ = 0;
  char* script_ = nullptr;               // owned
  QBHandlerlist* handlers_ = nullptr;    // owned: the compiled script
  // Counts past 255 without wrapping, so an object deep in recursion still counts as
  // running.
  uint32_t handler_depth_ = 0;
  uint8_t script_flags_ = 0;
};

// An entry of the front-script or back-script ring: an object inserted in front of
// or behind every message path. A removed entry is skipped by every walk until the
// main loop purges it.
class QBInsertedScript : public QBListNode {
 public:
  explicit QBInsertedScript(QBObject* object) : object(object) {}

  // Offers the message to every entry of the ring that is not removed, with pass and
  // visitBackgrounds off; the first answer other than passed or not handled ends the
  // walk. The ring's head is re-read after every call. 9 for an empty ring.
  static int offer(QBInsertedScript*& ring, uint16_t kind, const QBString& name,
                   QBParameter* params);
  // Deletes the removed entries.
  static void purge(QBInsertedScript*& ring);

  QBObject* object;  // borrowed
  bool removed = false;
};
