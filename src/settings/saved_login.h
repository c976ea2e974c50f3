// The saved-login files in the working directory: the save-login choice and the last login.
#pragma once

#include <QString>

namespace settings {

constexpr const char* kCheckValueFile = "CheckValue.dat";
constexpr const char* kMenuFile = "Menu.dat";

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
// back from its protected form (empty when it doesn't decrypt); a plain one is taken as it is.
Login readMenu();
// Three quoted lines, the password protected, whole and atomically, mode 0600. When no key
// can be had the password is written empty, never in the clear; false when it can't be written.
bool writeMenu(const Login& login);

}  // namespace settings
