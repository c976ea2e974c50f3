// Daily use in the real window against real servers: starting over after a failed step,
// transfers only where asked, downloads where the user looks, the server field, tooltips.
#include <utime.h>

#include <QDateTime>
#include <QDir>
#include <QTest>
#include <QUrl>
#include <cstdlib>

#include "integration/window_fixture.h"
#include "platform/inet/curl_api.h"

namespace windowtest {
namespace {

using toolkit::MsgAnswer;

// Two days ago to the minute: recent enough for `ls -l` to show the time, not the year.
const qint64 kModified = (QDateTime::currentSecsSinceEpoch() - 2 * 86400) / 60 * 60;

void setModified(const fs::path& path, qint64 seconds) {
  const utimbuf times{static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
  ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

QString shownDate(qint64 seconds) {
  return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime().toString("yyyy-MM-dd HH:mm");
}

// On an external server the files are in a folder of the test's own, which the tests open first;
// what stands for the login directory there is that folder. Its files carry the time they were
// put, as no FTP command every server knows sets it.
class DailyUse : public ServerWindow {
 protected:
  testsupport::RemoteTree tree() const override {
    return {{"docs", "drop"},
            {{"docs/plan.txt", "the plan in docs"},
             {"plan.txt", "a plan in the login directory"},
             {"Menu.dat", "\"evil.example\"\r\n\"mallory\"\r\n\"plain\"\r\n"},
             {"small.bin", std::string(512, 'x')}}};
  }
  void prepare(const fs::path& root) override { setModified(root / "small.bin", kModified); }

  WindowHarness& h() { return *harness_; }
  QString lastBox() { return h().boxes.texts().isEmpty() ? QString() : h().boxes.texts().back(); }
};

// A folder removed on the server after it was listed: entering it fails, and nothing that
// depended on entering it happens in whatever folder was current instead.
TEST_P(DailyUse, ARefusedFolderTransfersNothingAndStaysClosed) {
  connectAndOpenWork();
  h().doubleClickNode(workNode("docs"));
  ASSERT_TRUE(h()->TreeView1->node(workNode("docs/plan.txt")));
  removeRemoteFolder("docs");
  removeRemoteFolder("drop");
  const QString refused = "rcd Err: 12003\r\nClose Connection and Session?";

  // The folder was entered before, so the Get asks for the file by its whole path at once.
  selectWork("docs/plan.txt");
  h().boxes.clear();
  h()->cmdGet_Click();
  EXPECT_TRUE(lastBox().startsWith("FtpGetFile Err: 12003\r\n")) << lastBox().toStdString();
  EXPECT_FALSE(fs::exists(localFolder() / "plan.txt")) << "the login directory's plan.txt came";

  writeBytes(localFolder() / "up.txt", "local bytes");
  selectLocalFile("up.txt");
  selectWork("drop");
  h().boxes.clear();
  h()->cmdPut_Click();
  EXPECT_EQ(lastBox(), refused);
  EXPECT_FALSE(remoteBytes("up.txt")) << "stored in the login directory";

  h().boxes.clear();
  h().doubleClickNode(workNode("drop"));
  EXPECT_EQ(lastBox(), refused);
  EXPECT_EQ(h()->TreeView1->node(workNode("drop")).image(), "closed");
  EXPECT_TRUE(h().childrenOf(workNode("drop")).isEmpty());
  EXPECT_TRUE(h()->bConnected);
}

// The lists start in the home folder, so a Get never lands among the program's own files.
TEST_P(DailyUse, AGetOfMenuDatLeavesTheSavedLoginAlone) {
  QTemporaryDir home;
  const QByteArray previousHome = qgetenv("HOME");
  qputenv("HOME", home.path().toUtf8());
  harness_.reset();  // the next one takes the working directory anew
  harness_ =
      std::make_unique<WindowHarness>(*library_, toolkit::DrivesProvider{}, nullptr, QString());
  h()->Check1->setValue(1);
  h()->txtServer->setText("saved.example");
  h()->txtUser->setText("me");
  h()->txtPassword->setText("secret");
  h()->SaveLogin();
  const std::string savedLogin = readBytes(localFolder() / "Menu.dat");
  connectAndOpenWork();
  EXPECT_EQ(h()->Dir1->path(), QDir::cleanPath(home.path()));
  selectWork("Menu.dat");
  h()->cmdGet_Click();
  qputenv("HOME", previousHome);
  EXPECT_TRUE(h().boxes.shown.empty()) << h().boxes.texts().join("|").toStdString();
  EXPECT_EQ(readBytes(localFolder() / "Menu.dat"), savedLogin);
  EXPECT_EQ(readBytes(fs::path(home.path().toStdString()) / "Menu.dat"), remoteBytes("Menu.dat"));
}

TEST_P(DailyUse, AFileNodeShowsItsNameSizeAndDateAsItsTooltip) {
  connectAndOpenWork();
  const auto toolTip = [this](const QString& below) {
    return h()->TreeView1->node(workNode(below)).toolTip();
  };
  EXPECT_TRUE(toolTip("small.bin").startsWith("small.bin\n512 bytes, "))
      << toolTip("small.bin").toStdString();
  if (!external()) {
    EXPECT_EQ(toolTip("small.bin"), "small.bin\n512 bytes, " + shownDate(kModified));
  }
  EXPECT_EQ(toolTip("docs"), "") << "a folder has no size to show";
}

TEST_P(DailyUse, GetAsksBeforeReplacingALocalFile) {
  connectAndOpenWork();
  const fs::path local = localFolder() / "small.bin";
  writeBytes(local, "older");
  setModified(local, kModified - 3600);
  selectWork("small.bin");
  h().boxes.answer({MsgAnswer::No});
  h()->cmdGet_Click();
  EXPECT_EQ(h().boxes.texts(), QStringList{"Replace the existing \"small.bin\" (5 bytes, " +
                                           shownDate(kModified - 3600) + ")?"});
  EXPECT_EQ(h().boxes.shown.back().buttons, toolkit::MsgButtons::YesNo);
  EXPECT_EQ(readBytes(local), "older");
  h().boxes.clear();
  h().boxes.answer({MsgAnswer::Yes});
  h()->cmdGet_Click();
  EXPECT_EQ(h().boxes.texts().size(), 1);
  EXPECT_EQ(readBytes(local), std::string(512, 'x'));
}

// Put asks before it replaces a file on the server, as Get does locally: at once where the
// folder was listed, after reading it where it was never opened.
TEST_P(DailyUse, PutAsksBeforeReplacingAFileOnTheServer) {
  connectAndOpenWork();
  struct Case {
    const char* folder;  // below the login directory; "" for the login directory itself
    const char* name;
    QString question;  // empty: nothing to replace, so nothing asked
  };
  const std::vector<Case> cases = {
      {"", "small.bin",
       "Replace \"small.bin\" on the server (512 bytes, " +
           (external() ? QString() : shownDate(kModified) + ")?")},
      {"docs", "plan.txt", "Replace \"plan.txt\" on the server (16 bytes"},
      {"drop", "plan.txt", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const QString remote = QString(c.folder).isEmpty() ? c.name : QString(c.folder) + "/" + c.name;
    const std::optional<std::string> before = remoteBytes(remote);
    writeBytes(localFolder() / c.name, "new bytes");
    selectLocalFile(c.name);
    selectWork(c.folder);
    h().boxes.clear();
    h().boxes.answer({MsgAnswer::No});
    h()->cmdPut_Click();
    if (c.question.isEmpty()) {
      EXPECT_TRUE(h().boxes.shown.empty()) << h().boxes.texts().join("|").toStdString();
      EXPECT_EQ(remoteBytes(remote), "new bytes");
      continue;
    }
    ASSERT_EQ(h().boxes.texts().size(), 1) << h().boxes.texts().join("|").toStdString();
    EXPECT_TRUE(h().boxes.texts()[0].startsWith(c.question)) << h().boxes.texts()[0].toStdString();
    EXPECT_EQ(h().boxes.shown[0].buttons, toolkit::MsgButtons::YesNoDefaultNo);
    EXPECT_EQ(remoteBytes(remote), before) << "No sends nothing";
    h().boxes.clear();
    h().boxes.answer({MsgAnswer::Yes});
    h()->cmdPut_Click();
    EXPECT_EQ(h().boxes.texts().size(), 1) << h().boxes.texts().join("|").toStdString();
    EXPECT_EQ(remoteBytes(remote), "new bytes");
  }
}

// A pasted address gives up its login to the login fields and opens its folder; the field
// keeps only what the root node shows and the saved login stores in clear.
TEST_P(DailyUse, APastedAddressFillsTheLoginAndOpensItsFolder) {
  h().start();
  const QString user = QUrl::toPercentEncoding(QString::fromStdString(server_->user()));
  const QString password = QUrl::toPercentEncoding(QString::fromStdString(server_->password()));
  const QString docs = QUrl::toPercentEncoding(workNode("docs").mid(server().size() + 1), "/");
  h()->txtServer->setText("  ftp://" + user + ":" + password + "@" + server() + "/" + docs + "/ ");
  h()->txtUser->clear();
  h()->txtPassword->clear();
  QTest::keyClick(h()->txtServer, Qt::Key_Return);
  EXPECT_TRUE(h().boxes.shown.empty()) << h().boxes.texts().join("|").toStdString();
  EXPECT_TRUE(h()->bConnected);
  EXPECT_EQ(h()->txtServer->text(), server());
  EXPECT_EQ(h()->txtUser->text(), QString::fromStdString(server_->user()));
  EXPECT_EQ(h()->txtPassword->text(), QString::fromStdString(server_->password()));
  EXPECT_EQ(h()->TreeView1->node(workNode("docs")).image(), "open");
  EXPECT_EQ(h().childrenOf(workNode("docs")), QStringList{"plan.txt:leaf"});
  EXPECT_EQ(h()->TreeView1->selectedItem().text(), workNode("docs"));
  EXPECT_FALSE(h()->Picture1->isVisible());

  h()->cmdDisconnect->click();
  EXPECT_TRUE(h()->Picture1->isVisible()) << "Disconnect brings the login panel back";
  h()->txtServer->setText(server() + ":21");
  h()->cmdConnect->click();
  EXPECT_FALSE(h()->bConnected);
  EXPECT_EQ(h().boxes.texts(),
            QStringList{"An IPv6 address goes in brackets, as in [2001:db8::1]:21."});
}

INSTANTIATE_FOR_ANY_SERVER(DailyUse);

// In a fresh process of its own (the death-test child), where libcurl is not loaded yet.
int connectWithoutLibcurl() {
  inet::setCurlLibraryFile("libcurl-not-installed.so.4");
  const auto library = inet::makeCurlWinInet();
  WindowHarness harness(*library);
  harness.start();
  harness.connect("127.0.0.1:21", "u", "p");
  const QStringList boxes = harness.boxes.texts();
  if (boxes.size() != 2) return 1;
  if (!boxes[0].startsWith("InternetConnect Extd Err: 0 The FTP library libcurl")) return 2;
  if (!boxes[0].contains("libcurl4")) return 3;
  return harness->Picture1->isVisible() ? 0 : 4;
}

TEST(MissingLibcurl, IsReportedInWordsWithItsPackage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(connectWithoutLibcurl()), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace windowtest

namespace windowtest {
namespace {

// A public upload folder: anonymous users may put new files there, but neither rename nor
// delete them (vsftpd's anon_upload_enable without anon_other_write_enable).
class AnonymousUpload : public ServerWindow {
 protected:
  void prepare(const fs::path& root) override { fs::create_directories(root / "upload"); }
  testsupport::ServerOptions options() const override {
    testsupport::ServerOptions options;
    options.anonymousUploads = true;
    return options;
  }
  WindowHarness& h() { return *harness_; }
  void put(const QString& name, const std::string& bytes) {
    writeBytes(localFolder() / name.toStdString(), bytes);
    selectLocalFile(name);
    select("upload");
    h()->cmdPut_Click();
  }
  std::set<std::string> temporaryFiles() const {
    std::set<std::string> found;
    for (const std::string& name : namesIn(serverFolder() / "upload")) {
      if (name.starts_with(".vantreo-upload-")) found.insert(name);
    }
    return found;
  }
};

// The first Put, of a name the folder listed (a replacement, though the file went meanwhile),
// finds out that its temporary file can be neither renamed nor deleted, puts the file under its
// own name and says what it left; the next goes straight to its name.
TEST_P(AnonymousUpload, OneTemporaryFileIsLeftAndNamedThenUploadsGoStraight) {
  writeBytes(serverFolder() / "upload/first.txt", "old");
  harness_->start();
  h().connect(server(), QString(), QString());
  ASSERT_TRUE(h()->bConnected) << h().boxes.texts().join("|").toStdString();
  h().doubleClickNode(node("upload"));
  fs::remove(serverFolder() / "upload/first.txt");

  h().boxes.answer({toolkit::MsgAnswer::Yes});  // to replace the file the folder listed
  put("first.txt", "the first file");
  EXPECT_EQ(readBytes(serverFolder() / "upload/first.txt"), "the first file");
  const std::set<std::string> left = temporaryFiles();
  ASSERT_EQ(left.size(), 1u);
  const QString temporary = QString::fromStdString(*left.begin());
  QStringList texts = h().boxes.texts();
  ASSERT_EQ(texts.size(), 2) << texts.join("|").toStdString();
  EXPECT_TRUE(texts.takeFirst().startsWith("Replace \"first.txt\" on the server ("));
  EXPECT_EQ(texts, QStringList{"The upload of first.txt left the temporary file " + temporary +
                               " on the server: it could not be deleted."});
  EXPECT_EQ(h().boxes.shown.back().buttons, toolkit::MsgButtons::Ok);

  h().boxes.clear();
  put("second.txt", "the second file");
  EXPECT_TRUE(h().boxes.shown.empty()) << h().boxes.texts().join("|").toStdString();
  EXPECT_EQ(readBytes(serverFolder() / "upload/second.txt"), "the second file");
  EXPECT_EQ(temporaryFiles(), left);
  EXPECT_EQ(namesIn(serverFolder() / "upload"),
            (std::set<std::string>{"first.txt", "second.txt", left.begin()->c_str()}));
}

INSTANTIATE_TEST_SUITE_P(Servers, AnonymousUpload, testing::Values(ServerKind::Vsftpd), kindName);

}  // namespace
}  // namespace windowtest
