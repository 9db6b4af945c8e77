// The benchmark of HyperCard import: the real stack of 200 cards kept with the tests,
// and stacks of 1,000 and 10,000 cards built here (a background with a field, each
// card with a field, a button and a text for each field, listed in pages of 100 cards),
// imported from their files and set beside reading an engine stack file of the same
// cards (the imported stack saved by the engine), so that the times show how the
// import grows with the cards and what it costs against the engine's own reader.
//   qb_hcimport_bench [cards...]     (1000 10000 when not given)
// Columns: the stack, cards, bytes of the HyperCard file, seconds to import it, bytes
// of the engine file, seconds to read that, import / read, and microseconds per card
// of the import. Each is run five times and the fastest run is kept.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "controls/button/button.h"
#include "controls/field/field.h"
#include "core/base/globals.h"
#include "core/engine/connect.h"
#include "core/script/globals.h"
#include "core/values/variable.h"
#include "import/hypercard/hcimport.h"
#include "media/image/connect.h"
#include "objects/base/globals.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stack_services.h"
#include "platform/files.h"
#include "platform/stream.h"

namespace {

constexpr int kRuns = 5;
constexpr uint32_t kCardsPerPage = 100;
constexpr uint16_t kPageEntry = 8;

// Big-endian bytes of a block.
class Block {
 public:
  Block(const char* type, uint32_t id, size_t size) : bytes_(size, '\0') {
    bytes_.replace(4, 4, type, 4);
    u32(8, id);
  }
  Block& u8(size_t at, uint8_t v) {
    if (bytes_.size() < at + 1) bytes_.resize(at + 1, '\0');
    bytes_[at] = static_cast<char>(v);
    return *this;
  }
  Block& u16(size_t at, uint16_t v) { return u8(at, static_cast<uint8_t>(v >> 8)).u8(at + 1, static_cast<uint8_t>(v)); }
  Block& u32(size_t at, uint32_t v) { return u16(at, static_cast<uint16_t>(v >> 16)).u16(at + 2, static_cast<uint16_t>(v)); }
  Block& append(const std::string& more) {
    bytes_ += more;
    return *this;
  }
  std::string bytes() {
    if (bytes_.size() % 2 != 0) bytes_.push_back('\0');
    u32(0, static_cast<uint32_t>(bytes_.size()));
    return bytes_;
  }

 private:
  std::string bytes_;
};

std::string be16(uint16_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string be32(uint32_t v) { return be16(static_cast<uint16_t>(v >> 16)) + be16(static_cast<uint16_t>(v)); }

// A part record: a field (type 2) or a button (type 1) with its name.
std::string part(uint16_t id, uint8_t type, const std::string& name) {
  std::string out(30, '\0');
  auto put16 = [&](size_t at, uint16_t v) {
    out[at] = static_cast<char>(v >> 8);
    out[at + 1] = static_cast<char>(v);
  };
  put16(2, id);
  out[4] = static_cast<char>(type);
  put16(6, 10);
  put16(8, static_cast<uint16_t>(20 + id * 30));
  put16(10, 40);
  put16(12, static_cast<uint16_t>(120 + id * 30));
  out[15] = 2;  // rectangle
  put16(24, 12);
  put16(26, 12);
  out += name + '\0' + '\0';
  if (out.size() % 2 != 0) out.push_back('\0');
  put16(0, static_cast<uint16_t>(out.size()));
  return out;
}

// A plain part-contents record (a negative id: a part of the card).
std::string contents(int16_t id, const std::string& text) {
  std::string out = be16(static_cast<uint16_t>(id)) + be16(static_cast<uint16_t>(text.size() + 1)) + '\0' + text;
  if (out.size() % 2 != 0) out.push_back('\0');
  return out;
}

std::string build_stack(uint32_t cards) {
  constexpr uint32_t kBackground = 1000;
  constexpr uint32_t kFirstCard = 2000;
  const uint32_t pages = (cards + kCardsPerPage - 1) / kCardsPerPage;
  Block stak("STAK", 0, 2048);
  stak.u8(108, 2);
  std::string out = stak.bytes();
  Block list("LIST", 0, 48);
  list.u32(16, pages).u16(28, kPageEntry);
  // Entries of 6 bytes: the page id, then what the reader does not use.
  for (uint32_t p = 0; p < pages; p++) list.append(be32(p + 1) + be16(0));
  out += list.bytes();
  for (uint32_t p = 0; p < pages; p++) {
    Block page("PAGE", p + 1, 24);
    for (uint32_t c = p * kCardsPerPage; c < cards && c < (p + 1) * kCardsPerPage; c++) {
      page.append(be32(kFirstCard + c) + std::string(kPageEntry - 4, '\0'));
    }
    page.append(std::string(4, '\0'));
    out += page.bytes();
  }
  Block background("BKGD", kBackground, 50);
  background.u16(36, 1).append(part(1, 2, "notes") + std::string(2, '\0'));
  out += background.bytes();
  for (uint32_t c = 0; c < cards; c++) {
    Block card("CARD", kFirstCard + c, 54);
    card.u32(36, kBackground).u16(40, 2).u16(48, 2);
    const std::string n = std::to_string(c);
    card.append(part(2, 2, "field") + part(3, 1, "button") + contents(1, "background text of card " + n) +
                contents(-2, "the card's own text\nof card " + n) + "card " + n + '\0');
    out += card.bytes();
  }
  Block tail("TAIL", 0, 32);
  out += tail.bytes();
  return out;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

QBStack* import_file(const std::string& path) {
  QBStream* stream = os_open_file(path.c_str(), "rb", true, false, 0);
  if (stream == nullptr) return nullptr;
  QBStack* stack = nullptr;
  const QBForeignRead read = hcimport_load(path.c_str(), stream, stack);
  os_close_file(stream);
  return read == QBForeignRead::kRead ? stack : nullptr;
}

uint32_t card_count(QBStack& stack) {
  uint32_t n = 0;
  QBObject* first = stack.getFirstCard();
  for (QBObject* card = first; card != nullptr;) {
    n++;
    card = static_cast<QBObject*>(card->next());
    if (card == first) break;
  }
  return n;
}

struct Timing {
  uint32_t cards = 0;
  double import = 1e30;
  double read = 1e30;
};

bool run(QBDispatch& dispatch, const char* label, const std::string& bytes, const std::filesystem::path& folder,
         Timing& timing) {
  const std::string hcPath = (folder / "bench.stack").string();
  const std::string enginePath = (folder / "bench.qb").string();
  if (!write_file(hcPath, bytes)) return false;
  long engineBytes = 0;
  for (int r = 0; r < kRuns; ++r) {
    auto start = std::chrono::steady_clock::now();
    QBStack* imported = import_file(hcPath);
    timing.import = std::min(timing.import, seconds_since(start));
    if (imported == nullptr) {
      fprintf(stderr, "import failed: %s\n", label);
      return false;
    }
    timing.cards = card_count(*imported);
    if (dispatch.saveStack(imported, enginePath.c_str()) != QBStackFileStatus::kOk) {
      fprintf(stderr, "save failed: %s\n", label);
      return false;
    }
    dispatch.deleteStack(imported, true);
    engineBytes = static_cast<long>(std::filesystem::file_size(enginePath));
    QBStack* back = nullptr;
    start = std::chrono::steady_clock::now();
    const QBStackFileStatus status = dispatch.loadStack(enginePath.c_str(), back);
    timing.read = std::min(timing.read, seconds_since(start));
    if (status != QBStackFileStatus::kOk || back == nullptr) {
      fprintf(stderr, "read failed: %s\n", label);
      return false;
    }
    dispatch.deleteStack(back, true);
  }
  printf("%-14s %7u %10zu %9.4f %10ld %9.4f %7.2f %9.2f\n", label, timing.cards, bytes.size(), timing.import,
         engineBytes, timing.read, timing.import / timing.read, timing.import * 1e6 / timing.cards);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint32_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(static_cast<uint32_t>(strtoul(argv[i], nullptr, 10)));
  if (sizes.empty()) sizes = {1000, 10000};
  engine_connect_layers();
  stack_connect_services();
  controls_connect_readers();
  QBButton::connectReader();
  media_connect_services();
  QBVariable result(QBString::fromCString("result"));
  QBresult = &result;
  QBDispatch dispatch;
  QBdispatcher = &dispatch;
  // Without a user interface the import opens no status window.
  QBlockerrors = true;
  std::error_code failed;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(failed) / "qb_hcimport_bench";
  std::filesystem::create_directories(folder, failed);
  if (failed) return 1;
  printf("%-14s %7s %10s %9s %10s %9s %7s %9s\n", "stack", "cards", "hc bytes", "import s", "qb bytes", "read s",
         "ratio", "import us/c");
  int status = 0;
  std::ifstream kept(QB_FIXTURE_STACK, std::ios::binary);
  const std::string many((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  Timing timing;
  if (many.empty()) {
    printf("%-14s (not found: %s)\n", "TestManyCards", QB_FIXTURE_STACK);
  } else if (!run(dispatch, "TestManyCards", many, folder, timing)) {
    status = 1;
  }
  std::vector<Timing> built;
  for (uint32_t cards : sizes) {
    if (cards == 0 || cards > 60000) continue;
    Timing t;
    if (!run(dispatch, ("built " + std::to_string(cards)).c_str(), build_stack(cards), folder, t)) {
      status = 1;
      continue;
    }
    built.push_back(t);
  }
  // Linear in cards: the time per card stays the same from the smallest stack to the largest.
  if (built.size() >= 2) {
    const Timing& small = built.front();
    const Timing& large = built.back();
    printf("growth: %u -> %u cards, import time per card x %.2f, import / read %.2f -> %.2f\n", small.cards,
           large.cards, (large.import / large.cards) / (small.import / small.cards), small.import / small.read,
           large.import / large.read);
  }
  std::filesystem::remove_all(folder, failed);
  reset_stack_globals();
  QBdispatcher = nullptr;
  QBresult = nullptr;
  return status;
}
