/*
 * Splits registry paths into a root and offsets into the caller's text, and translates value types
 * between names and numbers. Both split functions set the name offset, then leave the root and
 * subkey to split_root. Nothing is copied, so the offsets are of use only with the same text.
 */
#include "platform/registry_path.h"

#include <cstring>

namespace {

// The index of a match is cast to QBRegistryRoot, so the order must be that of the enum.
constexpr const char* kRoots[] = {"HKEY_CLASSES_ROOT",      "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE",
                                  "HKEY_USERS",             "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
                                  "HKEY_DYN_DATA"};

struct QBRegistryType {
  const char* name;
  uint32_t type;
};

// The system's numbers of the value types; "dwordlittleendian" is "dword".
constexpr QBRegistryType kTypes[] = {
    {"binary", 3},   {"dword", 4},        {"dwordlittleendian", 4}, {"dwordbigendian", 5},
    {"expandsz", 2}, {"link", 6},         {"multisz", 7},           {"none", 0},
    {"resourcelist", 8}, {"string", 1},   {"sz", 1},
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares `length` characters of `a`, which need not end there, with the whole of `b`; a mere
// prefix of `b` does not match.
bool same(const char* a, size_t length, const char* b) {
  for (size_t i = 0; i < length; ++i) {
    if (b[i] == '\0' || lower(a[i]) != lower(b[i])) return false;
  }
  return b[length] == '\0';
}

QBRegistrySplit split_root(const char* text, size_t key_length, QBRegistryPath& path) {
  const char* slash = static_cast<const char*>(memchr(text, '\\', key_length));
  const size_t root_length = slash != nullptr ? static_cast<size_t>(slash - text) : key_length;
  for (size_t i = 0; i < sizeof kRoots / sizeof kRoots[0]; ++i) {
    if (!same(text, root_length, kRoots[i])) continue;
    path.root = static_cast<QBRegistryRoot>(i);
    // Without a backslash inside the key part, the subkey is empty and starts at the key's end.
    path.subkey = slash != nullptr ? root_length + 1 : key_length;
    path.subkey_length = key_length - path.subkey;
    return QBRegistrySplit::ok;
  }
  return QBRegistrySplit::bad_key;
}

}  // namespace

QBRegistrySplit registry_split_value_path(const char* text, QBRegistryPath& path) {
  const char* last = strrchr(text, '\\');
  if (last == nullptr) return QBRegistrySplit::no_key;
  // For HKEY_USERS\A\b the name starts at 13, and split_root sees 12 characters: subkey at 11,
  // length 1.
  path.name = static_cast<size_t>(last - text) + 1;
  return split_root(text, static_cast<size_t>(last - text), path);
}

QBRegistrySplit registry_split_key_path(const char* text, QBRegistryPath& path) {
  if (strchr(text, '\\') == nullptr) return QBRegistrySplit::no_key;
  const size_t length = strlen(text);
  // Points at the terminating zero, so the name reads as empty.
  path.name = length;
  return split_root(text, length, path);
}

uint32_t registry_type_of(const char* name) {
  if (name == nullptr) return QB_REGISTRY_STRING;
  for (const QBRegistryType& t : kTypes) {
    if (same(name, strlen(name), t.name)) return t.type;
  }
  return QB_REGISTRY_STRING;
}

const char* registry_type_name(uint32_t type) {
  // The first match wins, so "dword" must stay before "dwordlittleendian" and "string" before
  // "sz".
  for (const QBRegistryType& t : kTypes) {
    if (t.type == type) return t.name;
  }
  return "none";
}
