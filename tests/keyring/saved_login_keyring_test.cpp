// The saved password through the window, kept in a real GNOME Keyring on a private session bus.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <memory>
#include <optional>

#include "settings/keyring.h"
#include "settings/password_protection.h"
#include "settings/saved_password.h"
#include "support/fake_wininet.h"
#include "support/window_harness.h"

namespace {

// A file that can't be opened gives "<missing>" instead of empty bytes, so a comparison tells an
// absent file from an empty one. Names are relative to the current directory, which has to be the
// run's working folder.
QByteArray readFile(const QString& name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper: the
// test is marked failed but goes on after the call.
void writeFile(const QString& name, const QByteArray& bytes) {
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// Three quoted lines, each ended by CR LF. The third holds the password's stored form: "vtk1:"
// with an entry's key, or "vtp1:" with the sealed password. Quotes inside a value are not escaped.
QByteArray menuBytes(const QByteArray& server, const QByteArray& user, const QByteArray& third) {
  return '"' + server + "\"\r\n\"" + user + "\"\r\n\"" + third + "\"\r\n";
}

// Puts an environment variable back when the test ends.
class EnvironmentGuard {
 public:
  // Only the pointer to the name is kept, so pass a string literal or something else that outlives
  // the guard.
  explicit EnvironmentGuard(const char* name) : name_(name), value_(qgetenv(name)) {}
  ~EnvironmentGuard() { qputenv(name_, value_); }

 private:
  const char* name_;
  QByteArray value_;
};

// Lets a stopped process go on when the test ends, whatever it asserted.
struct ContinueGuard {
  qint64 pid;
  ~ContinueGuard() { ::kill(static_cast<pid_t>(pid), SIGCONT); }
};

// Each test saves a login in one run of the window, then looks at the result from outside through
// the files and secret-tool, or from a further run made by nextRun(). The runs share the fake FTP
// library and the keyring object, so what passes between them is Menu.dat, CheckValue.dat, the key
// file and the keyring itself.
class SavedLoginKeyring : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp() keeps the test body from running, so no entry is written to or
    // deleted from whatever keyring the surrounding session offers.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("VANTREO_KEYRING_SESSION"))
        << "run this program through tests/support/keyring_session.sh";
  }

  // What the keyring holds for `key`, asked through libsecret's own tool rather than our code.
  std::optional<QString> keyringEntry(const QString& key) {
    QProcess tool;
    // The tool gets the environment as it was when the fixture was made. A test that unsets the
    // bus address can still look into the keyring, so a missing entry there isn't just a missing
    // bus.
    tool.setProcessEnvironment(sessionEnvironment_);
    tool.start(QStringLiteral("secret-tool"),
               {"lookup", "server", settings::kKeyringService, "user", key});
    // "<hung>" matches neither a password used here nor nullopt, so a tool that stalls, crashes or
    // can't start fails both kinds of expectation.
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit) return "<hung>";
    if (tool.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(tool.readAllStandardOutput());
  }

  // A second run of the program in the first one's working folder and per-user data folder.
  std::unique_ptr<WindowHarness> nextRun(WindowHarness& first) {
    auto next =
        std::make_unique<WindowHarness>(library_, toolkit::DrivesProvider{}, keyring_.get());
    // Set after the harness is built, so that these are the folders start() meets whatever the
    // constructor did.
    QDir::setCurrent(first.workDir.path());
    qputenv("XDG_DATA_HOME", QFile::encodeName(first.workDir.path() + "/data"));
    return next;
  }

  // Ticks the box, types the login and closes with "X".
  static void saveWithX(WindowHarness& run, const QString& server, const QString& user,
                        const QString& password) {
    // A click toggles the box, and a run that restored a login starts with it ticked; clicking
    // regardless would untick it.
    if (run->Check1->value() != 1) run->Check1->click();
    run->txtServer->setText(server);
    run->txtUser->setText(user);
    run->txtPassword->setText(password);
    run->Check2->click();
    EXPECT_EQ(run.endNowCalls, 1);
  }

  static void expectLogin(WindowHarness& run, const QString& server, const QString& user,
                          const QString& password) {
    EXPECT_EQ(run->txtServer->text(), server);
    EXPECT_EQ(run->txtUser->text(), user);
    EXPECT_EQ(run->txtPassword->text(), password);
    EXPECT_TRUE(run.boxes.shown.empty());
  }

  const QProcessEnvironment sessionEnvironment_ = QProcessEnvironment::systemEnvironment();
  FakeWinInet library_;
  std::unique_ptr<settings::PasswordKeyring> keyring_ = settings::makeSecretServiceKeyring();
  // Declared last: its initialiser needs the library and the keyring, and it is destroyed before
  // them.
  WindowHarness first_{library_, {}, keyring_.get()};
};

TEST_F(SavedLoginKeyring, SavesIntoTheKeyringAndRestoresFromIt) {
  // Comma, quotes, space and a two-byte UTF-8 letter test the way through keyring and window. The
  // letter after \xa4 must not be a hex digit, or it would become part of the escape.
  const QString password = QString::fromUtf8("s3cret, \"p\xc3\xa4ss\" word");
  first_.start();
  saveWithX(first_, "ftp.example.com:2121", "al@ice", password);
  // Spelled out instead of calling keyringKey(), which pins the format. The user's own "@" becomes
  // %40, so the one left separates user and server.
  const QString key = "ftp://al%40ice@ftp.example.com:2121";
  EXPECT_EQ(readFile("Menu.dat"),
            menuBytes("ftp.example.com:2121", "al@ice", "vtk1:" + key.toUtf8().toBase64()));
  EXPECT_FALSE(readFile("Menu.dat").contains("s3cret"));
  EXPECT_EQ(keyringEntry(key), password);
  EXPECT_FALSE(QFile::exists(settings::userKeyFolder() + "/key")) << "no key file was needed";

  auto second = nextRun(first_);
  second->start();
  expectLogin(*second, "ftp.example.com:2121", "al@ice", password);
}

TEST_F(SavedLoginKeyring, WithoutASessionBusTheSealedFieldAndKeyFileAreUsed) {
  EnvironmentGuard address("DBUS_SESSION_BUS_ADDRESS");
  EnvironmentGuard runtimeFolder("XDG_RUNTIME_DIR");
  // Both have to go: without an address, D-Bus clients may fall back to the "bus" socket in
  // XDG_RUNTIME_DIR.
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  qunsetenv("XDG_RUNTIME_DIR");
  first_.start();
  saveWithX(first_, "srv", "usr", "hunter2-Zq9");
  const QByteArray menu = readFile("Menu.dat");
  // chopped(3) drops the closing quote, CR and LF, leaving a prefix that ends in "vtp1:; the
  // sealed bytes after it are not compared.
  EXPECT_TRUE(menu.startsWith(menuBytes("srv", "usr", "vtp1:").chopped(3))) << menu.constData();
  EXPECT_FALSE(menu.contains("hunter2"));
  EXPECT_TRUE(QFile::exists(settings::userKeyFolder() + "/key"));
  EXPECT_EQ(keyringEntry(settings::keyringKey("srv", "usr")), std::nullopt);

  auto second = nextRun(first_);
  second->start();
  expectLogin(*second, "srv", "usr", "hunter2-Zq9");
}

TEST_F(SavedLoginKeyring, ASealedFieldRestoresAndTheNextSaveMovesItIntoTheKeyring) {
  writeFile("CheckValue.dat", "1\r\n");
  writeFile("Menu.dat", menuBytes("srv", "usr", settings::protectPassword("old-Zq9")));
  first_.start();
  expectLogin(first_, "srv", "usr", "old-Zq9");
  first_->Check2->click();
  const QString key = settings::keyringKey("srv", "usr");
  EXPECT_EQ(readFile("Menu.dat"), menuBytes("srv", "usr", settings::keyringMarker(key)));
  EXPECT_EQ(keyringEntry(key), "old-Zq9");
}

TEST_F(SavedLoginKeyring, UntickingAndXDeletesTheEntryAndLeavesMenuDat) {
  first_.start();
  saveWithX(first_, "srv", "usr", "gone-Zq9");
  const QByteArray savedMenu = readFile("Menu.dat");
  // Proves the entry existed, so that its absence below means a deletion.
  ASSERT_EQ(keyringEntry(settings::keyringKey("srv", "usr")), "gone-Zq9");

  auto second = nextRun(first_);
  second->start();
  (*second)->Check1->click();
  (*second)->Check2->click();
  EXPECT_EQ(keyringEntry(settings::keyringKey("srv", "usr")), std::nullopt);
  EXPECT_EQ(readFile("Menu.dat"), savedMenu);
  EXPECT_EQ(readFile("CheckValue.dat"), "2\r\n");

  // Ticks the box by hand while Menu.dat still names the deleted entry: the login returns with an
  // empty password and no box.
  writeFile("CheckValue.dat", "1\r\n");
  auto third = nextRun(first_);
  third->start();
  expectLogin(*third, "srv", "usr", "");
}

// The key is built from server and user, so another server means another entry, and the old one
// would stay behind unless removed. The second save needs its own run because saveWithX() expects
// exactly one close per harness.
TEST_F(SavedLoginKeyring, SavingAnotherLoginRemovesTheEntryOfTheOldOne) {
  first_.start();
  saveWithX(first_, "old.example", "usr", "old-Zq9");
  auto second = nextRun(first_);
  second->start();
  saveWithX(*second, "new.example", "usr", "new-Zq9");
  EXPECT_EQ(keyringEntry(settings::keyringKey("old.example", "usr")), std::nullopt);
  EXPECT_EQ(keyringEntry(settings::keyringKey("new.example", "usr")), "new-Zq9");
}

// Here no prompt can be shown (no display), so the daemon refuses to unlock at once, as when the
// user cancels the desktop's unlock dialog.
TEST_F(SavedLoginKeyring, ALockedKeyringThatIsNotUnlockedLeavesThePasswordEmptyWithoutABox) {
  first_.start();
  saveWithX(first_, "srv", "usr", "locked-Zq9");
  QDBusMessage lock =
      QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                     "org.freedesktop.Secret.Service", "Lock");
  lock << QVariant::fromValue(
      QList<QDBusObjectPath>{QDBusObjectPath("/org/freedesktop/secrets/collection/login")});
  // Had the call failed, the keyring would still be open and the rest would test nothing.
  ASSERT_EQ(QDBusConnection::sessionBus().call(lock).type(), QDBusMessage::ReplyMessage);

  auto second = nextRun(first_);
  second->start();
  expectLogin(*second, "srv", "usr", "");
  EXPECT_EQ((*second)->Check1->value(), 1);
}

// The keyring daemon is stopped: its name stays owned, and calls to it are never answered.
TEST_F(SavedLoginKeyring, AKeyringThatNeverAnswersLeavesThePasswordEmptyAfterItsTimeOut) {
  first_.start();
  saveWithX(first_, "srv", "usr", "stuck-Zq9");
  const qint64 daemon = QDBusConnection::sessionBus()
                            .interface()
                            ->servicePid(QStringLiteral("org.freedesktop.secrets"))
                            .value();
  // kill() with 0 signals the caller's whole process group, so a failed lookup must stop here.
  ASSERT_GT(daemon, 0);
  ASSERT_EQ(::kill(static_cast<pid_t>(daemon), SIGSTOP), 0);
  // Declared before the second run, so it is destroyed after it: the daemon stays stopped until
  // that window is gone, then goes on for later tests.
  ContinueGuard continueDaemon{daemon};

  auto second = nextRun(first_);
  QElapsedTimer clock;
  clock.start();
  second->start();
  EXPECT_LT(clock.elapsed(), 10000) << "start-up goes on after the time-out";
  expectLogin(*second, "srv", "usr", "");
  EXPECT_TRUE((*second)->cmdConnect->isEnabled());

  // The keyring counts as absent for the rest of the run: "X" does not wait for it again.
  (*second)->txtPassword->setText("typed-Zq9");
  clock.restart();
  (*second)->Check2->click();
  // Waiting for the keyring once more would take at least the time-out, so a shorter close shows
  // that it wasn't asked again.
  EXPECT_LT(clock.elapsed(), settings::kKeyringTimeout.count());
  EXPECT_TRUE(readFile("Menu.dat").startsWith(menuBytes("srv", "usr", "vtp1:").chopped(3)));
}

}  // namespace
