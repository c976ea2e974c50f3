// The login panel's side of SFTP on the scripted library: sftp:// addresses connect over SFTP on
// their port and are saved that way; transfers there are binary alone.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/fake_wininet.h"
#include "support/window_harness.h"

namespace {

// The fake records each connect's texts and flags; the port is kept here.
class PortRecordingWinInet : public FakeWinInet {
 public:
  inet::HINTERNET InternetConnectA(inet::HINTERNET hOpen, const std::string& serverName,
                                   inet::INTERNET_PORT serverPort, const std::string& userName,
                                   const std::string& password, inet::DWORD service,
                                   inet::DWORD flags, inet::DWORD_PTR context) override {
    // The port is noted before the call goes on to the base class, which still logs it and answers
    // as scripted, so the two records stay in step.
    ports.push_back(serverPort);
    return FakeWinInet::InternetConnectA(hOpen, serverName, serverPort, userName, password, service,
                                         flags, context);
  }
  std::vector<inet::INTERNET_PORT> ports;
};

class SftpLogin : public testing::Test {
 protected:
  void SetUp() override {
    // Some addresses below end in /docs, so the fake needs that folder in the root listing as well
    // as a listing of its own.
    library_.listings["/"].entries = {{"docs", inet::FILE_ATTRIBUTE_DIRECTORY}};
    library_.listings["/docs"].entries = {{"plan.txt"}};
    harness_.start();
  }
  // Keeps only the connect calls, in order, so listings and other traffic don't disturb the
  // counts. The blank in the prefix ends the function's name, so a longer name starting the same
  // way would not match.
  std::vector<std::string> connects() const {
    std::vector<std::string> found;
    std::copy_if(library_.calls.begin(), library_.calls.end(), std::back_inserter(found),
                 [](const std::string& call) { return call.starts_with("InternetConnectA "); });
    return found;
  }

  PortRecordingWinInet library_;
  WindowHarness harness_{library_};
};

// Passive is part of the expected flags because its box is ticked at start-up; SFTP adds its own
// flag to it.
const inet::DWORD kSftpFlags = inet::INTERNET_FLAG_PASSIVE | inet::INTERNET_FLAG_SFTP;

TEST_F(SftpLogin, AnSftpAddressConnectsOverSftpOnItsPort) {
  struct Row {
    const char* typed;
    const char* call;  // what the library is asked, flags aside
    inet::INTERNET_PORT port;
    const char* serverText;
  };
  // What the address carries wins over the typed fields, one part at a time. The first row takes
  // anna and pw from it and ignores "u" and "p"; the third takes bob from it but the password from
  // the field. Without a port the library gets 22. The field afterwards keeps scheme, host and
  // port, but neither login nor path.
  const Row rows[] = {
      {"sftp://anna:pw@fake:2222/docs", "InternetConnectA fake:2222 anna pw", 2222,
       "sftp://fake:2222"},
      {"sftp://fake", "InternetConnectA fake u p", 22, "sftp://fake"},
      {"sftp://bob@[::1]", "InternetConnectA [::1] bob p", 22, "sftp://[::1]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    // Both records are cleared for each row; otherwise the second row would find two connects
    // instead of one.
    library_.calls.clear();
    library_.ports.clear();
    harness_.connect(QString::fromLatin1(row.typed), "u", "p");
    ASSERT_TRUE(harness_->bConnected);
    ASSERT_EQ(connects().size(), 1u);
    EXPECT_EQ(connects()[0], std::string(row.call) + " " + std::to_string(kSftpFlags));
    EXPECT_EQ(library_.ports, std::vector<inet::INTERNET_PORT>{row.port});
    EXPECT_EQ(harness_->txtServer->text(), QString::fromLatin1(row.serverText));
    // The tree's root node is keyed by the cleaned server text, scheme included.
    EXPECT_TRUE(harness_->TreeView1->node(QString::fromLatin1(row.serverText)));
    // Connect is disabled during a connection, so each row has to disconnect before the next one
    // can log in.
    harness_->cmdDisconnect_Click();
  }
  EXPECT_TRUE(harness_.boxes.shown.empty()) << harness_.boxes.texts().join("|").toStdString();
}

TEST_F(SftpLogin, APlainHostStaysFtpWithTheLibrarysPort) {
  harness_.connect("fake:2121", "u", "p");
  ASSERT_EQ(connects().size(), 1u);
  EXPECT_EQ(connects()[0],
            "InternetConnectA fake:2121 u p " + std::to_string(inet::INTERNET_FLAG_PASSIVE));
  // For plain FTP the port stays inside the server text, as in fake:2121, and the separate port
  // argument carries only the invalid-port marker.
  EXPECT_EQ(library_.ports, std::vector<inet::INTERNET_PORT>{inet::INTERNET_INVALID_PORT_NUMBER});
}

TEST_F(SftpLogin, TheSavedLoginConnectsOverSftpAgain) {
  harness_->Check1->setValue(1);
  harness_.connect("sftp://anna:pw@fake:2222/docs", "", "");
  ASSERT_TRUE(harness_->bConnected);
  harness_->SaveLogin();
  harness_->cmdDisconnect_Click();
  // Disconnecting keeps the fields as typed, so they are emptied by hand; whatever appears in them
  // next can only come from RestoreLogin.
  harness_->txtServer->clear();
  harness_->txtUser->clear();
  harness_->txtPassword->clear();
  library_.calls.clear();
  library_.ports.clear();

  harness_->RestoreLogin();
  // The path of the typed address is not part of the saved login, and the user comes back in a
  // field of its own.
  EXPECT_EQ(harness_->txtServer->text(), "sftp://fake:2222");
  EXPECT_EQ(harness_->txtUser->text(), "anna");
  harness_->cmdConnect->click();
  ASSERT_EQ(connects().size(), 1u);
  EXPECT_EQ(connects()[0], "InternetConnectA fake:2222 anna pw " + std::to_string(kSftpFlags));
  EXPECT_EQ(library_.ports, std::vector<inet::INTERNET_PORT>{2222});
}

// ASCII mode means nothing over SFTP; the choice made for FTP is kept for FTP.
TEST_F(SftpLogin, OverSftpTheOptionsShowBinaryAndAsciiSaysWhyItIsOff) {
  // Ascii is chosen before connecting so that there is a choice to set aside. With the start
  // value, Binary, the checks after the disconnect would prove nothing.
  harness_->optAscii->setValue(true);
  ASSERT_EQ(harness_->dwTransferType, inet::FTP_TRANSFER_TYPE_ASCII);
  harness_.connect("sftp://fake", "u", "p");
  ASSERT_TRUE(harness_->bConnected);
  EXPECT_TRUE(harness_->optBin->value());
  EXPECT_FALSE(harness_->optAscii->value());
  EXPECT_FALSE(harness_->optAscii->isEnabled());
  EXPECT_TRUE(harness_->optBin->isEnabled());
  EXPECT_TRUE(harness_->optAscii->toolTip().contains("always binary"));
  // The transfer type has to follow the buttons, so that both say binary during the SFTP
  // connection.
  EXPECT_EQ(harness_->dwTransferType, inet::FTP_TRANSFER_TYPE_BINARY);

  harness_->cmdDisconnect_Click();
  EXPECT_TRUE(harness_->optAscii->value());
  EXPECT_TRUE(harness_->optAscii->isEnabled());
  EXPECT_TRUE(harness_->optAscii->toolTip().isEmpty());
  EXPECT_EQ(harness_->dwTransferType, inet::FTP_TRANSFER_TYPE_ASCII);

  harness_.connect("fake", "u", "p");
  ASSERT_TRUE(harness_->bConnected);
  EXPECT_TRUE(harness_->optAscii->value()) << "FTP keeps the user's choice";
  EXPECT_TRUE(harness_->optAscii->isEnabled());
  EXPECT_EQ(harness_->dwTransferType, inet::FTP_TRANSFER_TYPE_ASCII);
}

TEST_F(SftpLogin, ClosingTheSessionGivesTheFtpChoiceBack) {
  harness_->optAscii->setValue(true);
  harness_.connect("sftp://fake", "u", "p");
  ASSERT_TRUE(harness_->optBin->value());
  // This leaves SFTP by closing the session instead of by Disconnect, and the Ascii choice has to
  // come back on this way too.
  harness_->CloseInternetSession();
  EXPECT_TRUE(harness_->optAscii->value());
  // Without a session both options are disabled in any case, so whether Ascii can be chosen again
  // shows only once one is open.
  harness_->OpenInternetSession();
  EXPECT_TRUE(harness_->optAscii->isEnabled());
}

}  // namespace
