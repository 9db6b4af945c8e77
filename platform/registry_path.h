// The parts of a Windows registry path ROOT\subkey\name and the names of the value
// types, as the registry functions take and give them.
#pragma once

#include <cstddef>
#include <cstdint>

// The roots in the order of registry_root_name; the system's keys are looked up by it.
enum class QBRegistryRoot : uint8_t {
  classes_root,
  current_user,
  local_machine,
  users,
  performance_data,
  current_config,
  dyn_data
};

enum class QBRegistrySplit : uint8_t { ok, no_key, bad_key };

// Offsets into the text split: the root, the subkey (empty: the root itself) and,
// for a value path, the value name after the last backslash.
struct QBRegistryPath {
  QBRegistryRoot root = QBRegistryRoot::current_user;
  size_t subkey = 0;
  size_t subkey_length = 0;
  size_t name = 0;
};

// A value path: the text up to its last backslash is the key, the rest the value
// name; no backslash is no key, a root not in the table (any case) a bad key.
QBRegistrySplit registry_split_value_path(const char* text, QBRegistryPath& path);
// A key path: the root, then after the first backslash the subkey.
QBRegistrySplit registry_split_key_path(const char* text, QBRegistryPath& path);

// The system's type number of a type name (any case); a string when null or unknown.
uint32_t registry_type_of(const char* name);
// The first name of a type number; "none" for a number without a name.
const char* registry_type_name(uint32_t type);
inline constexpr uint32_t QB_REGISTRY_STRING = 1;
inline constexpr uint32_t QB_REGISTRY_EXPAND_STRING = 2;
