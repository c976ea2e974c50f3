// The third field of Menu.dat: where the saved password is kept, or the password itself sealed.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace settings {

class PasswordKeyring;

// The marker: this prefix, then base64 of the key the password is kept under in the keyring.
// Like the sealed form it holds no double quote, comma, space or line break, and its prefix
// tells it from the sealed form; it never holds the password.
constexpr const char* kKeyringMarkerPrefix = "vtk1:";

// "ftp://" + the user name percent-encoded + "@" + the server: one entry per login, and no two
// logins share a key, since the encoded user name holds no "@".
QString keyringKey(const QString& server, const QString& user);
QByteArray keyringMarker(const QString& key);
std::optional<QString> keyringKeyOf(const QByteArray& field);  // nullopt: not a marker

// The field to write: the marker when the keyring took the password, else the password sealed
// under the key file (empty when no key can be had); with no keyring (null) always sealed.
QByteArray passwordField(const QString& server, const QString& user, const QString& password,
                         PasswordKeyring* keyring);
// The password a field stands for: a marker reads the keyring (empty when it gives nothing),
// a sealed field opens with the key file, a plain field (an older file's) is the password.
QString passwordFromField(const QByteArray& field, PasswordKeyring* keyring);

}  // namespace settings
