// What the object base asks of the stacks (objects/base/object_services.h), answered
// by the real stacks: controls by id and the font table of the object's stack.
#pragma once

// Installs the stack layer's services in QBobjectservices (start-up's wiring).
void stack_connect_services();
