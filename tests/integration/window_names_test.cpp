// Names that are no UTF-8 (Latin-1), shown in the real window and sent back byte for byte.
#include "integration/window_fixture.h"
#include "platform/text/escaped_utf8.h"

namespace windowtest {
namespace {

const std::string kCafeE9 = "caf\xe9.txt";  // Latin-1 "café.txt"
const std::string kCafeE8 = "caf\xe8.txt";  // differs only in that byte

class Names : public ServerWindow {
 protected:
  void prepare(const fs::path& root) override {
    writeBytes(root / kCafeE9, "e acute");
    writeBytes(root / kCafeE8, "e grave");
    fs::create_directories(root / "back");
  }
};

TEST_P(Names, LatinOneNamesStayTwoNodesAndComeBackByteForByte) {
  if (external())
    GTEST_SKIP() << "needs names that are no UTF-8, which a server may refuse or alter";
  connect();
  WindowHarness& h = *harness_;
  const QString e9 = fromAnsi(kCafeE9);
  const QString e8 = fromAnsi(kCafeE8);
  ASSERT_NE(e9, e8);
  for (const QString& name : {e9, e8}) {
    ASSERT_TRUE(h->TreeView1->node(node(name))) << name.toStdString();
    select(name);
    h->cmdGet_Click();
    EXPECT_TRUE(h.boxes.shown.empty()) << h.boxes.texts().join("|").toStdString();
  }
  EXPECT_EQ(readBytes(localFolder() / kCafeE9), "e acute");
  EXPECT_EQ(readBytes(localFolder() / kCafeE8), "e grave");

  // Downloaded, they show in the file list, readable, and each goes back under its own bytes.
  h->File1->refresh();
  QStringList rows;
  for (int row = 0; row < h->File1->count(); ++row) rows << h->File1->item(row)->text();
  EXPECT_EQ(rows, (QStringList{"caf\uFFFD.txt", "caf\uFFFD.txt"}));
  for (const QString& name : {e9, e8}) {
    for (int row = 0; row < h->File1->count(); ++row) {
      if (h->File1->item(row)->data(toolkit::FileList::kNameRole) == name)
        h->File1->setCurrentRow(row);
    }
    ASSERT_EQ(h->File1->fileName(), name);
    select("back");
    h->cmdPut_Click();
    EXPECT_TRUE(h.boxes.shown.empty()) << h.boxes.texts().join("|").toStdString();
  }
  EXPECT_EQ(readBytes(serverFolder() / "back" / kCafeE9), "e acute");
  EXPECT_EQ(readBytes(serverFolder() / "back" / kCafeE8), "e grave");

  // A second Get finds the local file by its bytes and asks before replacing it.
  select(e9);
  h->cmdGet_Click();
  ASSERT_EQ(h.boxes.texts().size(), 1);
  EXPECT_TRUE(h.boxes.texts()[0].startsWith("Replace the existing \"caf\uFFFD.txt\" (7 bytes, "))
      << h.boxes.texts()[0].toStdString();
}

// vsftpd lists and serves names as the bytes on disk; pyftpdlib lists a Latin-1 name in other
// bytes than it then accepts, so it can't serve such a name to any client. Another server is
// listed for the reason it is skipped.
INSTANTIATE_TEST_SUITE_P(Servers, Names, testing::Values(ServerKind::Vsftpd, ServerKind::External),
                         kindName);

}  // namespace
}  // namespace windowtest
