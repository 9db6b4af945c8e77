// The registry on Windows: the engine does not reach the system's registry yet, so
// every operation answers so.
#include "platform/registry.h"

const char* os_query_registry(const char*, QBByteBuilder&, QBByteBuilder&) { return "not supported"; }

const char* os_set_registry(const char*, const char*, uint32_t, const char*) { return "not supported"; }

const char* os_delete_registry_key(const char*) { return "not supported"; }
