// Choosing between the keyring and the sealed field for the saved password, and reading back.
#include "settings/saved_password.h"

#include <QUrl>
#include <cstring>

#include "settings/keyring.h"
#include "settings/password_protection.h"

namespace settings {

QString keyringKey(const QString& server, const QString& user) {
  return QStringLiteral("ftp://") + QString::fromLatin1(QUrl::toPercentEncoding(user)) +
         QLatin1Char('@') + server;
}

QByteArray keyringMarker(const QString& key) {
  return kKeyringMarkerPrefix + key.toUtf8().toBase64();
}

std::optional<QString> keyringKeyOf(const QByteArray& field) {
  if (!field.startsWith(kKeyringMarkerPrefix)) return std::nullopt;
  // Strict decoding makes damaged text fail; the lenient default would skip bad characters and
  // could yield another key.
  const auto decoded = QByteArray::fromBase64Encoding(field.mid(std::strlen(kKeyringMarkerPrefix)),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
  return QString::fromUtf8(decoded.decoded);
}

QByteArray passwordField(const QString& server, const QString& user, const QString& password,
                         PasswordKeyring* keyring) {
  const QString key = keyringKey(server, user);
  // The marker is returned only after a successful write, so it never names an entry the keyring
  // refused.
  if (keyring && keyring->available() && keyring->write(key, password)) return keyringMarker(key);
  return protectPassword(password.toLocal8Bit());
}

QString passwordFromField(const QByteArray& field, PasswordKeyring* keyring) {
  // Testing the prefix here keeps a damaged marker from reaching restorePassword; it gives an
  // empty password instead.
  if (field.startsWith(kKeyringMarkerPrefix)) {
    const std::optional<QString> key = keyringKeyOf(field);
    if (!key || !keyring) return {};
    return keyring->read(*key).value_or(QString());
  }
  return QString::fromLocal8Bit(restorePassword(field));
}

}  // namespace settings
