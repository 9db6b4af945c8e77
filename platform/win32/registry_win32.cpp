// The registry on Windows: the system's own, see platform/registry.h.
#include <cstring>
#include <memory>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "core/base/bytebuilder.h"
#include "core/base/memory.h"
#include "platform/os.h"
#include "platform/registry.h"
#include "platform/registry_path.h"
#include "platform/text_copy.h"

namespace {

// The system's type numbers go unconverted into registry_type_name and come unconverted out of
// registry_type_of, so the engine's constants must equal them.
static_assert(QB_REGISTRY_STRING == REG_SZ && QB_REGISTRY_EXPAND_STRING == REG_EXPAND_SZ);

HKEY root_key(QBRegistryRoot root) {
  switch (root) {
    case QBRegistryRoot::classes_root:
      return HKEY_CLASSES_ROOT;
    case QBRegistryRoot::current_user:
      return HKEY_CURRENT_USER;
    case QBRegistryRoot::local_machine:
      return HKEY_LOCAL_MACHINE;
    case QBRegistryRoot::users:
      return HKEY_USERS;
    case QBRegistryRoot::performance_data:
      return HKEY_PERFORMANCE_DATA;
    case QBRegistryRoot::current_config:
      return HKEY_CURRENT_CONFIG;
    case QBRegistryRoot::dyn_data:
      return HKEY_DYN_DATA;
  }
  return HKEY_CURRENT_USER;
}

// An early return after a key was opened closes it through this.
struct QBKeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using QBOpenKey = std::unique_ptr<std::remove_pointer_t<HKEY>, QBKeyCloser>;

// Frees with the engine allocator, so a QBText may hold only memory from there, such as the
// engine_malloc buffer in os_query_registry.
struct QBFreeText {
  void operator()(char* text) const { engine_delete(text); }
};
using QBText = std::unique_ptr<char, QBFreeText>;

// A NUL-terminated copy of part of a text; null when memory ran out.
QBText copy_part(const char* text, size_t length) { return QBText(platform_copy_text(text, length)); }

// Call this only after ok is ruled out: anything but no_key reads as a bad key.
const char* split_failure(QBRegistrySplit split) { return split == QBRegistrySplit::no_key ? "no key" : "bad key"; }

// Deletes the key's subkeys depth first, then the key.
LONG delete_tree(HKEY parent, const char* subkey) {
  // An empty name would open the parent itself, and the loop would then empty a whole root.
  if (*subkey == '\0') return ERROR_BADKEY;
  HKEY opened = nullptr;
  LONG status = RegOpenKeyExA(parent, subkey, 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | DELETE, &opened);
  if (status != ERROR_SUCCESS) return status;
  QBOpenKey key(opened);
  char child[256];
  for (;;) {
    // The call overwrites size with the length of the name it found, so the full room is set again
    // each round.
    DWORD size = sizeof child;
    // The index stays 0 because each round deletes what it found. With subkeys a, b and c,
    // deleting a moves b to 0; index 1 would then give c and skip b.
    status = RegEnumKeyExA(key.get(), 0, child, &size, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) return status;
    status = delete_tree(key.get(), child);
    // Going on after a failure would find the same child at index 0 again, without end.
    if (status != ERROR_SUCCESS) return status;
  }
  // Windows removes a deleted key only once its last handle is closed, so this one goes before the
  // delete.
  key.reset();
  return RegDeleteKeyA(parent, subkey);
}

}  // namespace

// Returns null on success, otherwise the error text. The value is read in two steps, first its
// size and then its bytes; one that grows in between fails the second step.
const char* os_query_registry(const char* text, QBByteBuilder& value, QBByteBuilder& type) {
  QBRegistryPath path;
  const QBRegistrySplit split = registry_split_value_path(text, path);
  if (split != QBRegistrySplit::ok) return split_failure(split);
  QBText subkey = copy_part(text + path.subkey, path.subkey_length);
  if (subkey == nullptr) return "bad key";
  HKEY opened = nullptr;
  if (RegOpenKeyExA(root_key(path.root), subkey.get(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return "bad key";
  QBOpenKey key(opened);
  // The name is used in place up to the NUL of text, while the subkey stops earlier and needs a
  // copy.
  const char* name = text + path.name;
  DWORD kind = 0;
  DWORD size = 0;
  LONG status = RegQueryValueExA(key.get(), name, nullptr, &kind, nullptr, &size);
  if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) {
    os_set_error(static_cast<int>(status));
    return "can't find key";
  }
  // The extra byte keeps the request above zero for an empty value.
  QBText data(static_cast<char*>(engine_malloc(size + 1)));
  if (data == nullptr) return "can't find key";
  status = RegQueryValueExA(key.get(), name, nullptr, &kind, reinterpret_cast<BYTE*>(data.get()), &size);
  if (status != ERROR_SUCCESS) {
    os_set_error(static_cast<int>(status));
    return "can't find key";
  }
  // Strings come without their terminating NUL.
  if ((kind == REG_SZ || kind == REG_EXPAND_SZ) && size > 0 && data.get()[size - 1] == '\0') --size;
  bool too_long = false;
  const char* type_name = registry_type_name(kind);
  // A REG_SZ value abc, stored as 4 bytes with its NUL, is appended as 3.
  if (!value.appendBytes(data.get(), size, too_long) || !type.appendBytes(type_name, strlen(type_name), too_long)) {
    return "can't find key";
  }
  return nullptr;
}

// A length of 0 deletes the value instead of storing an empty one. The key is opened or created
// before that choice, so a missing key is created in both cases.
const char* os_set_registry(const char* text, const char* value, uint32_t length, const char* type) {
  QBRegistryPath path;
  const QBRegistrySplit split = registry_split_value_path(text, path);
  if (split != QBRegistrySplit::ok) return split_failure(split);
  // Without a subkey the value would land directly in the root.
  if (path.subkey_length == 0) return "bad key specified";
  QBText subkey = copy_part(text + path.subkey, path.subkey_length);
  if (subkey == nullptr) return "can't create key";
  HKEY opened = nullptr;
  // Opens the key if it exists, and otherwise creates it along with missing parents.
  const LONG created = RegCreateKeyExA(root_key(path.root), subkey.get(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_ALL_ACCESS, nullptr, &opened, nullptr);
  if (created != ERROR_SUCCESS) {
    os_set_error(static_cast<int>(created));
    return "can't create key";
  }
  QBOpenKey key(opened);
  const char* name = text + path.name;
  if (length == 0) {
    const LONG deleted = RegDeleteValueA(key.get(), name);
    if (deleted == ERROR_SUCCESS) return nullptr;
    os_set_error(static_cast<int>(deleted));
    return "can't delete value";
  }
  const DWORD kind = registry_type_of(type);
  // Strings are stored with a terminating NUL, which the script's value need not have.
  const bool string = kind == REG_SZ || kind == REG_EXPAND_SZ;
  QBText data = copy_part(value, length);
  // At UINT32_MAX the length + 1 below would wrap to 0.
  if (data == nullptr || (string && length == UINT32_MAX)) return "can't set value";
  // For abc a string type stores 4 bytes, the NUL coming from copy_part, and other types store 3.
  const LONG set = RegSetValueExA(key.get(), name, 0, kind, reinterpret_cast<const BYTE*>(data.get()),
                                  string ? length + 1 : length);
  if (set == ERROR_SUCCESS) return nullptr;
  os_set_error(static_cast<int>(set));
  return "can't set value";
}

// The whole path names a key here, with no value name at its end. A failure partway leaves the
// subkeys already deleted gone.
const char* os_delete_registry_key(const char* text) {
  QBRegistryPath path;
  const QBRegistrySplit split = registry_split_key_path(text, path);
  if (split != QBRegistrySplit::ok) return split_failure(split);
  QBText subkey = copy_part(text + path.subkey, path.subkey_length);
  if (subkey == nullptr) return "could not delete key";
  // A path that is only a root comes back as ERROR_BADKEY.
  const LONG status = delete_tree(root_key(path.root), subkey.get());
  if (status == ERROR_SUCCESS) return nullptr;
  os_set_error(static_cast<int>(status));
  return "could not delete key";
}
