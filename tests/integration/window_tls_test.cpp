// TLS in the real window against real servers offering AUTH TLS with self-signed certificates:
// the trust question, pinned keys, refusals, and transfers over TLS.
#include <sys/stat.h>

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "integration/window_fixture.h"
#include "platform/inet/error_sentences.h"
#include "settings/pinned_servers.h"
#include "support/tls_certificate.h"

namespace windowtest {
namespace {

using testsupport::CertificateAge;
using toolkit::MsgAnswer;

// The closing line of the trust question. The tests recognize that box by it, so warnings and
// error questions are not counted as trust questions.
const QString kQuestion = QStringLiteral("Trust this certificate for this server?");

// What openssl itself says of a certificate, to check ours against.
std::string opensslOutput(const std::string& command) {
  // The command goes through a shell, so it may hold pipes of its own. Longer output arrives in
  // pieces of up to 255 characters and is joined. Trailing newlines are cut so that the result
  // compares equal to a bare value; if the pipe can't be opened the result is empty.
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[256];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  if (pipe != nullptr) ::pclose(pipe);
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

// Each test gets a temporary folder with a certificate and a data folder in it, and a server set
// up by options(). Derived classes vary the case by overriding age() or options(). A test calls
// answerQuestion() before it connects, then checks the boxes shown, the server's log and the
// pinned-servers file.
class TlsWindow : public ServerWindow {
 protected:
  void SetUp() override {
    // Saved before anything below changes the variable, so TearDown can put it back.
    oldDataHome_ = qgetenv("XDG_DATA_HOME");
    // Made before the base class sets up, because options() hands certificate_ to the server.
    // age() is virtual, so a derived class decides here what kind of certificate the whole test
    // uses.
    certificate_ = testsupport::makeSelfSignedCertificate(folder(), "first", age());
    ServerWindow::SetUp();
    // Comes after the base class's SetUp, which would otherwise leave the window's own data folder
    // in force.
    useOwnDataHome();
  }
  // The window's working folder sets a data folder of its own; runs of the program here share
  // one, so the pinned-servers file outlives a window.
  void useOwnDataHome() { qputenv("XDG_DATA_HOME", QFile::encodeName(files_.path() + "/data")); }
  void TearDown() override {
    ServerWindow::TearDown();
    // Restored last, so this is the value the next test finds, whatever the base class did to the
    // variable.
    qputenv("XDG_DATA_HOME", oldDataHome_);
  }
  void prepare(const fs::path& root) override {
    writeBytes(root / "hello.txt", "hello over TLS\n");
    // 3 << 20 is 3145728 bytes. A TLS record carries at most 16 KiB, so this file needs at least
    // 192 of them and a transfer cut short or out of order would show.
    writeBytes(root / "big.bin", randomBytes(3 << 20, 7));
    fs::create_directories(root / "incoming");
  }
  testsupport::ServerOptions options() const override { return tlsOptions(certificate_); }
  virtual CertificateAge age() const { return CertificateAge::Current; }

  fs::path folder() const { return files_.path().toStdString(); }
  // Takes the files as a parameter instead of reading certificate_, so a test can restart the
  // server with a different certificate.
  static testsupport::ServerOptions tlsOptions(const testsupport::TlsFiles& files) {
    testsupport::ServerOptions options;
    options.tlsCertificate = files.certificate;
    options.tlsKey = files.key;
    return options;
  }
  std::string serverKey() const { return server_->serverText(); }  // "127.0.0.1:PORT"

  // A new program run: a fresh library and window, the same pinned-servers file.
  void restartProgram() {
    // The order matters: the harness was built on a reference to *library_, so it has to go before
    // the library is replaced. The data folder is set last because a new harness brings its own.
    // References to the old harness are dead after this call.
    harness_.reset();
    library_ = inet::makeCurlWinInet({10, 10, 10});
    harness_ = std::make_unique<WindowHarness>(*library_);
    useOwnDataHome();
  }
  // Answers the trust question, noting what the server had seen by then.
  void answerQuestion(MsgAnswer answer) {
    harness_->boxes.answer({answer});
    // Marks the end of the log so far, so logSinceStart() leaves out earlier connects, such as
    // those of a first run. This has to be called before the connect it is meant to watch.
    logStart_ = server_->log().size();
    harness_->boxes.onShow = [this](const QString& text) {
      // The snapshot is taken while the box is up, before the answer has any effect. Boxes with
      // other texts leave it alone. If no question comes it keeps its old value, empty at first,
      // so a search for a missing command proves something only once a question is known to have
      // been shown.
      if (text.endsWith(kQuestion)) logAtQuestion_ = server_->log().substr(logStart_);
    };
  }
  std::string logSinceStart() const { return server_->log().substr(logStart_); }
  std::string logTail() const {
    const std::string log = server_->log();
    // A log of 5000 characters is shown from 2000 on, a shorter one from 0. Without the comparison
    // the unsigned subtraction would wrap round and substr would throw.
    return log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
  }
  QStringList questions() const { return harness_->boxes.texts().filter(kQuestion); }
  QString rootToolTip() {
    const toolkit::TreeNode root = harness_->window().TreeView1->node(server());
    return root.toolTip();
  }
  // Trusts the certificate in a first run, then starts a second run.
  void trustInAFirstRun() {
    // Leaves the server's key in the pinned-servers file and a new window with no boxes shown.
    // Tests take their reference to the harness after this call, since the one used here is gone
    // by then.
    answerQuestion(MsgAnswer::Yes);
    connect();
    ASSERT_EQ(questions().size(), 1);
    ASSERT_TRUE(harness_->window().bConnected);
    restartProgram();
  }

  QTemporaryDir files_;
  testsupport::TlsFiles certificate_;
  QByteArray oldDataHome_;
  std::size_t logStart_ = 0;
  std::string logAtQuestion_;
};

TEST_P(TlsWindow, FirstConnectAsksAndThePasswordArrivesOnlyAfterYes) {
  answerQuestion(MsgAnswer::Yes);
  connect();
  WindowHarness& h = *harness_;
  ASSERT_EQ(questions().size(), 1) << h.boxes.texts().join("|").toStdString();
  const QString question = questions().front();
  const std::string pem = certificate_.certificate.string();
  // openssl prints a label, an equals sign and the colon-separated digest; cut keeps what follows
  // the sign, which is the form the question has to show.
  const std::string fingerprint =
      opensslOutput("openssl x509 -noout -fingerprint -sha256 -in " + pem + " | cut -d= -f2");
  EXPECT_TRUE(question.contains(QString::fromStdString(serverKey())));
  EXPECT_TRUE(question.contains("(self-signed)")) << question.toStdString();
  EXPECT_TRUE(question.contains("Subject: CN=127.0.0.1\nIssuer: CN=127.0.0.1\n"));
  // Matching just the "20" of the year keeps the test independent of the day it runs.
  EXPECT_TRUE(question.contains("Valid from: 20") && question.contains("Valid until: 20"));
  EXPECT_TRUE(question.contains("SHA-256 fingerprint: " + QString::fromStdString(fingerprint)));
  // Up to the question the server saw AUTH TLS and a handshake, never a log-in.
  EXPECT_EQ(logAtQuestion_.find("USER"), std::string::npos) << logAtQuestion_;
  EXPECT_EQ(logAtQuestion_.find("PASS"), std::string::npos) << logAtQuestion_;
  // The other half of the proof: the same log does hold the password command once Yes was given,
  // so its absence above is not a matter of what the server logs.
  EXPECT_NE(logSinceStart().find("PASS"), std::string::npos) << logSinceStart();
  EXPECT_NE(logSinceStart().find("PROT P"), std::string::npos);  // data connections too
  ASSERT_TRUE(h->bConnected);
  // Words alone: a font without emoji would draw a lock as an empty box.
  EXPECT_EQ(rootToolTip(), "Protected with TLS (AUTH TLS), certificate trusted by you");
  EXPECT_TRUE(sorted(h.childrenOf(server())).join(",").contains("hello.txt"))
      << h.boxes.texts().join("|").toStdString() << logTail();
  // The pinned key is the SHA-256 of the public key, as openssl computes it.
  const std::string key = opensslOutput("openssl x509 -pubkey -noout -in " + pem +
                                        " | openssl pkey -pubin -outform der"
                                        " | openssl dgst -sha256 -binary | base64");
  const auto pinned = settings::pinnedServer(serverKey());
  ASSERT_TRUE(pinned);
  // The "sha256//" prefix with base64 is the form libcurl takes for a pinned public key.
  EXPECT_EQ(pinned->pinnedKey, "sha256//" + key);
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(settings::pinnedServersPath()).constData(), &info), 0);
  // The mask drops the file type bits: a regular file's 0100600 becomes 0600, readable and
  // writable by its owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_P(TlsWindow, ASecondConnectDoesNotAsk) {
  trustInAFirstRun();

  // No is queued so that a question, should one come, would also end in a refused connection and
  // fail the check on bConnected.
  answerQuestion(MsgAnswer::No);
  connect();
  WindowHarness& h = *harness_;
  EXPECT_TRUE(h.boxes.shown.empty()) << h.boxes.texts().join("|").toStdString();
  EXPECT_TRUE(h->bConnected);
  EXPECT_TRUE(rootToolTip().contains("trusted by you"));
}

TEST_P(TlsWindow, AChangedCertificateIsRefusedLoudly) {
  trustInAFirstRun();
  const auto other = testsupport::makeSelfSignedCertificate(folder(), "second");
  // The pin is kept under address and port, so this test relies on the restarted server answering
  // at the same port; elsewhere it would be a first contact and the question would come.
  server_->restart(tlsOptions(other));
  answerQuestion(MsgAnswer::No);  // nothing may ask
  connect();
  WindowHarness& h = *harness_;
  EXPECT_FALSE(h->bConnected);
  const QStringList texts = h.boxes.texts();
  // Exactly two boxes: the warning, then the error question. A third would mean that the user was
  // offered a way to accept the new certificate.
  ASSERT_EQ(texts.size(), 2) << texts.join("|").toStdString();
  EXPECT_TRUE(texts[0].startsWith("WARNING: the certificate of " +
                                  QString::fromStdString(serverKey()) + " is not the one"));
  EXPECT_TRUE(texts[0].contains("intercepting"));
  EXPECT_TRUE(texts[0].contains(settings::pinnedServersPath()));
  EXPECT_EQ(texts[1],
            "InternetConnect Err: 12901\r\nThe server's certificate was not accepted: it is not "
            "the one you trusted.\r\nClose Connection and Session?");
  // The key is compared before the log-in, so the password never reaches a server with the wrong
  // one.
  EXPECT_EQ(logSinceStart().find("PASS"), std::string::npos) << logSinceStart();
}

TEST_P(TlsWindow, AServerThatDropsTlsIsRefused) {
  trustInAFirstRun();
  // Default options carry no certificate, so the server now speaks plain FTP. PlainWindow shows
  // that such a server is used in clear on first contact; the refusal here comes from the pin
  // alone.
  server_->restart(testsupport::ServerOptions{});
  answerQuestion(MsgAnswer::No);
  connect();
  WindowHarness& h = *harness_;
  EXPECT_FALSE(h->bConnected);
  const QStringList texts = h.boxes.texts();
  ASSERT_EQ(texts.size(), 2) << texts.join("|").toStdString();
  EXPECT_TRUE(texts[0].contains("offers no TLS")) << texts[0].toStdString();
  EXPECT_EQ(texts[1],
            "InternetConnect Err: 12902\r\nThe server's certificate was not accepted: the server "
            "was used with TLS before and now offers none.\r\nClose Connection and Session?");
  EXPECT_EQ(logSinceStart().find("PASS"), std::string::npos) << logSinceStart();
}

// The server's line in the pinned-servers file as it stands there, read apart from the program.
QString pinnedLineOf(const std::string& server) {
  QFile file(settings::pinnedServersPath());
  if (!file.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.startsWith(QByteArray::fromStdString(server + " "))) return QString::fromUtf8(line);
  }
  return {};
}

// What the README tells a user to do once the server's owner confirmed the change.
void removeLineAsTheReadmeDoes(const std::string& server) {
  std::string pattern;
  for (char c : server) pattern += c == '.' ? std::string("\\.") : std::string(1, c);
  const std::string command = "sed -i '/^" + pattern + " /d' " +
                              QFile::encodeName(settings::pinnedServersPath()).toStdString();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A refusal names the file and the server's line in it; once the line is gone, the next
// connect of the same run goes by what the server offers now, with no new session between.
struct Change {
  const char* name;
  bool newCertificate;    // false: the server offers no TLS at all
  const char* refusal;    // what the warning says first
  inet::DWORD errorCode;  // of the error question, answered No
};

TEST_P(TlsWindow, ARemovedLineNoLongerHoldsAtTheNextConnect) {
  const Change changes[] = {
      {"no TLS", false, "was used with TLS before, but now offers no TLS",
       inet::ERROR_INTERNET_TLS_NOT_OFFERED},
      {"another certificate", true, "is not the one you trusted",
       inet::ERROR_INTERNET_SEC_CERT_PIN_MISMATCH},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    // Each round starts from the first certificate, a new window and no pin, so the Yes below is
    // what creates the line under test.
    server_->restart(tlsOptions(certificate_));
    restartProgram();
    answerQuestion(MsgAnswer::Yes);
    connect();
    WindowHarness& h = *harness_;
    ASSERT_TRUE(h->bConnected) << h.boxes.texts().join("|").toStdString();
    const QString line = pinnedLineOf(serverKey());
    ASSERT_TRUE(line.startsWith(QString::fromStdString(serverKey()) + " sha256//"));
    // Disconnects but keeps the window and its library. The connects that follow therefore run in
    // the same session, where a pin remembered in memory would still refuse after the line is
    // gone.
    h->cmdDisconnect_Click();
    const auto other = testsupport::makeSelfSignedCertificate(folder(), "second");
    server_->restart(change.newCertificate ? tlsOptions(other) : testsupport::ServerOptions{});

    h.boxes.clear();
    answerQuestion(MsgAnswer::No);  // to "Close Connection and Session?"
    h->cmdConnect_Click();
    EXPECT_FALSE(h->bConnected);
    const QStringList texts = h.boxes.texts();
    ASSERT_EQ(texts.size(), 2) << texts.join("|").toStdString();
    EXPECT_TRUE(texts[0].contains(change.refusal)) << texts[0].toStdString();
    // The line is quoted as it was read from the file before the refusal, so a user can find it
    // there by a plain text search.
    EXPECT_TRUE(texts[0].endsWith("remove the line \"" + line + "\" from " +
                                  settings::pinnedServersPath() + " and connect again."))
        << texts[0].toStdString();
    EXPECT_EQ(texts[1],
              QStringLiteral("InternetConnect Err: %1\r\n%2\r\nClose Connection and Session?")
                  .arg(change.errorCode)
                  .arg(QString::fromUtf8(inet::errorSentence(change.errorCode))));

    removeLineAsTheReadmeDoes(serverKey());
    h.boxes.clear();
    answerQuestion(MsgAnswer::Yes);  // a new certificate is asked about as on a first contact
    h->cmdConnect_Click();
    EXPECT_TRUE(h->bConnected) << h.boxes.texts().join("|").toStdString();
    // With the line gone, a new certificate brings one question, while a server without TLS brings
    // none and the queued Yes stays unused. The next check then rules out boxes of any other kind.
    EXPECT_EQ(questions().size(), change.newCertificate ? 1 : 0);
    EXPECT_EQ(h.boxes.texts().size(), questions().size())
        << h.boxes.texts().join("|").toStdString();
    // Both sides are true in the round without TLS and false in the one with another certificate,
    // so one line covers both cases.
    EXPECT_EQ(rootToolTip().startsWith("Not protected"), !change.newCertificate)
        << rootToolTip().toStdString();
    h->cmdDisconnect_Click();
    // A round may end with the second certificate pinned, and a following round's connect to the
    // first one would then be refused.
    fs::remove(settings::pinnedServersPath().toStdString());
  }
}

// vsftpd refuses data connections that do not reuse the control connection's TLS session.
TEST_P(TlsWindow, ListGetAndPutGoByteForByteOverTls) {
  // The certificate is trusted beforehand so that the checks for no boxes below hold from the
  // start of the second run.
  trustInAFirstRun();
  connect();
  WindowHarness& h = *harness_;
  ASSERT_TRUE(h->bConnected);
  EXPECT_EQ(sorted(h.childrenOf(server())),
            sorted({"big.bin:leaf", "hello.txt:leaf", "incoming:closed"}));
  select("big.bin");
  h->cmdGet_Click();
  ASSERT_TRUE(h.boxes.shown.empty()) << h.boxes.texts().join("|").toStdString();
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print megabytes of binary on a mismatch.
  // The server's copy is read from disk, not fetched back over the connection under test.
  EXPECT_TRUE(readBytes(localFolder() / "big.bin") == readBytes(serverFolder() / "big.bin"));
  writeBytes(localFolder() / "up.bin", randomBytes(2 << 20, 8));
  selectLocalFile("up.bin");
  select("incoming");
  h->cmdPut_Click();
  ASSERT_TRUE(h.boxes.shown.empty()) << h.boxes.texts().join("|").toStdString() << logTail();
  EXPECT_TRUE(readBytes(serverFolder() / "incoming/up.bin") == readBytes(localFolder() / "up.bin"));
  // A reply, not a passive port number that happens to hold the digits.
  EXPECT_EQ(server_->log().find("\"522 "), std::string::npos) << logTail();  // no data refused
}

// pyftpdlib 1.5.7 with Debian 12's python3-openssl resets every TLS data connection from
// libcurl 7.88 (the curl tool fails the same way), so what needs a listing runs on vsftpd.
INSTANTIATE_TEST_SUITE_P(Servers, TlsWindow, testing::Values(ServerKind::Vsftpd), kindName);

// What happens before any data connection, on both servers.
class TlsQuestion : public TlsWindow {};

TEST_P(TlsQuestion, NoRefusesWithAClearTextAndSendsNoPassword) {
  answerQuestion(MsgAnswer::No);
  connect();
  WindowHarness& h = *harness_;
  EXPECT_FALSE(h->bConnected);
  const QStringList texts = h.boxes.texts();
  // The order is fixed: the question, the plain statement that nothing was sent, then the error
  // question.
  ASSERT_EQ(texts.size(), 3) << texts.join("|").toStdString();
  EXPECT_TRUE(texts[0].endsWith(kQuestion));
  EXPECT_TRUE(texts[0].contains("(self-signed)")) << texts[0].toStdString();
  // Finding AUTH TLS shows that the snapshot was really taken, which gives the missing USER on the
  // next line its meaning.
  EXPECT_NE(logAtQuestion_.find("AUTH TLS"), std::string::npos) << logAtQuestion_;
  EXPECT_EQ(logAtQuestion_.find("USER"), std::string::npos) << logAtQuestion_;
  EXPECT_EQ(texts[1], "Not connected: the certificate of " + QString::fromStdString(serverKey()) +
                          " was not trusted. Your password was not sent.");
  EXPECT_EQ(texts[2],
            "InternetConnect Err: 12055\r\nThe server's certificate could not be "
            "verified.\r\nClose Connection and Session?");
  EXPECT_EQ(logSinceStart().find("PASS"), std::string::npos) << logSinceStart();
  // No leaves no trace, so a later connect would ask again.
  EXPECT_FALSE(settings::pinnedServer(serverKey()));
}

// googletest ties tests to the suite they name, so this runs the one test above and not those of
// TlsWindow, though the fixture is inherited.
INSTANTIATE_FOR_LOCAL_SERVERS(TlsQuestion);

class OtherNameTlsWindow : public TlsWindow {
 protected:
  CertificateAge age() const override { return CertificateAge::OtherName; }
};

TEST_P(OtherNameTlsWindow, TheQuestionSaysTheNameIsWrong) {
  answerQuestion(MsgAnswer::No);
  connect();
  ASSERT_EQ(questions().size(), 1) << harness_->boxes.texts().join("|").toStdString();
  // The certificate names other.example while the connection goes to 127.0.0.1. Both objections
  // have to appear together, as neither may hide the other.
  EXPECT_TRUE(questions().front().contains("(self-signed, wrong name)"))
      << questions().front().toStdString();
  EXPECT_TRUE(questions().front().contains("Subject: CN=other.example\n"));
  EXPECT_FALSE(harness_->window().bConnected);
}

INSTANTIATE_FOR_LOCAL_SERVERS(OtherNameTlsWindow);

class ImplicitTlsWindow : public TlsWindow {
 protected:
  testsupport::ServerOptions options() const override {
    testsupport::ServerOptions options = tlsOptions(certificate_);
    options.implicitTls = true;
    return options;
  }
};

TEST_P(ImplicitTlsWindow, FtpsInTheServerFieldMeansTlsFromTheFirstByte) {
  answerQuestion(MsgAnswer::Yes);
  harness_->start();
  // The scheme is part of what is typed, and the root node is keyed by that full text. That is why
  // this test does without connect() and rootToolTip(), which work with the bare server name.
  const QString text = "ftps://" + server();
  harness_->connect(text, QString::fromStdString(server_->user()),
                    QString::fromStdString(server_->password()));
  WindowHarness& h = *harness_;
  ASSERT_EQ(questions().size(), 1) << h.boxes.texts().join("|").toStdString();
  EXPECT_EQ(logAtQuestion_.find("USER"), std::string::npos) << logAtQuestion_;
  ASSERT_TRUE(h->bConnected) << h.boxes.texts().join("|").toStdString();
  const toolkit::TreeNode root = h->TreeView1->node(text);
  ASSERT_TRUE(root);
  EXPECT_TRUE(root.toolTip().contains("implicit")) << root.toolTip().toStdString();
  EXPECT_TRUE(h.childrenOf(text).join(",").contains("hello.txt:leaf"));
  // The pin is stored under address and port without the scheme.
  ASSERT_TRUE(settings::pinnedServer(serverKey()));
}

// The test lists files over TLS, which limits it to vsftpd for the reason given above.
INSTANTIATE_TEST_SUITE_P(Servers, ImplicitTlsWindow, testing::Values(ServerKind::Vsftpd), kindName);

class ExpiredTlsWindow : public TlsWindow {
 protected:
  CertificateAge age() const override { return CertificateAge::Expired; }
};

TEST_P(ExpiredTlsWindow, IsTrustedForThisRunOnly) {
  answerQuestion(MsgAnswer::Yes);
  connect();
  WindowHarness& h = *harness_;
  ASSERT_EQ(questions().size(), 1) << h.boxes.texts().join("|").toStdString();
  EXPECT_TRUE(questions().front().contains("expired"));
  EXPECT_TRUE(questions().front().contains("not remembered"));
  ASSERT_TRUE(h->bConnected);
  // Yes opens the connection but writes nothing to the file. The rest of the test separates the
  // two memories: a reconnect in the same run asks nothing, a new run asks again.
  EXPECT_FALSE(settings::pinnedServer(serverKey()));
  h->cmdDisconnect_Click();
  h.boxes.clear();
  h->cmdConnect_Click();
  EXPECT_TRUE(h.boxes.shown.empty()) << h.boxes.texts().join("|").toStdString();
  EXPECT_TRUE(h->bConnected);
  restartProgram();
  answerQuestion(MsgAnswer::No);
  connect();
  EXPECT_EQ(questions().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Servers, ExpiredTlsWindow, testing::Values(ServerKind::Vsftpd), kindName);

class PlainWindow : public TlsWindow {
 protected:
  // The certificate is still made in SetUp but the server is not given it.
  testsupport::ServerOptions options() const override { return {}; }
};

TEST_P(PlainWindow, AServerWithoutTlsIsUsedInClearAndSaysSo) {
  // No answer is queued, because a server that offers no TLS and has no pin must connect without
  // any box.
  connect();
  WindowHarness& h = *harness_;
  EXPECT_TRUE(h.boxes.shown.empty()) << h.boxes.texts().join("|").toStdString();
  ASSERT_TRUE(h->bConnected);
  EXPECT_TRUE(rootToolTip().startsWith("Not protected")) << rootToolTip().toStdString();
  EXPECT_FALSE(settings::pinnedServer(serverKey()));
}

TEST_P(PlainWindow, FtpsToAServerWithoutTlsFailsInTheHandshake) {
  harness_->start();
  harness_->connect("ftps://" + server(), QString::fromStdString(server_->user()),
                    QString::fromStdString(server_->password()));
  WindowHarness& h = *harness_;
  EXPECT_FALSE(h->bConnected);
  EXPECT_EQ(h.boxes.texts(), QStringList{"InternetConnect Err: 12157\r\nNo secure (TLS) connection "
                                         "could be set up.\r\nClose Connection and Session?"});
}

// No TLS data connection is opened in these tests, so they can run on both local servers.
INSTANTIATE_FOR_LOCAL_SERVERS(PlainWindow);

}  // namespace
}  // namespace windowtest
