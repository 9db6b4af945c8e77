#include "objects/base/objref.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/stackfile/iohelpers.h"
#include "objects/base/globals.h"
#include "platform/os.h"
#include "platform/stream.h"
#include "support/standin_services.h"
#include "support/test_object.h"

namespace {

namespace fs = std::filesystem;

class ObjectReferences : public ::testing::Test {
 protected:
  // card2_ is listed so that a lookup of id 3 can meet an object that is not a control.
  void SetUp() override { services_.objects = {&group_, &button_, &image_, &card2_}; }

  QBStandInServices services_;
  // Owners are declared before the objects they own, so destruction, which runs in reverse,
  // removes the owned ones first.
  QBTestObject stack_{QB_TYPE_STACK, "stack", nullptr, 1};
  QBTestObject card1_{QB_TYPE_CARD, "card", &stack_, 2};
  QBTestObject card2_{QB_TYPE_CARD, "card", &stack_, 3};
  QBTestObject group_{QB_TYPE_GROUP, "group", &card1_, 1004};
  QBTestObject button_{QB_TYPE_BUTTON, "button", &card1_, 1005};
  QBTestObject image_{QB_TYPE_IMAGE, "image", &card1_, 1006};
};

TEST_F(ObjectReferences, CardsOfOneBackgroundResolveToTheOneGroup) {
  QBObjref first;
  QBObjref second;
  first.setParent(&card1_);
  second.setParent(&card2_);
  first.setId(1004);
  second.setId(1004);
  EXPECT_EQ(first.resolve(), &group_);
  EXPECT_EQ(second.resolve(), &group_);
  // Resolved once, then cached.
  EXPECT_EQ(first.resolve(), &group_);
  // Three resolves but two lookups: each reference caches for itself.
  EXPECT_EQ(services_.calls, (std::vector<std::string>{"findControl 1004", "findControl 1004"}));
}

TEST_F(ObjectReferences, ANewIdIsLookedUpAgain) {
  QBObjref ref;
  ref.setParent(&card1_);
  // Setting the control also takes over its id, so the resolve below needs no lookup.
  ref.setControl(&button_);
  EXPECT_EQ(ref.getId(), 1005u);
  EXPECT_EQ(ref.resolve(), &button_);
  EXPECT_TRUE(services_.calls.empty());
  ref.setId(1006);
  EXPECT_EQ(ref.getControl(), nullptr);
  EXPECT_EQ(ref.resolve(), &image_);
  // Clearing keeps the id; the next resolve finds the control again.
  ref.clearControl();
  EXPECT_EQ(ref.getId(), 1006u);
  EXPECT_EQ(ref.resolve(), &image_);
  // One lookup after setId dropped the button, one after clearControl.
  EXPECT_EQ(services_.calls.size(), 2u);
}

TEST_F(ObjectReferences, IdsOfNoControlResolveToNone) {
  QBObjref ref;
  ref.setParent(&card1_);
  const uint32_t ids[] = {0, 3 /* a card is no control */, 999};
  for (uint32_t id : ids) {
    ref.setId(id);
    EXPECT_EQ(ref.resolve(), nullptr) << id;
  }
  // Without a holder, or without the stack layer, nothing is looked up.
  QBObjref lone;
  lone.setId(1005);
  EXPECT_EQ(lone.resolve(), nullptr);
  QBObjectServices* saved = QBobjectservices;
  QBobjectservices = nullptr;
  ref.setId(1005);
  EXPECT_EQ(ref.resolve(), nullptr);
  // The checks above are EXPECT, which do not return early, so this restore is reached even when
  // one fails.
  QBobjectservices = saved;
}

TEST_F(ObjectReferences, DeletingAReferenceLeavesItsRingAndItsControl) {
  QBListNode* head = nullptr;
  QBObjref* a = new QBObjref;
  QBObjref* b = new QBObjref;
  a->appendTo(head);
  b->appendTo(head);
  b->setParent(&card1_);
  b->setControl(&button_);
  delete b;
  // A node that is its own successor is alone in the ring, so b has unlinked itself.
  EXPECT_EQ(head->next(), head);
  EXPECT_EQ(button_.getId(), 1005u);
  EXPECT_EQ(button_.getOwner(), &card1_);
  head = nullptr;
  delete a;
}

TEST_F(ObjectReferences, RecordIsTheTagAndTheBigEndianId) {
  // The process id keeps test runs going on at the same time from sharing a file.
  const fs::path path = fs::temp_directory_path() / ("qb_objref_" + std::to_string(os_process_id()));
  QBObjref ref;
  ref.setId(0x01020304);
  QBStream* out = os_open_file(path.string().c_str(), "wb", false, false, 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(ref.save(out), QBIOStatus::kNormal);
  // Closed before the file is read back, so that no bytes are still waiting in a buffer.
  ASSERT_EQ(os_close_file(out), QBIOStatus::kNormal);
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  file.close();
  fs::remove(path);
  EXPECT_EQ(bytes, std::string("\x07\x01\x02\x03\x04", 5));

  // The reader takes what follows the tag.
  QBStream* in = os_open_memory_stream(bytes.data() + 1, 4);
  QBObjref back;
  // Starts with a cached control, so the null check below shows that load drops it.
  back.setControl(&button_);
  EXPECT_EQ(back.load(in), QBIOStatus::kNormal);
  EXPECT_EQ(back.getId(), 0x01020304u);
  EXPECT_EQ(back.getControl(), nullptr);
  os_close_file(in);
}

TEST_F(ObjectReferences, ARecordCutShortIsRefused) {
  // The explicit length is needed because the record starts with zero bytes, which would otherwise
  // end the string at once.
  const std::string record("\x00\x00\x03\xed", 4);
  for (uint32_t cut = 0; cut < record.size(); ++cut) {
    QBStream* in = os_open_memory_stream(record.data(), cut);
    QBObjref ref;
    ref.setId(1005);
    EXPECT_EQ(ref.load(in), QBIOStatus::kError) << cut;
    // A failed load leaves the earlier id in place, whether 0, 1, 2 or 3 bytes were there.
    EXPECT_EQ(ref.getId(), 1005u) << cut;
    os_close_file(in);
  }
}

}  // namespace
