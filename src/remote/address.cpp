// The URL of a node: server, user and the percent-encoded names from the login folder down.
#include "remote/address.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>

#include "platform/text/escaped_utf8.h"
#include "remote/remote_path.h"

namespace remote {

namespace {

QString percentEncoded(const QString& text) {
  return QString::fromLatin1(QByteArray::fromStdString(toAnsi(text)).toPercentEncoding());
}

bool hasPort(const QString& address) {
  if (address.startsWith(QLatin1Char('['))) return address.contains(QLatin1String("]:"));
  return address.contains(QLatin1Char(':'));
}

}  // namespace

QString addressOf(const toolkit::TreeNode& node, const session::ServerConnection& connection) {
  using session::ServerScheme;
  QString address = connection.scheme == ServerScheme::Sftp          ? QStringLiteral("sftp://")
                    : connection.scheme == ServerScheme::ImplicitTls ? QStringLiteral("ftps://")
                                                                     : QStringLiteral("ftp://");
  const QString user = fromAnsi(connection.user);
  if (!user.isEmpty()) address += percentEncoded(user) + QLatin1Char('@');
  const QString server = fromAnsi(connection.address);
  address += server;
  if (!hasPort(server)) address += QLatin1Char(':') + QString::number(connection.port);
  QStringList names;
  for (toolkit::TreeNode up = node; up && up.parent(); up = up.parent())
    names.prepend(percentEncoded(nameOf(up)));
  // An sftp:// path is absolute (curl, OpenSSH): "/~/" starts it at the login folder, as the
  // tree does.
  address += QLatin1Char('/');
  if (connection.sftp()) address += QStringLiteral("~/");
  address += names.join(QLatin1Char('/'));
  if (isFolder(node.kind()) && !names.isEmpty()) address += QLatin1Char('/');
  return address;
}

void copyAddress(const toolkit::TreeNode& node, const session::ServerConnection& connection) {
  if (node) QGuiApplication::clipboard()->setText(addressOf(node, connection));
}

}  // namespace remote
