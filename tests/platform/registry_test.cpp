// The registry kept in a file of the configuration folder: values by key (keys
// compare without case), types, replacing and deleting values and whole keys, bad
// keys, and a store that survives from one call to the next.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/base/bytebuilder.h"
#include "platform/registry.h"
#include "support/allocation_sweep.h"
#include "support/temp_folder.h"

namespace {

// Points XDG_CONFIG_HOME at a folder inside the test's temporary one, so the store is written
// there and the user's own configuration is left alone. The variable belongs to the whole process,
// so it is put back after each test.
class RegistryTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
#ifdef _WIN32
    // A skip in SetUp keeps the test body from running, but TearDown still runs.
    GTEST_SKIP() << "Windows keeps no registry file: SystemRegistry tests its own";
#else
    // had_ tells a variable that was unset from one that was set but empty. The value is copied
    // before setenv, which may make the pointer from getenv invalid.
    const char* old = getenv("XDG_CONFIG_HOME");
    had_ = old != nullptr;
    if (had_) saved_ = old;
    setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
#endif
  }
  void TearDown() override {
#ifndef _WIN32
    if (had_) {
      setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
#endif
    TempFolderTest::TearDown();
  }
  std::string path(const char* leaf) const { return (dir_ / leaf).string(); }

  // The value and type of a key, or the failure text.
  std::string query(const char* key, std::string* type = nullptr) {
    // Folds both outcomes into one string, so a test can compare a value or a failure with a
    // single check. An empty builder may have a null text, which std::string must not be given,
    // and the explicit length keeps zero bytes in the data.
    QBByteBuilder value;
    QBByteBuilder type_name;
    if (const char* failure = os_query_registry(key, value, type_name)) return std::string("failed: ") + failure;
    if (type != nullptr) *type = std::string(type_name.text() != nullptr ? type_name.text() : "", type_name.length());
    return std::string(value.text() != nullptr ? value.text() : "", value.length());
  }

  bool had_ = false;
  std::string saved_;
};

TEST_F(RegistryTest, KeepsValuesWithTheirTypesUntilReplacedOrDeleted) {
  EXPECT_EQ(query("HKEY_CURRENT_USER\\Software\\Quillbox\\Size"), "failed: can't find key");
  // The calls return null on success and a failure text otherwise. A null type is stored as
  // "string", which the query below reads back.
  EXPECT_EQ(os_set_registry("HKEY_CURRENT_USER\\Software\\Quillbox\\Size", "12", 2, nullptr), nullptr);
  // The zero byte and the line feed show that data is kept by its length and not cut at a
  // character that could end a text.
  const char data[] = {'a', '\0', '\n', 'b'};
  EXPECT_EQ(os_set_registry("HKEY_CURRENT_USER\\Software\\Quillbox\\Data", data, 4, "binary"), nullptr);
  std::string type;
  EXPECT_EQ(query("hkey_current_user\\SOFTWARE\\quillbox\\size", &type), "12");
  EXPECT_EQ(type, "string");
  EXPECT_EQ(query("HKEY_CURRENT_USER\\Software\\Quillbox\\Data", &type), std::string(data, 4));
  EXPECT_EQ(type, "binary");
  EXPECT_EQ(os_set_registry("HKEY_CURRENT_USER\\Software\\Quillbox\\Size", "13", 2, "string"), nullptr);
  EXPECT_EQ(query("HKEY_CURRENT_USER\\Software\\Quillbox\\Size"), "13");
  // An empty value deletes it.
  EXPECT_EQ(os_set_registry("HKEY_CURRENT_USER\\Software\\Quillbox\\Size", "", 0, nullptr), nullptr);
  EXPECT_EQ(query("HKEY_CURRENT_USER\\Software\\Quillbox\\Size"), "failed: can't find key");
  // Removing one value leaves its neighbour under the same key untouched.
  EXPECT_EQ(query("HKEY_CURRENT_USER\\Software\\Quillbox\\Data"), std::string(data, 4));
  // No temporary file is left beside the store.
  EXPECT_TRUE(std::filesystem::exists(path("config/quillbox/registry")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("config/quillbox")),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(RegistryTest, DeletesAKeyWithEverythingUnderIt) {
  ASSERT_EQ(os_set_registry("HKEY_LOCAL_MACHINE\\A\\B\\x", "1", 1, nullptr), nullptr);
  ASSERT_EQ(os_set_registry("HKEY_LOCAL_MACHINE\\A\\B\\C\\y", "2", 1, nullptr), nullptr);
  // BB begins with the same letters as B but is no child of it, so the delete must match up to a
  // backslash and not just a prefix.
  ASSERT_EQ(os_set_registry("HKEY_LOCAL_MACHINE\\A\\BB\\z", "3", 1, nullptr), nullptr);
  EXPECT_EQ(os_delete_registry_key("HKEY_LOCAL_MACHINE\\A\\B"), nullptr);
  EXPECT_EQ(query("HKEY_LOCAL_MACHINE\\A\\B\\x"), "failed: can't find key");
  EXPECT_EQ(query("HKEY_LOCAL_MACHINE\\A\\B\\C\\y"), "failed: can't find key");
  EXPECT_EQ(query("HKEY_LOCAL_MACHINE\\A\\BB\\z"), "3");
  // Deleting what is already gone is reported as a failure.
  EXPECT_STREQ(os_delete_registry_key("HKEY_LOCAL_MACHINE\\A\\B"), "no key");
}

TEST_F(RegistryTest, RefusesKeysWithoutARoot) {
  QBByteBuilder value, type;
  // A key needs a known root, a backslash and a name after it: the list breaks each of these in
  // turn, and ends with a line feed inside the name.
  for (const char* key : {"nokey", "HKEY_NOWHERE\\x", "HKEY_CURRENT_USER", "HKEY_CURRENT_USER\\", "HKEY_USERS\\a\nb"}) {
    SCOPED_TRACE(key);
    EXPECT_STREQ(os_query_registry(key, value, type), "bad key");
    EXPECT_STREQ(os_set_registry(key, "1", 1, nullptr), "bad key");
    EXPECT_STREQ(os_delete_registry_key(key), "bad key");
  }
  // The refused set calls stop before they create even the configuration folder.
  EXPECT_FALSE(std::filesystem::exists(path("config")));
}

TEST_F(RegistryTest, ADamagedStoreKeepsTheRecordsBeforeTheDamage) {
  ASSERT_EQ(os_set_registry("HKEY_USERS\\k\\one", "1", 1, nullptr), nullptr);
  {
    // A record that claims more data than the file holds.
    static constexpr char kCut[] = "HKEY_USERS\\k\\two\0string\0" "99999\nshort";
    std::ofstream tail(path("config/quillbox/registry"), std::ios::binary | std::ios::app);
    // Written by size because of the zero bytes inside; the one taken off is the literal's own
    // terminator. The block closes the file, so the queries below see the tail.
    tail.write(kCut, sizeof kCut - 1);
  }
  EXPECT_EQ(query("HKEY_USERS\\k\\one"), "1");
  EXPECT_EQ(query("HKEY_USERS\\k\\two"), "failed: can't find key");
  // A new record must not end up behind the damaged one, whose claimed length would swallow it.
  // Both good records have to be readable afterwards.
  EXPECT_EQ(os_set_registry("HKEY_USERS\\k\\three", "3", 1, nullptr), nullptr);
  EXPECT_EQ(query("HKEY_USERS\\k\\one"), "1");
  EXPECT_EQ(query("HKEY_USERS\\k\\three"), "3");
}

TEST_F(RegistryTest, ReadsTheStoreUnderEveryAllocationFailure) {
  ASSERT_EQ(os_set_registry("HKEY_USERS\\k\\one", "first", 5, nullptr), nullptr);
  ASSERT_EQ(os_set_registry("HKEY_USERS\\k\\two", "second", 6, "binary"), nullptr);
  std::string value;
  std::string type;
  QBSweepSteps steps;
  // Asks for the second record, so the first has to be read past. A failed query returns false;
  // one that reports success must have delivered the whole value and type, which checkSuccess
  // compares.
  steps.work = [&] {
    QBByteBuilder data, type_name;
    if (os_query_registry("HKEY_USERS\\k\\two", data, type_name) != nullptr) return false;
    value.assign(data.text() != nullptr ? data.text() : "", data.length());
    type.assign(type_name.text() != nullptr ? type_name.text() : "", type_name.length());
    return true;
  };
  steps.checkSuccess = [&](const QBSweepRun& run) {
    EXPECT_EQ(value, "second") << "failing from allocation " << run.failFrom;
    EXPECT_EQ(type, "binary") << "failing from allocation " << run.failFrom;
  };
  // Clears the results, so that a later run can't pass on what an earlier one left behind.
  steps.undo = [&] {
    value.clear();
    type.clear();
  };
  EXPECT_GT(qb_allocation_sweep("reading the registry store", steps), 1u);
}

#ifdef _WIN32
// The system's registry under the current user, removed again by the test.
TEST(SystemRegistry, SetsQueriesAndDeletes) {
  // A plain TEST has no fixture, so the query helper is repeated here as a lambda.
  const auto query = [](const char* key, std::string* type = nullptr) {
    QBByteBuilder value, type_name;
    if (const char* failure = os_query_registry(key, value, type_name)) return std::string("failed: ") + failure;
    if (type != nullptr) *type = std::string(type_name.text() != nullptr ? type_name.text() : "", type_name.length());
    return std::string(value.text() != nullptr ? value.text() : "", value.length());
  };
  // Both values lie under QuillboxTest, so that a single delete of that key clears up after the
  // test.
  const char* size = "HKEY_CURRENT_USER\\Software\\QuillboxTest\\Inner\\Size";
  const char* flag = "HKEY_CURRENT_USER\\Software\\QuillboxTest\\Flag";
  ASSERT_EQ(os_set_registry(size, "12", 2, nullptr), nullptr);
  // The number 1 as four bytes, lowest first. The type is given as "DWORD" and comes back in lower
  // case.
  const char one[] = {1, 0, 0, 0};
  ASSERT_EQ(os_set_registry(flag, one, 4, "DWORD"), nullptr);
  std::string type;
  EXPECT_EQ(query("hkey_current_user\\software\\quillboxtest\\inner\\size", &type), "12");
  EXPECT_EQ(type, "string");
  EXPECT_EQ(query(flag, &type), std::string(one, 4));
  EXPECT_EQ(type, "dword");
  EXPECT_EQ(os_set_registry(size, "", 0, nullptr), nullptr);  // an empty value deletes it
  // The key Inner still exists here and only its value is missing; once the key itself is gone,
  // the failure text is "bad key" instead.
  EXPECT_EQ(query(size), "failed: can't find key");
  EXPECT_EQ(os_delete_registry_key("HKEY_CURRENT_USER\\Software\\QuillboxTest"), nullptr);
  EXPECT_EQ(query(flag), "failed: bad key");  // the key is gone with everything under it
  EXPECT_STREQ(os_delete_registry_key("HKEY_CURRENT_USER\\Software\\QuillboxTest"), "could not delete key");

  // The failure texts here are not those of the file store, which answers "bad key" to "nokey". A
  // value placed directly under the root, with no key between, is refused as well.
  QBByteBuilder value, type_name;
  EXPECT_STREQ(os_query_registry("nokey", value, type_name), "no key");
  EXPECT_STREQ(os_query_registry("HKEY_NOWHERE\\x", value, type_name), "bad key");
  EXPECT_STREQ(os_set_registry("HKEY_CURRENT_USER\\x", "1", 1, nullptr), "bad key specified");
  EXPECT_STREQ(os_delete_registry_key("HKEY_CURRENT_USER\\"), "could not delete key");
  EXPECT_STREQ(os_delete_registry_key("HKEY_CURRENT_USER"), "no key");
}
#endif

}  // namespace
