// The saved-login files in the working directory: the save-login choice and the last login.
#pragma once

#include <QString>
#include <optional>

namespace settings {

class PasswordKeyring;

constexpr const char* kCheckValueFile = "CheckValue.dat";
constexpr const char* kMenuFile = "Menu.dat";
constexpr const char* kConnectionsFile = "Connections.dat";

struct Login {
  QString server, user, password;
};

// Writes "1\r\n" (checked) or "2\r\n", whole and atomically; false when it can't be written.
bool writeCheckValue(bool checked);
// True only when the file's last field is the number 1 (a quoted "1" counts). A missing,
// unreadable, empty or non-number file reads as unchecked.
bool readCheckValueChecked();
// The last complete server/user/password triple. A file with no complete triple gives the
// fields it holds, the rest empty; a missing file gives all three empty. The password comes
// back from the keyring or its sealed form (empty when neither gives it); a plain one is taken
// as it is. No keyring (null): a password kept in one reads as empty.
Login readMenu(PasswordKeyring* keyring = nullptr);
// Three quoted lines, whole and atomically, mode 0600; the third is the keyring's marker where
// the keyring takes the password, else the password sealed (empty when no key can be had),
// never the password in the clear. An entry the file pointed to before and no longer does is
// removed from the keyring. False when the file can't be written.
bool writeMenu(const Login& login, PasswordKeyring* keyring = nullptr);
// How many connections a batch may use, as Connections.dat holds it; none where the file is
// missing or holds no number that fits an int.
std::optional<int> readConnections();
// Writes the number, whole and atomically; false when it can't be written.
bool writeConnections(int connections);
// Removes the keyring entry that Menu.dat points to, if any; the file stays as it is.
void forgetKeyringPassword(PasswordKeyring* keyring);

}  // namespace settings
