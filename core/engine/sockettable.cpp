/*
 * Keeps the open sockets in one array of owned pointers that grows by one for each added socket
 * and closes up on removal. Finding a socket by name and closing an object's sockets both run the
 * time-out round first, which may destroy closed sockets. A socket pointer or index held across
 * those calls may therefore no longer be valid.
 */
#include "core/engine/sockettable.h"

#include <cstdlib>
#include <cstring>

#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/engine/socket.h"

namespace {

// Destroys the socket at index i and moves the later ones down.
void remove_at(uint16_t i) {
  delete QBsockets[i];
  // With 5 sockets and i at 1, 5 - 1 - 1 = 3 pointers move down; for the last socket none do.
  memmove(QBsockets + i, QBsockets + i + 1, (static_cast<size_t>(QBnsockets) - i - 1) * sizeof(QBSocket*));
  --QBnsockets;
  if (QBnsockets == 0) {
    engine_delete(QBsockets);
    // Set to null so that the next io_add_socket does not hand freed memory to engine_realloc.
    QBsockets = nullptr;
  }
}

}  // namespace

bool io_add_socket(QBSocket* socket) {
  // One more socket would wrap the 16-bit count from 65535 to 0.
  if (QBnsockets == UINT16_MAX) return false;
  const size_t bytes = (static_cast<size_t>(QBnsockets) + 1) * sizeof(QBSocket*);
  auto* grown = static_cast<QBSocket**>(engine_realloc(QBsockets, bytes));
  if (grown == nullptr) return false;
  // Stored only after the null check, so a failed growth leaves the old table and count in use.
  QBsockets = grown;
  QBsockets[QBnsockets++] = socket;
  return true;
}

double io_check_socket_timeouts(double now) {
  double earliest = now + 60.0;
  uint16_t i = 0;
  while (i < QBnsockets) {
    QBSocket* s = QBsockets[i];
    if (s->handle == 0 && !s->hasPendingWork()) {
      remove_at(i);
      // The next socket has moved into index i, so i must not advance.
      continue;
    }
    // A waiting read or write reports its own time-out when it ends.
    if (!s->waiting) {
      const bool late = (s->reads != nullptr && s->reads->deadline < now) ||
                        (s->writes != nullptr && s->writes->deadline < now);
      if (late) {
        // Both deadlines move even if one was late, so the next rounds do not post the message
        // again until the new time has passed.
        const double next = now + QBsockettimeout;
        if (s->reads != nullptr) s->reads->deadline = next;
        if (s->writes != nullptr) s->writes->deadline = next;
        if (s->object != nullptr) QBpending.postMessage(s->object, util_clone_cstring("socketTimeout"), s->name.get(), nullptr);
      }
      if (s->reads != nullptr && s->reads->deadline < earliest) earliest = s->reads->deadline;
      if (s->writes != nullptr && s->writes->deadline < earliest) earliest = s->writes->deadline;
    }
    ++i;
  }
  return earliest;
}

QBSocket* io_find_socket(const char* name) {
  io_check_socket_timeouts(QBpending.now());
  if (name == nullptr) return nullptr;
  for (uint16_t i = 0; i < QBnsockets; ++i) {
    if (strcmp(QBsockets[i]->name.get(), name) == 0) return QBsockets[i];
  }
  const char* bar = strchr(name, '|');
  if (bar == nullptr) return nullptr;
  // An accepted connection is also named by its handle after the "|".
  const char* digits = bar + 1;
  // strtoull would also accept leading blanks or a sign, so the first character must be a digit.
  if (*digits < '0' || *digits > '9') return nullptr;
  char* end = nullptr;
  const unsigned long long number = strtoull(digits, &end, 10);
  // Zero marks a closed socket and cannot name one.
  if (number == 0) return nullptr;
  for (uint16_t i = 0; i < QBnsockets; ++i) {
    if (QBsockets[i]->handle != 0 && static_cast<unsigned long long>(QBsockets[i]->handle) == number) return QBsockets[i];
  }
  return nullptr;
}

void io_close_object_sockets(const QBPendingTarget* object) {
  if (QBnsockets == 0) return;
  io_check_socket_timeouts(QBpending.now());
  uint16_t i = 0;
  while (i < QBnsockets) {
    if (QBsockets[i]->object == object) {
      remove_at(i);
    } else {
      ++i;
    }
  }
}

void io_close_all_sockets() {
  while (QBnsockets != 0) remove_at(static_cast<uint16_t>(QBnsockets - 1));
}
