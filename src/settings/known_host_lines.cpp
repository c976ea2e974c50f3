// Finding and taking out one server's names in an OpenSSH known_hosts file.
#include "settings/known_host_lines.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include "platform/inet/known_hosts.h"
#include "settings/private_file.h"

namespace settings {

namespace {

// Far above any real file; a larger one is not ours to rewrite.
constexpr qint64 kMaxKnownHostsBytes = 16 << 20;
constexpr int kSha1Bytes = 20;

// One name of the server, and how a line may spell it. Host names are matched without regard
// to case, as OpenSSH does; a hashed name hashes the name as it was looked up, so both
// spellings are tried.
struct NameForm {
  QString name;  // lowercased, as `ssh-keygen -R` takes it
  QList<QByteArray> spellings;
};

// The server's names: "[host]:port", and on port 22 the bare host too. A bare host's line
// never speaks for another port here: the library reads this file for a server only when a
// plain line names it as OpenSSH does, "[host]:port" off port 22, and that line goes.
QList<NameForm> formsOf(const SshServer& server) {
  QList<NameForm> forms;
  for (const std::string& spelled : inet::knownHostsNames(server.host.toStdString(), server.port)) {
    const QString name = QString::fromStdString(spelled);
    NameForm form{name.toLower(), {name.toUtf8()}};
    if (form.name != name) form.spellings << form.name.toUtf8();
    forms << form;
  }
  return forms;
}

std::optional<QByteArray> fromBase64(const QByteArray& text) {
  auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

// OpenSSH's hashed form "|1|<salt>|<hash>": HMAC-SHA1 of the name under the salt, in base64.
bool hashedNameMatches(const QByteArray& pattern, const QList<QByteArray>& names) {
  if (!pattern.startsWith("|1|")) return false;
  const QByteArray rest = pattern.mid(3);
  const qsizetype bar = rest.indexOf('|');
  if (bar <= 0) return false;
  const auto salt = fromBase64(rest.left(bar));
  const auto hash = fromBase64(rest.mid(bar + 1));
  if (!salt || !hash || salt->size() != kSha1Bytes || hash->size() != kSha1Bytes) return false;
  for (const QByteArray& name : names) {
    if (QMessageAuthenticationCode::hash(name, *salt, QCryptographicHash::Sha1) == *hash) {
      return true;
    }
  }
  return false;
}

// The name of the server's that `pattern` is, if any. A plain pattern is one only when it
// spells it exactly: wildcards and negations name no server of their own.
const NameForm* formOf(const QByteArray& pattern, const QList<NameForm>& forms) {
  for (const NameForm& form : forms) {
    for (const QByteArray& spelling : form.spellings) {
      if (pattern.compare(spelling, Qt::CaseInsensitive) == 0) return &form;
    }
    if (hashedNameMatches(pattern, form.spellings)) return &form;
  }
  return nullptr;
}

// One line (its line end included) without the server's names: the line as it was, with
// fewer names, or nothing when it named the server alone.
std::optional<QByteArray> lineWithout(const QByteArray& line, const QList<NameForm>& forms,
                                      KnownHostsEdit& edit) {
  const auto fields = inet::knownHostsFields(std::string_view(line.constData(), line.size()));
  if (!fields) return line;
  const auto start = static_cast<qsizetype>(fields->namesBegin);
  const auto end = static_cast<qsizetype>(fields->namesEnd);
  const QList<QByteArray> patterns = line.mid(start, end - start).split(',');
  QList<QByteArray> kept;
  for (const QByteArray& pattern : patterns) {
    const NameForm* form = formOf(pattern, forms);
    if (!form) {
      kept << pattern;
      continue;
    }
    edit.removed << QString::fromUtf8(pattern);
    if (!edit.names.contains(form->name)) edit.names << form->name;
  }
  if (kept.size() == patterns.size()) return line;
  if (kept.isEmpty()) return std::nullopt;
  return line.left(start) + kept.join(',') + line.mid(end);
}

}  // namespace

QString SshServer::name() const {
  return QString::fromStdString(inet::knownHostsName(host.toStdString(), port));
}

KnownHostsEdit withoutServer(const QByteArray& file, const SshServer& server) {
  const QList<NameForm> forms = formsOf(server);
  KnownHostsEdit edit;
  qsizetype start = 0;
  while (start < file.size()) {
    const qsizetype newline = file.indexOf('\n', start);
    const qsizetype end = newline < 0 ? file.size() : newline + 1;
    if (auto kept = lineWithout(file.mid(start, end - start), forms, edit)) {
      edit.text += *kept;
    }
    start = end;
  }
  return edit;
}

std::optional<KnownHostsEdit> readWithoutServer(const QString& path, const SshServer& server) {
  const std::optional<QByteArray> bytes = readSmallFile(path, kMaxKnownHostsBytes);
  if (!bytes) return std::nullopt;
  return withoutServer(*bytes, server);
}

std::optional<QStringList> forgetServer(const QString& path, const SshServer& server) {
  const std::optional<KnownHostsEdit> edit = readWithoutServer(path, server);
  if (!edit) return std::nullopt;
  if (!edit->removed.isEmpty() && !writePrivateFile(path, edit->text)) return std::nullopt;
  return edit->removed;
}

}  // namespace settings
