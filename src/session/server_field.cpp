// Reading the server field: a host with an optional port, or an ftp:// address.
#include "session/server_field.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include "platform/inet/server_address.h"

namespace session {

namespace {

QString decoded(const QString& text) {
  return QUrl::fromPercentEncoding(text.toUtf8());
}

QString fromPiece(std::string_view piece) {
  return QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size()));
}

// What the user reads for each fault; "%1" takes the piece of the text the fault is in.
struct FaultText {
  inet::AddressFault fault;
  const char* text;
  std::string_view inet::CheckedAddress::*piece;  // null: the text takes no piece
};

constexpr FaultText kFaultTexts[] = {
    {inet::AddressFault::NoHost, "The server address has no host name.", nullptr},
    {inet::AddressFault::HostCharacters,
     "The host name \"%1\" may hold only letters, digits, \"-\", \".\" and \"_\".",
     &inet::CheckedAddress::host},
    {inet::AddressFault::NoIpv6InBrackets,
     "The server address has no IPv6 address between \"[\" and \"]\".", nullptr},
    {inet::AddressFault::JunkAfterBracket,
     "Only \":port\" may follow the \"]\" of an IPv6 address.", nullptr},
    {inet::AddressFault::Ipv6WithoutBrackets,
     "An IPv6 address goes in brackets, as in [2001:db8::1]:21.", nullptr},
    {inet::AddressFault::BadPort,
     "The port \"%1\" in the server address is not a number from 1 to 65535.",
     &inet::CheckedAddress::port},
};

// The problem with `host[:port]` by the library's own reading, so that what the field accepts
// the library takes; an empty text when there is none.
QString addressProblem(const QString& address) {
  const QByteArray bytes = address.toUtf8();
  const inet::CheckedAddress checked =
      inet::checkServerAddress(std::string_view(bytes.constData(), bytes.size()));
  for (const FaultText& entry : kFaultTexts) {
    if (entry.fault != checked.fault) continue;
    const QString text = QString::fromUtf8(entry.text);
    return entry.piece ? text.arg(fromPiece(checked.*entry.piece)) : text;
  }
  return {};
}

// Empty segments and outer slashes go: "/pub//linux/" names the folder "pub/linux".
QString folderOf(const QString& path) {
  QStringList parts;
  for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) parts << decoded(part);
  return parts.join(u'/');
}

// The problem with a scheme other than ftp:// or ftps://; the scheme's text is taken off `rest`.
QString schemeProblem(QString& rest, ServerField& field) {
  static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
  const auto match = scheme.match(rest);
  if (!match.hasMatch()) return {};
  const QString name = match.captured(1).toLower();
  if (name != QLatin1String("ftp") && name != QLatin1String("ftps")) {
    return QStringLiteral(
               "\"%1://\" addresses are not supported; use ftp://, ftps:// or the host name alone.")
        .arg(match.captured(1));
  }
  field.implicitTls = name == QLatin1String("ftps");
  rest = rest.mid(match.capturedLength());
  return {};
}

QString characterProblem(const QString& rest) {
  for (QChar c : rest) {
    if (c.isSpace() || c.category() == QChar::Other_Control)
      return QStringLiteral("The server address may not hold spaces or control characters.");
    if (c == u'?' || c == u'#')
      return QStringLiteral("The server address may not hold \"?\" or \"#\".");
  }
  return {};
}

// QUrl reads the user name and the password and undoes their percent escapes. Only whether a
// password was typed at all is read here: QUrl keeps no empty one.
QString userInfoProblem(const QString& userInfo, ServerField& field) {
  QUrl url;
  url.setUserInfo(userInfo, QUrl::TolerantMode);
  field.user = url.userName(QUrl::FullyDecoded);
  field.password = url.password(QUrl::FullyDecoded);
  field.hasUser = true;
  field.hasPassword = userInfo.contains(u':');
  if (field.user.isEmpty())
    return QStringLiteral("The server address has no user name before \"@\".");
  return {};
}

}  // namespace

ServerField parseServerField(const QString& text) {
  ServerField field;
  QString rest = text.trimmed();
  field.problem = schemeProblem(rest, field);
  if (field.problem.isEmpty()) field.problem = characterProblem(rest);
  if (!field.problem.isEmpty()) return field;
  const qsizetype slash = rest.indexOf(u'/');
  const QString authority = slash < 0 ? rest : rest.left(slash);
  if (slash >= 0) field.folder = folderOf(rest.mid(slash + 1));
  // The last "@": a user name may be an e-mail address.
  const qsizetype at = authority.lastIndexOf(u'@');
  if (at >= 0) field.problem = userInfoProblem(authority.left(at), field);
  if (!field.problem.isEmpty()) return field;
  field.address = authority.mid(at + 1);
  field.problem = addressProblem(field.address);
  // ftps:// stays in the field: it is what asks for TLS from the first byte.
  field.server = field.implicitTls ? QStringLiteral("ftps://") + field.address : field.address;
  return field;
}

}  // namespace session
