// The Secret Service keyring through QtKeychain, each job waited for within a time-out.
#include "settings/keyring.h"

#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QEventLoop>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>

namespace settings {

namespace {

constexpr const char* kSecretServiceName = "org.freedesktop.secrets";

// Without an address libdbus and GDBus would autolaunch a bus of their own on X11, and with it
// a keyring nobody unlocks: no address here means no session bus.
bool sessionBusAddressKnown() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
  const QString runtimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtimeFolder.isEmpty() && QFileInfo::exists(runtimeFolder + QStringLiteral("/bus"));
}

// The bus daemon answers this itself, so a keyring that has stalled cannot hold it up.
QDBusMessage askBus(const QDBusConnection& bus, const char* method, const QVariantList& arguments,
                    std::chrono::milliseconds timeout) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QString::fromLatin1(method));
  call.setArguments(arguments);
  return bus.call(call, QDBus::Block, static_cast<int>(timeout.count()));
}

enum class BusState { NoSecretService, SecretService, NoAnswer };

// A Secret Service that is running, or that the bus starts on the first call to it.
BusState secretServiceOnBus(std::chrono::milliseconds timeout) {
  if (!sessionBusAddressKnown()) return BusState::NoSecretService;
  const QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return BusState::NoSecretService;
  const QString name = QString::fromLatin1(kSecretServiceName);
  const QDBusMessage owned = askBus(bus, "NameHasOwner", {name}, timeout);
  if (owned.type() != QDBusMessage::ReplyMessage) return BusState::NoAnswer;
  if (owned.arguments().value(0).toBool()) return BusState::SecretService;
  const QDBusMessage startable = askBus(bus, "ListActivatableNames", {}, timeout);
  const bool listed = startable.type() == QDBusMessage::ReplyMessage &&
                      startable.arguments().value(0).toStringList().contains(name);
  return listed ? BusState::SecretService : BusState::NoSecretService;
}

struct JobOutcome {
  bool finished = false;
  QKeychain::Error error = QKeychain::OtherError;
  QString text;
};

// Waits in a local loop that leaves user input queued, so no other handler runs meanwhile.
// A job that runs out of time is left to finish and delete itself: QtKeychain's pending
// callbacks still point at it.
JobOutcome runJob(QKeychain::Job* job, std::chrono::milliseconds timeout) {
  JobOutcome outcome;
  QEventLoop loop;
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
    outcome.finished = true;
    outcome.error = done->error();
    if (const auto* reading = qobject_cast<QKeychain::ReadPasswordJob*>(done))
      outcome.text = reading->textData();
    loop.quit();
  });
  QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
  job->setAutoDelete(true);
  job->setInsecureFallback(false);  // never a plain-text copy in a settings file
  job->start();
  if (!outcome.finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
  return outcome;
}

class SecretServiceKeyring : public PasswordKeyring {
 public:
  explicit SecretServiceKeyring(std::chrono::milliseconds timeout) : timeout_(timeout) {}

  bool available() override {
    if (outOfTime_) return false;
    const BusState state = secretServiceOnBus(timeout_);
    if (state == BusState::NoAnswer) outOfTime_ = true;
    return state == BusState::SecretService;
  }

  std::optional<QString> read(const QString& key) override {
    if (!available()) return std::nullopt;
    auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kKeyringService));
    job->setKey(key);
    const JobOutcome outcome = run(job);
    if (!outcome.finished || outcome.error != QKeychain::NoError) return std::nullopt;
    return outcome.text;
  }

  bool write(const QString& key, const QString& password) override {
    if (!available()) return false;
    auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kKeyringService));
    job->setKey(key);
    job->setTextData(password);
    const JobOutcome outcome = run(job);
    return outcome.finished && outcome.error == QKeychain::NoError;
  }

  bool remove(const QString& key) override {
    if (!available()) return false;
    auto* job = new QKeychain::DeletePasswordJob(QString::fromLatin1(kKeyringService));
    job->setKey(key);
    const JobOutcome outcome = run(job);
    return outcome.finished &&
           (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound);
  }

 private:
  // QtKeychain runs its jobs one after the other: after one that never ends, none would start.
  JobOutcome run(QKeychain::Job* job) {
    JobOutcome outcome = runJob(job, timeout_);
    if (!outcome.finished) outOfTime_ = true;
    return outcome;
  }

  std::chrono::milliseconds timeout_;
  bool outOfTime_ = false;
};

}  // namespace

std::unique_ptr<PasswordKeyring> makeSecretServiceKeyring(std::chrono::milliseconds timeout) {
  return std::make_unique<SecretServiceKeyring>(timeout);
}

}  // namespace settings
