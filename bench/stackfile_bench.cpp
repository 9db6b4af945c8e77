// The benchmark of stack files: saving and reading back a stack of n cards with ten
// controls each (nine card groups placed on the card and one background shared by
// every card), at 1,000 and at 10,000 cards, so that the times show how they grow
// with the size of the stack.
//   qb_stackfile_bench [cards...]     (1000 10000 when not given)
// Columns: cards, bytes, seconds to save, to read, microseconds per card of each.
// Each size is saved and read three times and the fastest run is kept.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/globals.h"
#include "core/engine/connect.h"
#include "core/script/globals.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/control/group.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stack_services.h"

namespace {

constexpr int kControlsPerCard = 10;
constexpr int kRuns = 3;

QBGroup* new_group(QBStack& stack, const std::string& name, bool background) {
  auto* group = new QBGroup;
  group->setName(name.c_str());
  group->setId(stack.newObjectId());
  group->setFlag(!background, QB_GROUP_CARD_GROUP);
  stack.addControl(group);
  return group;
}

QBStack* build(int cards) {
  auto* stack = new QBStack;
  stack->setName("Bench");
  stack->setScript("on openCard\n  get 1\nend openCard\n");
  QBGroup* background = new_group(*stack, "background", true);
  for (int c = 0; c < cards; ++c) {
    auto* card = new QBCard;
    card->setId(stack->newObjectId());
    card->setName(("card " + std::to_string(c)).c_str());
    stack->appendCard(card);
    card->addControl(background);
    for (int g = 1; g < kControlsPerCard; ++g) card->addControl(new_group(*stack, "g" + std::to_string(g), false));
    card->clearReferences();
  }
  return stack;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int run(QBDispatch& dispatch, int cards, const std::string& path) {
  QBStack* stack = build(cards);
  double best_save = 1e30;
  double best_read = 1e30;
  long bytes = 0;
  for (int r = 0; r < kRuns; ++r) {
    auto start = std::chrono::steady_clock::now();
    if (dispatch.saveStack(stack, path.c_str()) != QBStackFileStatus::kOk) {
      fprintf(stderr, "save failed: %s\n", path.c_str());
      return 1;
    }
    best_save = std::min(best_save, seconds_since(start));

    bytes = static_cast<long>(std::filesystem::file_size(path));
    QBStack* back = nullptr;
    start = std::chrono::steady_clock::now();
    const QBStackFileStatus status = dispatch.loadStack(path.c_str(), back);
    best_read = std::min(best_read, seconds_since(start));
    if (status != QBStackFileStatus::kOk || back == nullptr) {
      fprintf(stderr, "read failed: %s\n", path.c_str());
      return 1;
    }
    dispatch.deleteStack(back, true);
  }
  delete stack;
  printf("%8d %11ld %9.4f %9.4f %10.2f %10.2f\n", cards, bytes, best_save, best_read, best_save * 1e6 / cards,
         best_read * 1e6 / cards);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000};
  engine_connect_layers();
  stack_connect_services();
  QBVariable result(QBString::fromCString("result"));
  QBresult = &result;
  QBDispatch dispatch;
  QBdispatcher = &dispatch;
  std::error_code failed;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(failed) / "qb_stackfile_bench";
  std::filesystem::create_directories(folder, failed);
  if (failed) return 1;
  const std::string path = (folder / "bench.qb").string();
  printf("%8s %11s %9s %9s %10s %10s\n", "cards", "bytes", "save s", "read s", "save us/c", "read us/c");
  int status = 0;
  for (int cards : sizes) {
    if (cards <= 0) continue;
    status |= run(dispatch, cards, path);
  }
  std::filesystem::remove_all(folder, failed);
  reset_stack_globals();
  QBdispatcher = nullptr;
  QBresult = nullptr;
  return status;
}
