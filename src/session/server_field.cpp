// Reading the server field: a host with an optional port, or an ftp:// address.
#include "session/server_field.h"

#include <arpa/inet.h>

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include "platform/inet/server_address.h"

namespace session {

namespace {

QString decoded(const QString& text) {
  return QUrl::fromPercentEncoding(text.toUtf8());
}

// The library's own rules, so that what the field accepts the library takes.
bool isHostName(const QString& host) {
  return inet::isHostName(host.toLatin1().toStdString());
}

bool isIpv6(const QString& text) {
  in6_addr address{};
  return inet_pton(AF_INET6, text.toLatin1().constData(), &address) == 1;
}

// The problem with a port text, or an empty text when it is 1..65535 in digits.
QString portProblem(const QString& port) {
  if (inet::parsePort(port.toLatin1().toStdString())) return {};
  return QStringLiteral("The port \"%1\" in the server address is not a number from 1 to 65535.")
      .arg(port);
}

// The problem with `host[:port]`, or an empty text when it is one.
QString hostPortProblem(const QString& hostPort) {
  if (hostPort.isEmpty()) return QStringLiteral("The server address has no host name.");
  if (hostPort.startsWith(u'[')) {
    const qsizetype close = hostPort.indexOf(u']');
    if (close < 0 || !isIpv6(hostPort.mid(1, close - 1)))
      return QStringLiteral("The server address has no IPv6 address between \"[\" and \"]\".");
    const QString rest = hostPort.mid(close + 1);
    if (rest.isEmpty()) return {};
    if (!rest.startsWith(u':'))
      return QStringLiteral("Only \":port\" may follow the \"]\" of an IPv6 address.");
    return portProblem(rest.mid(1));
  }
  if (hostPort.count(u':') > 1) {
    if (isIpv6(hostPort)) return {};
    return QStringLiteral("An IPv6 address goes in brackets, as in [2001:db8::1]:21.");
  }
  const qsizetype colon = hostPort.indexOf(u':');
  const QString host = colon < 0 ? hostPort : hostPort.left(colon);
  if (host.isEmpty()) return QStringLiteral("The server address has no host name.");
  if (!isHostName(host))
    return QStringLiteral(
               "The host name \"%1\" may hold only letters, digits, \"-\", \".\" and \"_\".")
        .arg(host);
  return colon < 0 ? QString() : portProblem(hostPort.mid(colon + 1));
}

// Empty segments and outer slashes go: "/pub//linux/" names the folder "pub/linux".
QString folderOf(const QString& path) {
  QStringList parts;
  for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) parts << decoded(part);
  return parts.join(u'/');
}

}  // namespace

ServerField parseServerField(const QString& text) {
  ServerField field;
  QString rest = text.trimmed();
  static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
  if (const auto match = scheme.match(rest); match.hasMatch()) {
    const QString name = match.captured(1).toLower();
    if (name != QLatin1String("ftp") && name != QLatin1String("ftps")) {
      field.problem = QStringLiteral(
                          "\"%1://\" addresses are not supported; use ftp://, ftps:// or the host "
                          "name alone.")
                          .arg(match.captured(1));
      return field;
    }
    field.implicitTls = name == QLatin1String("ftps");
    rest = rest.mid(match.capturedLength());
  }
  for (QChar c : rest) {
    if (c.isSpace() || c.category() == QChar::Other_Control) {
      field.problem =
          QStringLiteral("The server address may not hold spaces or control characters.");
      return field;
    }
    if (c == u'?' || c == u'#') {
      field.problem = QStringLiteral("The server address may not hold \"?\" or \"#\".");
      return field;
    }
  }
  const qsizetype slash = rest.indexOf(u'/');
  const QString authority = slash < 0 ? rest : rest.left(slash);
  if (slash >= 0) field.folder = folderOf(rest.mid(slash + 1));
  const qsizetype at = authority.lastIndexOf(u'@');
  if (at >= 0) {
    const QString userInfo = authority.left(at);
    const qsizetype colon = userInfo.indexOf(u':');
    field.user = decoded(colon < 0 ? userInfo : userInfo.left(colon));
    field.hasUser = true;
    if (colon >= 0) {
      field.password = decoded(userInfo.mid(colon + 1));
      field.hasPassword = true;
    }
    if (field.user.isEmpty()) {
      field.problem = QStringLiteral("The server address has no user name before \"@\".");
      return field;
    }
  }
  field.address = authority.mid(at + 1);
  field.problem = hostPortProblem(field.address);
  // ftps:// stays in the field: it is what asks for TLS from the first byte.
  field.server = field.implicitTls ? QStringLiteral("ftps://") + field.address : field.address;
  return field;
}

}  // namespace session
