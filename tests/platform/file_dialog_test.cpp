// The file dialogs' filter list and starting name and folder, and the colour reply.
#include "platform/file_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/bytebuilder.h"

namespace {

std::string bytes(const QBByteBuilder& b) { return std::string(b.text() != nullptr ? b.text() : "", b.length()); }

TEST(FileDialogFilter, PairsOfDescriptionAndPattern) {
  struct Case {
    std::string types;
    std::string filter;
  };
  const Case cases[] = {
      {"", std::string("All Files (*.*)\0*.*\0\0", 21)},
      // Neither line feed nor comma: the text is both description and pattern.
      {"*.txt", std::string("*.txt\0*.txt\0\0", 13)},
      {"Text,*.txt", std::string("Text\0*.txt\0\0", 12)},
      {"Text\n*.txt\nStacks,*.qb;*.rev", std::string("Text\0*.txt\0Stacks\0*.qb;*.rev\0\0", 30)},
      // A separator at the end gives an empty pattern, kept as the text asks.
      {"Text,", std::string("Text\0\0\0", 7)},
  };
  for (const Case& c : cases) {
    QBByteBuilder filter;
    ASSERT_TRUE(w32_file_dialog_filter(c.types.data(), static_cast<uint32_t>(c.types.size()), filter));
    EXPECT_EQ(bytes(filter), c.filter) << c.types;
  }
}

TEST(FileDialogStart, NameAndFolderInNativeForm) {
  struct Case {
    const char* folder;
    const char* name;
    const char* start_name;
    const char* start_folder;
  };
  const Case cases[] = {
      // Both: the name is the whole path, and no folder is given.
      {"C:/stacks", "home.qb", "C:\\stacks\\home.qb", ""},
      {"C:/", "home.qb", "C:\\home.qb", ""},
      {"C:/stacks", "sub/home.qb", "C:\\stacks\\sub\\home.qb", ""},
      {"C:/stacks", nullptr, "", "C:\\stacks"},
      {"C:/stacks", "", "", "C:\\stacks"},
      {nullptr, "home.qb", "home.qb", ""},
      {"", "home.qb", "home.qb", ""},
      {nullptr, nullptr, "", ""},
  };
  for (const Case& c : cases) {
    QBByteBuilder name, folder;
    ASSERT_TRUE(w32_file_dialog_start(c.folder, c.name, 260, name, folder));
    EXPECT_STREQ(name.text(), c.start_name) << c.folder << " " << c.name;
    EXPECT_STREQ(folder.text(), c.start_folder);
    // Room for the chosen path, all of it NUL past the name.
    ASSERT_EQ(name.length(), 260u);
    EXPECT_EQ(std::string(name.text() + strlen(c.start_name), 260 - strlen(c.start_name)),
              std::string(260 - strlen(c.start_name), '\0'));
  }
}

TEST(FileDialogStart, ANameLongerThanTheRoomKeepsItsEnd) {
  const std::string name(300, 'n');
  QBByteBuilder start, folder;
  ASSERT_TRUE(w32_file_dialog_start(nullptr, name.c_str(), 260, start, folder));
  EXPECT_EQ(start.length(), 301u);
  EXPECT_EQ(std::string(start.text()), name);
}

TEST(ColorReply, RedGreenBlueInDecimal) {
  char text[12];
  EXPECT_EQ(w32_color_reply(0, 0, 0, text), 5u);
  EXPECT_STREQ(text, "0,0,0");
  EXPECT_EQ(w32_color_reply(255, 128, 7, text), 9u);
  EXPECT_STREQ(text, "255,128,7");
}

}  // namespace
