// The template objects of the stack layer: the stack, group and card that new ones
// copy. Start-up makes them, "reset templateStack" and the like replace one with a
// fresh object of its class, shutdown deletes them. Templates have no owner and
// never receive messages of their own.
#pragma once

#include <cstdint>

// Makes the templates that do not exist yet, in start-up order: the stack, the
// group, the card. False when memory ran out (those made stay).
bool templates_create();
// Deletes every template.
void templates_delete();
// Replaces the template of an object type (39 stack, 43 card, 45 group) with a fresh
// one. False for any other type and when memory ran out (the old one then stays).
bool templates_renew(uint16_t type);
