// A fixture whose test gets a folder of its own under the system's temporary folder,
// removed afterwards, with helpers to write and read whole files there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/os.h"

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("qb_") + std::to_string(os_process_id()) + "_" +
                       info->test_suite_name() + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }

  // The path of a name in the folder, with "/" separators.
  std::string path(const std::string& name) const { return (dir_ / name).generic_string(); }

  std::string write_file(const std::string& name, const std::string& bytes) const {
    const std::string p = path(name);
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }

  static std::string read_file(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static bool exists(const std::string& p) { return std::filesystem::exists(p); }

  // Makes the test's folder the current folder until the guard goes.
  class EnterFolder {
   public:
    explicit EnterFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
      std::filesystem::current_path(folder);
    }
    ~EnterFolder() { std::filesystem::current_path(before_); }
    EnterFolder(const EnterFolder&) = delete;
    EnterFolder& operator=(const EnterFolder&) = delete;

   private:
    std::filesystem::path before_;
  };

  std::filesystem::path dir_;
};
