// The template objects of the stack layer: the stack, group and card that new ones
// copy, and one control of every control class that is built. Start-up makes them,
// "reset templateStack" and the like replace one with a fresh object of its class,
// shutdown deletes them. Templates have no owner and never receive messages of their
// own.
#pragma once

#include <cstdint>

class QBObject;

// Makes the templates that do not exist yet, in start-up order: the stack, the
// group, the card, then the controls whose class is built. False when memory ran out
// (those made stay).
bool templates_create();
// Deletes every template.
void templates_delete();
// Replaces the template of an object type (39 stack, 43 card, 45 group, or a control
// type) with a fresh one. False for any other type, for a control class that is not
// built and when memory ran out (the old one then stays).
bool templates_renew(uint16_t type);
// The template of an object type (42 background is the group's, 48 menu the
// button's); null when there is none.
QBObject* templates_of(uint16_t type);
