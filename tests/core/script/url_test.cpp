// URLs: local files read and written through the platform, every other URL handed
// to the scripts as "getURL" and "putURL".
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/script/globals.h"
#include "core/script/url.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "platform/globals.h"
#include "platform/os.h"
#include "support/object_tree.h"
#include "support/temp_folder.h"
#include "support/test_object.h"
#include "support/values.h"

namespace {

// Points the two global result variables at members of the fixture, so that a test can read what
// the URL functions leave behind.
class UrlTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    QBresult = &result_;
    QBurlresult = &urlresult_;
  }
  // The globals are cleared before the members they point to are destroyed, so no later test finds
  // a dangling pointer.
  void TearDown() override {
    QBresult = nullptr;
    QBurlresult = nullptr;
    TempFolderTest::TearDown();
  }

  // Passes the length explicitly, so zero bytes in the text survive. ASSERT_TRUE needs a function
  // that returns void, and a failure ends only this helper, not the calling test.
  static void put_text(QBExecPoint& ep, const std::string& text) {
    ASSERT_TRUE(ep.copyString(text.data(), static_cast<uint32_t>(text.size())));
  }

  // One exec point serves both ways: it carries the URL in and the content out.
  std::string get(const std::string& url, QBMessageTarget* object = nullptr) {
    QBExecPoint ep;
    ep.object = object;
    put_text(ep, url);
    util_get_url(ep);
    return text_of(ep);
  }

  // Returns the value as util_put_url leaves it, because writing a text file may convert the line
  // ends in place.
  std::string put(const std::string& url, const std::string& value, QBMessageTarget* object = nullptr) {
    QBExecPoint where;
    QBExecPoint what;
    where.object = object;
    put_text(where, url);
    put_text(what, value);
    util_put_url(where, what);
    return text_of(what);
  }

  std::string result() { return value_of(&result_); }

  QBVariable result_;
  QBVariable urlresult_;
  // Must be declared before root_, which takes its address as its parent.
  QBTestObject top_{QB_TYPE_CONTROL, "control", nullptr, 1, "top"};
  QBTestObject root_{QB_TYPE_BUTTON, "button", &top_, 2, "plain"};
};

TEST_F(UrlTest, FileReadsTextWithLineEndsConvertedBinfileAsBytes) {
  // The length 8 is given because the data holds a zero byte, at which a plain C string would end.
  // Read as text, CR LF and the lone CR each become one line feed and the zero byte becomes a
  // space.
  const std::string p = write_file("f", std::string("a\r\nb\rc\0d", 8));
  EXPECT_EQ(get("file:" + p), "a\nb\nc d");
  EXPECT_EQ(result(), "");
  EXPECT_EQ(get("BinFile:" + p), std::string("a\r\nb\rc\0d", 8));
}

TEST_F(UrlTest, FileWritesTextWithThePlatformLineEndAndBinfileAsIs) {
  const std::string p = path("w");
  // CR LF on Windows, where the value itself is converted; a line feed elsewhere.
  const std::string text = os_text_crlf() ? "a\r\nb" : "a\nb";
  EXPECT_EQ(put("FILE:" + p, "a\nb"), text);
  EXPECT_EQ(read_file(p), text);
  EXPECT_EQ(result(), "");
  // Writes to the same path again, so the check also shows that the old content is replaced.
  put("binfile:" + p, "x\ny");
  EXPECT_EQ(read_file(p), "x\ny");
}

TEST_F(UrlTest, LocalFailuresGoToTheResult) {
  EXPECT_EQ(get("file:" + path("missing")), "");
  EXPECT_EQ(result(), "can't open file");
  put("file:" + path("no/folder/x"), "v");
  EXPECT_EQ(result(), "can't open file");
  EXPECT_EQ(get("resfile:something"), "");
  EXPECT_EQ(result(), "not supported");
  put("resfile:something", "v");
  EXPECT_EQ(result(), "not supported");
}

TEST_F(UrlTest, FilesAreRefusedWithoutFileAccess) {
  const std::string p = write_file("f", "secret");
  // Set after the file exists, so that the refusal comes from this flag and not from a missing
  // file.
  QBnofiles = true;
  EXPECT_EQ(get("file:" + p), "");
  EXPECT_EQ(result(), "can't open file");
  put("binfile:" + p, "overwritten");
  EXPECT_EQ(result(), "can't open file");
  EXPECT_EQ(read_file(p), "secret");
}

TEST_F(UrlTest, DrivePathsAndTextsWithoutColonStay) {
  // A single letter before the colon is taken for a drive, so the text comes back unchanged and no
  // script is asked.
  EXPECT_EQ(get("c:/data/x.txt", &root_), "c:/data/x.txt");
  EXPECT_EQ(get("just text", &root_), "just text");
  EXPECT_TRUE(root_.calls.empty());
}

TEST_F(UrlTest, OtherUrlsAskTheScriptsWithMessagesUnlocked) {
  // Both handlers return their URL through "with", which places it in the URL result. What get()
  // yields is therefore the argument the handler received.
  QBTestObject lib(QB_TYPE_BUTTON, "button", &top_, 3, "lib",
                   "on getURL u\n return \"\" with u\nend getURL\n"
                   "on putURL v, u\n return \"\" with u\nend putURL\n");
  // Locked messages would keep the handlers from being called. The URL functions lift the lock for
  // the call and must put it back afterwards.
  QBlockmessages = true;
  EXPECT_EQ(get("http://x/y", &lib), "http://x/y");
  EXPECT_TRUE(QBlockmessages);
  // "file:" alone and "binfile:" alone are no local files.
  EXPECT_EQ(get("file:", &lib), "file:");
  EXPECT_EQ(get("binfile:", &lib), "binfile:");
  EXPECT_EQ(get("abc:def", &lib), "abc:def");
  put("ftp://h/p", "data", &lib);  // the value comes first, the URL second
  EXPECT_EQ(value_of(&urlresult_), "ftp://h/p");
  EXPECT_TRUE(QBlockmessages);
  QBlockmessages = false;
}

TEST_F(UrlTest, AnUnhandledGetLeavesWhatTheUrlResultHolds) {
  // A known value set beforehand shows that a get without a handler returns the URL result as it
  // stands, not an empty text.
  ASSERT_TRUE(urlresult_.setString(QBString::fromCString("earlier")));
  EXPECT_EQ(get("http://nobody", &root_), "earlier");
  // The object has no handler but records each message sent to it, which gives the name and the
  // number of parameters: one for a get, two for a put.
  ASSERT_EQ(root_.calls.size(), 1u);
  EXPECT_EQ(root_.calls[0].name, "getURL");
  EXPECT_EQ(root_.calls[0].params, 1u);
  put("http://nobody", "v", &root_);
  ASSERT_EQ(root_.calls.size(), 2u);
  EXPECT_EQ(root_.calls[1].name, "putURL");
  EXPECT_EQ(root_.calls[1].params, 2u);
}

}  // namespace
