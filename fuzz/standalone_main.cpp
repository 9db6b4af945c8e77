// Runs a fuzz target without libFuzzer (compilers without it, the plain and sanitizer
// builds): every file named on the command line, and every file in a folder named
// there, goes through the target once. Fails when an argument cannot be read or no
// input was found, so that an empty seed folder does not pass unnoticed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz_support.h"

namespace fs = std::filesystem;

namespace {

bool run_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  size_t inputs = 0;
  for (int i = 1; i < argc; ++i) {
    std::vector<fs::path> files;
    std::error_code error;
    if (fs::is_directory(argv[i], error)) {
      for (const fs::directory_entry& entry : fs::directory_iterator(argv[i], error)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
    } else {
      files.emplace_back(argv[i]);
    }
    if (error) {
      fprintf(stderr, "%s: %s\n", argv[i], error.message().c_str());
      return 1;
    }
    for (const fs::path& file : files) {
      if (!run_file(file)) {
        fprintf(stderr, "%s: cannot be read\n", file.string().c_str());
        return 1;
      }
      ++inputs;
    }
  }
  if (inputs == 0) {
    fprintf(stderr, "usage: %s file-or-folder...: no input found\n", argv[0]);
    return 1;
  }
  printf("%zu inputs run\n", inputs);
  return 0;
}
