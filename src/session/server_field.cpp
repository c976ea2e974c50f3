// Reading the server field: a host with an optional port, or an ftp://, ftps:// or sftp:// address.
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
// the library takes; an empty text when there is none. The host and port go into `field`.
QString addressProblem(const QString& address, inet::INTERNET_PORT defaultPort,
                       ServerField& field) {
  const QByteArray bytes = address.toUtf8();
  const inet::CheckedAddress checked =
      inet::checkServerAddress(std::string_view(bytes.constData(), bytes.size()));
  for (const FaultText& entry : kFaultTexts) {
    if (entry.fault != checked.fault) continue;
    const QString text = QString::fromUtf8(entry.text);
    return entry.piece ? text.arg(fromPiece(checked.*entry.piece)) : text;
  }
  field.host = fromPiece(checked.host);
  field.port = checked.hasPort ? *inet::parsePort(checked.port) : defaultPort;
  return {};
}

// Each scheme the field takes: what the server text keeps of it, and the port without one.
struct Scheme {
  QLatin1StringView name;
  QLatin1StringView kept;  // in front of the server text: it says how to connect
  inet::INTERNET_PORT defaultPort;
  bool implicitTls;
  bool sftp;
};

constexpr Scheme kSchemes[] = {
    {QLatin1StringView("ftp"), QLatin1StringView(""), inet::kDefaultFtpPort, false, false},
    {QLatin1StringView("ftps"), QLatin1StringView("ftps://"), inet::INTERNET_DEFAULT_FTPS_PORT,
     true, false},
    {QLatin1StringView("sftp"), QLatin1StringView("sftp://"), inet::INTERNET_DEFAULT_SSH_PORT,
     false, true},
};

// Empty segments and outer slashes go: "/pub//linux/" names the folder "pub/linux". The tree
// opens folders below the login folder, which sftp:// addresses may spell "~" at their start.
QString folderOf(const QString& path, const Scheme& scheme) {
  QStringList parts;
  for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) parts << decoded(part);
  if (scheme.sftp && !parts.isEmpty() && parts.front() == u'~') parts.removeFirst();
  return parts.join(u'/');
}

// The scheme `rest` starts with, taken off it; ftp without one. Null for a scheme the field
// does not take, with the problem said.
const Scheme* schemeOf(QString& rest, QString& problem) {
  static const QRegularExpression pattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
  const auto match = pattern.match(rest);
  if (!match.hasMatch()) return &kSchemes[0];
  const QString name = match.captured(1).toLower();
  for (const Scheme& scheme : kSchemes) {
    if (name != scheme.name) continue;
    rest = rest.mid(match.capturedLength());
    return &scheme;
  }
  problem = QStringLiteral(
                "\"%1://\" addresses are not supported; use ftp://, ftps://, sftp:// or the host "
                "name alone.")
                .arg(match.captured(1));
  return nullptr;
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
  const Scheme* scheme = schemeOf(rest, field.problem);
  if (scheme) field.problem = characterProblem(rest);
  if (!field.problem.isEmpty()) return field;
  field.implicitTls = scheme->implicitTls;
  field.sftp = scheme->sftp;
  const qsizetype slash = rest.indexOf(u'/');
  const QString authority = slash < 0 ? rest : rest.left(slash);
  if (slash >= 0) field.folder = folderOf(rest.mid(slash + 1), *scheme);
  // The last "@": a user name may be an e-mail address.
  const qsizetype at = authority.lastIndexOf(u'@');
  if (at >= 0) field.problem = userInfoProblem(authority.left(at), field);
  if (!field.problem.isEmpty()) return field;
  field.address = authority.mid(at + 1);
  field.problem = addressProblem(field.address, scheme->defaultPort, field);
  field.server = scheme->kept + field.address;
  return field;
}

}  // namespace session
