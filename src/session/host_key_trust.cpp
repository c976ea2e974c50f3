// Asking about SSH host keys and passphrases, and the warning for a changed host key.
#include "session/host_key_trust.h"

#include <QInputDialog>
#include <QLineEdit>

#include "platform/inet/known_hosts.h"
#include "settings/known_hosts.h"

namespace session {

namespace {

// Puts the SSH trust questions of a connect to the user and carries the answers to the library or
// to the program's known_hosts. The order is applyFiles before the connect, settle after a failed
// one to learn whether to try again, and finish once the outcome is known. The facts about the key
// come from the library's last report, not from the caller. askedKeyFile_ ties the steps together:
// askPassphrase sets it, settle reads it to ask once, and finish clears it.
std::optional<std::string> askWithDialog(const QString& question) {
  bool given = false;
  const QString text = QInputDialog::getText(nullptr, QStringLiteral("Vantreo"), question,
                                             QLineEdit::Password, QString(), &given);
  if (!given) return std::nullopt;
  return text.toStdString();
}

// Shared by the trust question and the change warning, so both show the key in the same form. Key
// type and fingerprint go in through one arg call, so a "%" in the one can't be taken for the
// place of the other.
QString keyFacts(const inet::ServerHostKey& key) {
  return QStringLiteral("Server: %1, port %2\nKey type: %3\nFingerprint: %4")
      .arg(QString::fromStdString(key.host))
      .arg(key.port)
      .arg(QString::fromStdString(key.keyType), QString::fromStdString(key.fingerprint));
}

// The name ssh-keygen -R takes for the server.
QString knownHostsName(const inet::ServerHostKey& key) {
  return QString::fromStdString(inet::knownHostsName(key.host, key.port));
}

}  // namespace

// The dialog is the prompt from the start; setPassphrasePrompt replaces it.
HostKeyTrust::HostKeyTrust(inet::WinInet& inet, toolkit::MsgBoxFunction msgBox)
    : inet_(inet), msgBox_(std::move(msgBox)), prompt_(askWithDialog) {}

void HostKeyTrust::applyFiles(inet::HINTERNET hOpen) {
  inet_.InternetSetSshFilesA(hOpen, settings::sshFiles());
}

bool HostKeyTrust::settle(inet::HINTERNET hOpen, inet::DWORD error) {
  inet::ServerHostKey key;
  if (!inet_.InternetGetServerHostKeyA(&key)) return false;
  if (error == inet::ERROR_INTERNET_SSH_HOST_KEY_UNKNOWN) return askTrust(key);
  // One passphrase per connect: if the same error comes back after one was given, askedKeyFile_ is
  // set and settle answers false instead of asking again.
  if (error == inet::ERROR_INTERNET_SSH_PASSPHRASE_NEEDED && askedKeyFile_.empty()) {
    return askPassphrase(hOpen, key.keyNeedingPassphrase);
  }
  return false;
}

// Nothing but the key exchange happened before the question: no user name, no password.
bool HostKeyTrust::askTrust(const inet::ServerHostKey& key) {
  const QString question =
      QStringLiteral(
          "The server's SSH host key is not known here. Check its fingerprint with "
          "the server's owner.\n\n%1\n\nTrust this host key for this server?")
          .arg(keyFacts(key));
  const QString server = QString::fromStdString(key.server);
  // Any answer but Yes counts as a refusal, and nothing is written.
  if (msgBox_(question, toolkit::MsgButtons::YesNo) != toolkit::MsgAnswer::Yes) {
    msgBox_(QStringLiteral("Not connected: the host key of %1 was not trusted. Your password "
                           "was not sent.")
                .arg(server),
            toolkit::MsgButtons::Ok);
    return false;
  }
  // A Yes counts only once the key is in the file. A failed write is told and ends in false, so
  // the connect is not tried again.
  if (settings::saveKnownHost(key)) return true;
  msgBox_(QStringLiteral("The host key of %1 could not be written to %2. Not connected.")
              .arg(server, settings::knownHostsPath()),
          toolkit::MsgButtons::Ok);
  return false;
}

bool HostKeyTrust::askPassphrase(inet::HINTERNET hOpen, const std::string& keyFile) {
  const auto passphrase =
      prompt_(QStringLiteral("The SSH key %1 is protected. Its passphrase (not saved):")
                  .arg(QString::fromStdString(keyFile)));
  // An empty entry is treated like a cancel. askedKeyFile_ stays empty then, so finish has nothing
  // to take back.
  if (!passphrase || passphrase->empty()) return false;
  // Noted before the library gets the passphrase, so that finish takes it back even if this call
  // reports failure.
  askedKeyFile_ = keyFile;
  return inet_.InternetSetKeyPassphraseA(hOpen, keyFile, *passphrase);
}

void HostKeyTrust::finish(inet::HINTERNET hOpen, bool connected) {
  if (!connected && !askedKeyFile_.empty()) {
    inet_.InternetSetKeyPassphraseA(hOpen, askedKeyFile_, std::string());
  }
  // Cleared after a success too, or the next connect could not ask for a passphrase.
  askedKeyFile_.clear();
}

void HostKeyTrust::explainChange() {
  inet::ServerHostKey key;
  if (!inet_.InternetGetServerHostKeyA(&key)) return;
  const QString file = QString::fromStdString(key.knownHostsFile);
  QString where = file;
  if (key.knownHostsLine > 0) where += QStringLiteral(", line %1").arg(key.knownHostsLine);
  msgBox_(
      QStringLiteral("WARNING: the SSH host key of %1 is not the one known for it. Someone "
                     "may be intercepting the connection. Nothing was sent to the server, "
                     "and Vantreo will not connect to it.\n\nIt now shows:\n%2\n\nThe key "
                     "known for it is in %3. If the server's owner confirms that its key "
                     "changed, remove the old one with\nssh-keygen -R '%4' -f %5\nand "
                     "connect again.")
          .arg(QString::fromStdString(key.server), keyFacts(key), where, knownHostsName(key), file),
      toolkit::MsgButtons::Ok);
}

QString sshProtectionText(const inet::ConnectionSecurity& security) {
  return QStringLiteral("Protected with SSH, host key %1")
      .arg(QString::fromStdString(security.hostKeyType));
}

}  // namespace session
