// What the object base and the controls ask of the stacks (objects/base/
// object_services.h, objects/control/control_services.h), answered by the real
// stacks and cards: controls by id, the font table, ids, the tool, and the control
// lists of stacks and cards.
#pragma once

// Installs the stack layer's services in QBobjectservices and QBcontrolservices
// (start-up's wiring).
void stack_connect_services();
