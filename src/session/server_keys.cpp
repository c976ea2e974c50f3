// Forgetting a server's SSH host key or TLS pin, after a warning that says what it means.
#include "session/server_keys.h"

#include <QFile>

#include "platform/inet/server_address.h"
#include "settings/known_host_lines.h"
#include "settings/known_hosts.h"
#include "settings/pinned_servers.h"

namespace session {

namespace {

// The user's own file, which the library trusts without asking and Vantreo never writes.
QString userKnownHostsPath() {
  // The settings hold the path as bytes; decodeName makes of them the file name Qt's file
  // functions expect.
  return QFile::decodeName(QByteArray::fromStdString(settings::sshFiles().userKnownHosts));
}

// What still trusts the server's key after ours is forgotten, and how to take it back there.
QString userFileNote(const settings::SshServer& server) {
  // Read only for the names the server is listed under; nothing is written back to this file.
  const auto held = settings::readWithoutServer(userKnownHostsPath(), server);
  // An unreadable file and one without the server both give an empty note, so callers can append
  // the result unasked.
  if (!held || held->names.isEmpty()) return {};
  QString note = QStringLiteral(
                     "\n\nYour own %1 holds a key for it too, which Vantreo trusts "
                     "without asking and never changes. To forget that one as well:")
                     .arg(userKnownHostsPath());
  // One command for each name, as the server may be listed under several.
  for (const QString& name : held->names)
    note += QStringLiteral("\nssh-keygen -R \"%1\"").arg(name);
  return note;
}

QString hostKeyWarning(const QString& server, const QString& path) {
  return QStringLiteral(
             "Forget the host key trusted for %1?\n\n"
             "The next connect to this server will ask again whether to trust its key, as for a "
             "server never seen before. A changed key would then no longer be noticed: if "
             "someone were intercepting the connection, only the fingerprint, compared with the "
             "one the server's owner gives you, would tell.\n\n"
             "Forget it only when the server's owner confirms that its key changed. Its lines "
             "go from %2.")
      .arg(server, path);
}

// The server is named here by the pin's own key, built from host and port, not by the text the
// user typed.
QString pinWarning(const QString& server) {
  return QStringLiteral(
             "Forget the certificate trusted for %1?\n\n"
             "The next connect to this server will be as to a server never seen before: a "
             "certificate the system can't verify brings the question again, a changed "
             "certificate would no longer be noticed, and a server that no longer offers TLS "
             "would be used in clear.\n\n"
             "Forget it only when the server's owner confirms that its certificate changed.")
      .arg(server);
}

}  // namespace

// Holds `trust` by reference, so it must outlive this object.
ServerKeys::ServerKeys(Trust& trust, toolkit::MsgBoxFunction msgBox)
    : trust_(trust), msgBox_(std::move(msgBox)) {}

void ServerKeys::forget(const QString& serverText, inet::HINTERNET hOpen) {
  if (serverText.trimmed().isEmpty()) {
    tell(QStringLiteral("Please enter a server name!"));
    return;
  }
  const ServerField field = parseServerField(serverText);
  if (!field.problem.isEmpty()) {
    tell(field.problem);
  } else if (field.sftp) {
    forgetHostKey(field);
  } else {
    forgetPin(field, hOpen);
  }
}

// The library reads the file afresh at every connect: what leaves it is forgotten there too.
void ServerKeys::forgetHostKey(const ServerField& field) {
  const settings::SshServer server{field.host, field.port};
  const QString path = settings::knownHostsPath();
  // Looked up before the question, so the user is asked only when there is something to forget. No
  // value means the file could not be read; an empty list of names means it holds no key for this
  // server.
  const auto held = settings::readWithoutServer(path, server);
  if (!held) {
    tell(QStringLiteral("%1 can't be read: no key was forgotten.").arg(path));
    return;
  }
  // The note about the user's own file is added here too: with no key of ours, one in that file
  // can still make the library trust the server without asking.
  if (held->names.isEmpty()) {
    tell(QStringLiteral("Vantreo holds no host key for %1: the next connect asks as for a server "
                        "never seen before.")
             .arg(field.server) +
         userFileNote(server));
    return;
  }
  // A No ends it without a further message, and the file stays as it was.
  if (!confirmed(hostKeyWarning(field.server, path))) return;
  // Works from the path and the server again, not from what was read before the question.
  if (!settings::forgetServer(path, server)) {
    tell(QStringLiteral("%1 can't be written: the host key of %2 is still trusted.")
             .arg(path, field.server));
    return;
  }
  tell(QStringLiteral("The host key of %1 is forgotten: the next connect asks whether to trust "
                      "the key the server shows.")
           .arg(field.server) +
       userFileNote(server));
}

void ServerKeys::forgetPin(const ServerField& field, inet::HINTERNET hOpen) {
  // Built from the parsed host and port rather than the typed text: "box" and "box:21" both give
  // host "box" and port 21, hence one key.
  const std::string key = inet::ServerAddress{field.host.toStdString(), field.port}.urlAuthority();
  const QString server = QString::fromStdString(key);
  // Checked before asking, as for host keys: without a pin there is nothing to confirm.
  if (!trust_.holdsKey(key)) {
    tell(QStringLiteral("Vantreo holds no certificate for %1: the next connect is as to a server "
                        "never seen before.")
             .arg(server));
    return;
  }
  if (!confirmed(pinWarning(server))) return;
  // A failure is told as "still trusted", so the user does not take the certificate for forgotten.
  if (!trust_.forgetKey(hOpen, key)) {
    tell(QStringLiteral("%1 can't be written: the certificate of %2 is still trusted.")
             .arg(settings::pinnedServersPath(), server));
    return;
  }
  tell(QStringLiteral("The certificate of %1 is forgotten: the next connect is as to a server "
                      "never seen before.")
           .arg(server));
}

// Only an explicit Yes lets a key or pin be removed; any other answer leaves it in place.
bool ServerKeys::confirmed(const QString& question) {
  return msgBox_(question, toolkit::MsgButtons::YesNo) == toolkit::MsgAnswer::Yes;
}

void ServerKeys::tell(const QString& text) {
  msgBox_(text, toolkit::MsgButtons::Ok);
}

}  // namespace session
