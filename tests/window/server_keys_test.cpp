// "Forget this server's key" from the server field's context menu, in the real window offscreen:
// a warning first; No leaves everything, Yes forgets the SSH host key or the TLS pin alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>

#include "settings/known_hosts.h"
#include "settings/password_protection.h"
#include "settings/pinned_servers.h"
#include "support/fake_wininet.h"
#include "support/window_harness.h"

using toolkit::MsgAnswer;
using toolkit::MsgButtons;

namespace {

// Drives the server field's context menu in a running window and judges the result by the bytes
// left in three key stores. The fixture seeds the application's known hosts, its TLS pins and a
// user's known_hosts under a temporary HOME before each test. forgetFromTheMenu does the
// right-click and the click on the item, while the message boxes take their answers from the
// harness, so these have to be set before the menu is used. Afterwards the tests read the boxes
// shown, the files and the fake library's record of trust resets.
const QByteArray kOurKnownHosts =
    "# trusted in Vantreo\n[h.example]:2222 ssh-ed25519 K1\nother.example ssh-ed25519 K2\n";
const QByteArray kUsersKnownHosts = "[h.example]:2222 ssh-ed25519 K1\n";
const QByteArray kPins = "h.example:990 sha256//AAAA=\nother.example:21 tls\n";

// A file that can't be opened reads as "<missing>", so a comparison tells it apart from an empty
// one.
QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// ASSERT macros need a void function and leave only that function. A failure here during SetUp is
// still fatal for the test: GoogleTest then skips the body but runs TearDown.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

class ServerKeys : public testing::Test {
 protected:
  void SetUp() override {
    harness_.start();
    // The user's home is the test's: ~/.ssh/known_hosts there holds the same key.
    hadHome_ = qEnvironmentVariableIsSet("HOME");
    previousHome_ = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(harness_.workDir.path()));
    // Opening a QFile for writing creates no folders, so .ssh has to exist before the user's file
    // is written.
    ASSERT_TRUE(QDir(harness_.workDir.path()).mkpath(QStringLiteral(".ssh")));
    writeFile(usersFile(), kUsersKnownHosts);
    ASSERT_TRUE(settings::makeUserKeyFolder());
    writeFile(settings::knownHostsPath(), kOurKnownHosts);
    writeFile(settings::pinnedServersPath(), kPins);
  }
  void TearDown() override {
    // qgetenv gives an empty array both for an unset HOME and for an empty one, so the flag, not
    // the saved value, decides between restoring and unsetting.
    if (hadHome_) {
      qputenv("HOME", previousHome_);
    } else {
      qunsetenv("HOME");
    }
  }
  QString usersFile() const {
    return harness_.workDir.path() + QStringLiteral("/.ssh/known_hosts");
  }

  // A right-click on the server field, as the desktop delivers it, and a click on the item.
  void forgetFromTheMenu(const QString& server) {
    toolkit::TextBox* field = harness_->txtServer;
    field->setText(server);
    const QPoint point = field->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, field->mapToGlobal(point));
    // sendEvent returns only after the field has handled the event, and the search below needs the
    // menu already open at that point. A handler that blocked until the menu closed would never
    // let this code reach the click.
    QApplication::sendEvent(field, &event);
    QMenu* menu = nullptr;
    // One test calls this helper several times on the same field, so hidden menus of earlier calls
    // may still be among its children; the visible one is the one just opened.
    for (QMenu* candidate : field->findChildren<QMenu*>()) {
      if (candidate->isVisible()) menu = candidate;
    }
    // A failed ASSERT leaves this helper alone and the calling test carries on, so its own
    // expectations may fail as well.
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    const auto forget = std::find_if(actions.begin(), actions.end(), [](QAction* action) {
      return action->text() == QStringLiteral("&Forget this server's key...");
    });
    ASSERT_NE(forget, actions.end());
    EXPECT_GT(actions.size(), 2) << "the usual editing items come first";
    // actionGeometry is in the menu's coordinates, which is what mouseClick expects. A real click
    // also proves that the item can be reached, which triggering the action directly would not.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(*forget).center());
    EXPECT_FALSE(menu->isVisible());
    QTest::qWait(0);  // the chosen item's work follows the click
  }

  // Members are built in the order of declaration, so the library exists before the harness that
  // is constructed from it and is destroyed after it.
  FakeWinInet library_;
  WindowHarness harness_{library_};
  bool hadHome_ = false;
  QByteArray previousHome_;
};

// The No rows leave `told` empty because the test returns before reading it.
struct Row {
  const char* name;
  const char* server;
  MsgAnswer answer;
  QByteArray ourKnownHosts;  // afterwards
  QByteArray pins;           // afterwards
  const char* told;          // a piece of the last box, after the warning
};

class ForgetTable : public ServerKeys, public testing::WithParamInterface<Row> {};

TEST_P(ForgetTable, WarnsThenForgetsOnlyOnYes) {
  const Row& row = GetParam();
  harness_.boxes.answer({row.answer});
  forgetFromTheMenu(QString::fromLatin1(row.server));

  const auto& shown = harness_.boxes.shown;
  ASSERT_GE(shown.size(), 1u);
  EXPECT_EQ(shown[0].buttons, MsgButtons::YesNo);
  EXPECT_TRUE(shown[0].text.contains("ask again") || shown[0].text.contains("never seen before"))
      << shown[0].text.toStdString();
  EXPECT_TRUE(shown[0].text.contains("no longer be noticed")) << shown[0].text.toStdString();
  // Both stores are compared in every row, so forgetting a host key must leave the pins byte for
  // byte as they were, and the other way round.
  EXPECT_EQ(contentOf(settings::knownHostsPath()), row.ourKnownHosts);
  EXPECT_EQ(contentOf(settings::pinnedServersPath()), row.pins);
  EXPECT_EQ(contentOf(usersFile()), kUsersKnownHosts) << "the user's own file is never written";
  if (row.answer == MsgAnswer::No) {
    EXPECT_EQ(shown.size(), 1u) << harness_.boxes.texts().join("|").toStdString();
    EXPECT_EQ(library_.trustResets, 0);
    return;
  }
  ASSERT_EQ(shown.size(), 2u) << harness_.boxes.texts().join("|").toStdString();
  EXPECT_EQ(shown[1].buttons, MsgButtons::Ok);
  EXPECT_TRUE(shown[1].text.contains(QString::fromLatin1(row.told))) << shown[1].text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ForgetTable,
    testing::Values(
        Row{"HostKeyNo", "sftp://h.example:2222", MsgAnswer::No, kOurKnownHosts, kPins, ""},
        // The user's own file still trusts the key: the box says how to forget it there.
        Row{"HostKeyYes", "sftp://anna@h.example:2222/docs", MsgAnswer::Yes,
            "# trusted in Vantreo\nother.example ssh-ed25519 K2\n", kPins,
            "ssh-keygen -R \"[h.example]:2222\""},
        Row{"PinNo", "ftps://h.example", MsgAnswer::No, kOurKnownHosts, kPins, ""},
        Row{"PinYes", "ftps://h.example/pub", MsgAnswer::Yes, kOurKnownHosts,
            "other.example:21 tls\n", "certificate of h.example:990 is forgotten"},
        Row{"TlsRecordOfAnFtpServerYes", "other.example", MsgAnswer::Yes, kOurKnownHosts,
            "h.example:990 sha256//AAAA=\n", "other.example:21 is forgotten"}),
    [](const auto& info) { return std::string(info.param.name); });

// The library forgets the pin for the session's next connects too, without a restart.
TEST_F(ServerKeys, TheSessionsLibraryForgetsThePinAtOnce) {
  harness_.boxes.answer({MsgAnswer::Yes});
  forgetFromTheMenu("ftps://h.example");
  EXPECT_EQ(library_.trustResets, 1);
  // Two pins were seeded and h.example:990 is gone, so the library is left with the single
  // remaining one.
  ASSERT_EQ(library_.trusts.size(), 1u);
  EXPECT_EQ(library_.trusts[0].server, "other.example:21");
}

TEST_F(ServerKeys, WhatHoldsNoKeyAsksNothing) {
  struct Case {
    const char* server;
    const char* told;
  };
  // Near misses matter here: our store has h.example on port 2222 but not on the default SFTP
  // port, and a pin for port 990 but not for 2990.
  const Case cases[] = {
      {"sftp://new.example", "Vantreo holds no host key for sftp://new.example"},
      // The user's own file trusts the bare host on every port.
      {"sftp://h.example", "ssh-keygen -R \"h.example\""},
      {"ftps://h.example:2990", "Vantreo holds no certificate for h.example:2990"},
      {"", "Please enter a server name!"},
      {"sftp://h.example:0", "The port \"0\""},
  };
  writeFile(usersFile(), "h.example ssh-ed25519 K9\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    // The window is shared by all five cases. Without clearing, the second pass would find two
    // boxes and fail the count.
    harness_.boxes.clear();
    forgetFromTheMenu(QString::fromLatin1(c.server));
    ASSERT_EQ(harness_.boxes.shown.size(), 1u);
    EXPECT_EQ(harness_.boxes.shown[0].buttons, MsgButtons::Ok);
    EXPECT_TRUE(harness_.boxes.shown[0].text.contains(QString::fromLatin1(c.told)))
        << harness_.boxes.shown[0].text.toStdString();
  }
  EXPECT_EQ(contentOf(settings::knownHostsPath()), kOurKnownHosts);
  EXPECT_EQ(contentOf(settings::pinnedServersPath()), kPins);
}

}  // namespace
