// The window's side of TLS trust on the scripted library: saved trusts handed to the library,
// a server verified by the system's store remembered as TLS-only, the ftps:// flag.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>

#include "settings/pinned_servers.h"
#include "support/fake_wininet.h"
#include "support/window_harness.h"

namespace {

class TlsTrustWindow : public testing::Test {
 protected:
  void SetUp() override {
    library_.listings["/"].entries = {{"a.txt"}};
    harness_.start();  // the harness's working folder is also the data folder
  }
  QString rootToolTip() {
    const toolkit::TreeNode root = harness_->TreeView1->node(harness_->txtServer->text());
    return root.toolTip();
  }

  FakeWinInet library_;
  WindowHarness harness_{library_};
};

TEST_F(TlsTrustWindow, SavedTrustsReachTheLibraryBeforeTheConnect) {
  ASSERT_TRUE(settings::savePinnedServer({"a.example:21", "sha256//AAAA="}));
  ASSERT_TRUE(settings::savePinnedServer({"b.example:21", ""}));
  harness_.connect("a.example", "u", "p");
  ASSERT_EQ(library_.trusts.size(), 2u);
  EXPECT_EQ(library_.trusts[0].server, "a.example:21");
  EXPECT_EQ(library_.trusts[0].pinnedKey, "sha256//AAAA=");
  EXPECT_EQ(library_.trusts[1].server, "b.example:21");
  EXPECT_EQ(library_.trusts[1].pinnedKey, "");
  EXPECT_GT(library_.callCount("InternetConnectA"), 0);
}

// Each connect hands the library exactly what the file holds now, in the same session: a line
// the user removed by hand is forgotten there too.
TEST_F(TlsTrustWindow, ALineRemovedFromTheFileLeavesTheLibraryAtTheNextConnect) {
  ASSERT_TRUE(settings::savePinnedServer({"a.example:21", "sha256//AAAA="}));
  ASSERT_TRUE(settings::savePinnedServer({"b.example:21", ""}));
  harness_.connect("a.example", "u", "p");
  ASSERT_EQ(library_.trusts.size(), 2u);
  harness_->cmdDisconnect_Click();
  QFile file(settings::pinnedServersPath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("b.example:21 tls\n");
  file.close();
  harness_->cmdConnect_Click();
  ASSERT_EQ(library_.trusts.size(), 1u);
  EXPECT_EQ(library_.trusts[0].server, "b.example:21");
  EXPECT_EQ(library_.trustResets, 2);
  EXPECT_EQ(library_.callCount("InternetOpenA"), 1) << "the same session";
}

TEST_F(TlsTrustWindow, AStoreVerifiedServerIsRememberedAsTlsOnly) {
  library_.security = {"fake:21", true, false, false};
  harness_.connect("fake", "u", "p");
  ASSERT_TRUE(harness_->bConnected);
  const auto saved = settings::pinnedServer("fake:21");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->pinnedKey, "");
  EXPECT_TRUE(rootToolTip().contains("verified by the system")) << rootToolTip().toStdString();
}

TEST_F(TlsTrustWindow, AClearConnectionLeavesNoLineAndSaysSo) {
  harness_.connect("fake", "u", "p");
  ASSERT_TRUE(harness_->bConnected);
  EXPECT_TRUE(settings::readPinnedServers().empty());
  EXPECT_TRUE(rootToolTip().startsWith("Not protected"));
}

TEST_F(TlsTrustWindow, FtpsAsksTheLibraryForImplicitTls) {
  harness_.connect("ftps://fake:2990/", "u", "p");
  const std::string expected =
      "InternetConnectA fake:2990 u p " +
      std::to_string(inet::INTERNET_FLAG_PASSIVE | inet::INTERNET_FLAG_SECURE);
  const auto connect =
      std::find_if(library_.calls.begin(), library_.calls.end(),
                   [](const std::string& call) { return call.starts_with("InternetConnectA "); });
  ASSERT_NE(connect, library_.calls.end());
  EXPECT_EQ(*connect, expected);
  EXPECT_EQ(library_.callCount("InternetConnectA"), 1);
}

}  // namespace
