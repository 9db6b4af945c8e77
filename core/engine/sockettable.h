// The table of open sockets that scripts name (QBsockets, core/engine/globals.h):
// lookups by name, the time-out round the waits run, and the clean-up when an object
// goes.
#pragma once

#include <cstdint>

class QBPendingTarget;
class QBSocket;

// Appends a socket, which the table then owns; false (the socket still the caller's)
// when the table is full or memory ran out.
bool io_add_socket(QBSocket* socket);
// After the time-out round, the socket of that name, else, for a name holding "|",
// the socket whose handle is the number after the first "|"; null when none.
QBSocket* io_find_socket(const char* name);
// The time-out round at `now`: closed sockets without work leave the table; a socket
// whose first read or write is overdue has its deadlines moved on by
// socketTimeoutInterval and gets "socketTimeout". The earliest deadline left (at most
// now + 60 seconds).
double io_check_socket_timeouts(double now);
// Destroys and removes every socket of the object (the object is being deleted).
void io_close_object_sockets(const QBPendingTarget* object);
// Destroys every socket (the end of the run, engine resets).
void io_close_all_sockets();
