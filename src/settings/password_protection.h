// Keeps the saved password out of the clear: libsodium secretbox under a per-user key.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace settings {

// The protected form: this prefix, then base64 of nonce || secretbox cipher text. Base64 holds
// no double quote, comma, space or line break, so the form fits one quoted field.
constexpr const char* kProtectedPrefix = "vtp1:";

// "vantreo" in the user's data folder as QStandardPaths gives it: $XDG_DATA_HOME/vantreo (an
// unset or relative XDG_DATA_HOME means ~/.local/share).
QString userKeyFolder();
// Creates that folder 0700 (or tightens it); false when it cannot.
bool makeUserKeyFolder();

// Per-user key: $XDG_DATA_HOME/vantreo/key (default ~/.local/share/vantreo/key), folder 0700,
// file 0600, 32 random bytes, created once. A key file of any other size is left alone and
// reported as unusable rather than replaced, so an existing key is never destroyed.
std::optional<QByteArray> loadOrCreateUserKey();  // nullopt when it can't be read or made

// Deterministic, for tests: key must be 32 bytes and nonce 24; empty on any misuse.
QByteArray protectPassword(const QByteArray& plain, const QByteArray& key, const QByteArray& nonce);
QByteArray protectPassword(
    const QByteArray& plain);               // random nonce, the user key; empty on failure
bool isProtected(const QByteArray& field);  // has our prefix
// nullopt for anything that is not our protected form sealed under this key.
std::optional<QByteArray> unprotectPassword(const QByteArray& field, const QByteArray& key);
// A plain field (an older file's password) comes back unchanged; a protected one comes back as
// the password, or empty when it doesn't decrypt (never the cipher text). Never makes a key.
QByteArray restorePassword(const QByteArray& field);

}  // namespace settings
