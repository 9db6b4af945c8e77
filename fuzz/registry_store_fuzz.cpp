// The registry store file: every record read lies inside the data and ends after it
// starts, and the records written again read back the same.
#include <cstring>
#include <string>
#include <vector>

#include "core/base/bytebuilder.h"
#include "fuzz_support.h"
#include "platform/registry_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const char* begin = input.data();
  const char* end = begin + input.size();
  struct Value {
    std::string key, type, data;
  };
  std::vector<Value> values;
  QBRegistryRecord record;
  // record is filled anew by each call, and its end is where the next record starts. The loop
  // stops at the first place where no record can be read.
  for (const char* at = begin; registry_store_next(at, end, record); at = record.end) {
    fuzz_check(record.key == at && record.type > record.key && record.data > record.type, "record out of order");
    fuzz_check(record.end > at && record.end <= end && record.data + record.data_length == record.end,
               "record outside the data");
    // Key and type are copied up to their NUL, the data by its length, as it may hold NULs itself.
    // The copies keep the values when record is filled again.
    values.push_back(Value{record.key, record.type, std::string(record.data, record.data_length)});
  }
  QBByteBuilder out;
  for (const Value& value : values) {
    if (!registry_store_add(out, value.key.data(), value.key.size(), value.type.c_str(), value.data.data(),
                            value.data.size())) {
      // A refused record ends the run without a complaint: only what was written can be compared.
      return 0;
    }
  }
  size_t index = 0;
  const char* again = out.text();
  const char* again_end = again + out.length();
  for (const char* at = again; registry_store_next(at, again_end, record); at = record.end, ++index) {
    // The index is tested first, so that an extra record cannot index past values.
    fuzz_check(index < values.size() && values[index].key == record.key && values[index].type == record.type &&
                   values[index].data == std::string(record.data, record.data_length),
               "a record written again reads back otherwise");
  }
  // Records missing at the end never reach the loop, so only the count shows them.
  fuzz_check(index == values.size(), "records lost when written again");
  return 0;
}
