#include "core/base/nodememory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/base/error.h"
#include "core/base/globals.h"

namespace {

class NodeMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_restore_reserves();
    QBexecerrors.clear();
  }
  void TearDown() override {
    engine_fail_next_allocations(0);
    engine_fail_allocations_from(0);
    engine_restore_reserves();
    QBexecerrors.clear();
  }
};

// Blocks of every size up to past the pool's limit, many of each so that a class
// takes several slabs: each is aligned, holds its own bytes while the others are
// written, counts as one live block, and once all are back the pool holds nothing.
TEST_F(NodeMemoryTest, BlocksOfEverySizeHoldTheirBytesAndAllGoBack) {
  const uint64_t live = engine_live_blocks();
  const uint64_t held = engine_node_pool_bytes();
  struct Block {
    unsigned char* bytes;
    size_t size;
  };
  std::vector<Block> blocks;
  const size_t sizes[] = {0, 1, 7, 8, 9, 24, 40, 41, 56, 104, 255, QB_NODE_POOL_LIMIT, QB_NODE_POOL_LIMIT + 1, 1000};
  for (int round = 0; round < 300; ++round) {
    for (size_t size : sizes) {
      auto* bytes = static_cast<unsigned char*>(engine_node_new(size));
      ASSERT_NE(bytes, nullptr) << size;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % alignof(void*), 0u) << size;
      memset(bytes, static_cast<int>(blocks.size() & 0xff), size);
      blocks.push_back({bytes, size});
    }
  }
  EXPECT_EQ(engine_live_blocks(), live + blocks.size());
  for (size_t i = 0; i < blocks.size(); ++i) {
    for (size_t at = 0; at < blocks[i].size; ++at) {
      ASSERT_EQ(blocks[i].bytes[at], static_cast<unsigned char>(i & 0xff)) << "block " << i << " size " << blocks[i].size;
    }
  }
  // Given back out of order: every other one first.
  for (size_t i = 0; i < blocks.size(); i += 2) engine_node_delete(blocks[i].bytes, blocks[i].size);
  for (size_t i = 1; i < blocks.size(); i += 2) engine_node_delete(blocks[i].bytes, blocks[i].size);
  EXPECT_EQ(engine_live_blocks(), live);
  EXPECT_EQ(engine_node_pool_bytes(), held);
  engine_node_delete(nullptr, 8);
  EXPECT_EQ(engine_live_blocks(), live);
}

// A class whose blocks are not all back keeps its slabs, and a block given back is
// handed out again unharmed.
TEST_F(NodeMemoryTest, AClassInUseKeepsItsBlocks) {
  const uint64_t held = engine_node_pool_bytes();
  void* kept = engine_node_new(32);
  ASSERT_NE(kept, nullptr);
  memset(kept, 0x5a, 32);
  void* given = engine_node_new(32);
  ASSERT_NE(given, nullptr);
  engine_node_delete(given, 32);
  void* again = engine_node_new(32);
  ASSERT_NE(again, nullptr);
  memset(again, 0xa5, 32);
  for (size_t at = 0; at < 32; ++at) EXPECT_EQ(static_cast<unsigned char*>(kept)[at], 0x5a);
  engine_node_delete(again, 32);
  engine_node_delete(kept, 32);
  EXPECT_EQ(engine_node_pool_bytes(), held);
}

// The test seams refuse a node as they refuse any block: every one of them, from a
// free list, a slab or a new slab, counts as one allocation.
TEST_F(NodeMemoryTest, TheSeamsRefuseNodes) {
  void* warm = engine_node_new(48);
  ASSERT_NE(warm, nullptr);
  void* freed = engine_node_new(48);
  ASSERT_NE(freed, nullptr);
  engine_node_delete(freed, 48);
  const uint64_t live = engine_live_blocks();
  // One from the free list, one cut from the slab, then refused.
  engine_fail_allocations_from(3);
  void* first = engine_node_new(48);
  void* second = engine_node_new(48);
  testing::internal::CaptureStderr();
  void* third = engine_node_new(48);
  testing::internal::GetCapturedStderr();
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(third, nullptr);
  EXPECT_GE(engine_refused_allocations(), 1u);
  EXPECT_EQ(engine_live_blocks(), live + 2);
  engine_fail_allocations_from(0);
  engine_node_delete(first, 48);
  engine_node_delete(second, 48);
  engine_node_delete(warm, 48);

  // A node class's new answers null when refused.
  struct Node : QBNodeAllocated {
    virtual ~Node() = default;
    int value = 3;
  };
  engine_fail_next_allocations(1);
  engine_release_reserves();
  testing::internal::CaptureStderr();
  std::unique_ptr<Node> node(new Node);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(node, nullptr);
}

// A node deleted through its base gives back the block of its whole size.
TEST_F(NodeMemoryTest, DeleteThroughTheBaseGivesTheWholeSize) {
  struct Base : QBNodeAllocated {
    virtual ~Base() = default;
    uint64_t a = 1;
  };
  struct Derived : Base {
    uint64_t more[20] = {};
  };
  const uint64_t live = engine_live_blocks();
  const uint64_t held = engine_node_pool_bytes();
  std::vector<std::unique_ptr<Base>> nodes;
  for (int i = 0; i < 100; ++i) {
    nodes.emplace_back(i % 2 == 0 ? static_cast<Base*>(new Derived) : new Base);
    ASSERT_NE(nodes.back(), nullptr);
  }
  nodes.clear();
  EXPECT_EQ(engine_live_blocks(), live);
  EXPECT_EQ(engine_node_pool_bytes(), held);
}

}  // namespace
