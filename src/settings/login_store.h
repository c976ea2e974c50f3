// The saved login as the window keeps it: the user's choice, and the login itself.
#pragma once

#include "settings/saved_login.h"

namespace settings {

// Where a saved password goes is the store's business: the keyring given here, or sealed in
// Menu.dat under the key file when there is none (null).
class LoginStore {
 public:
  explicit LoginStore(PasswordKeyring* keyring) : keyring_(keyring) {}

  enum class Choice { Save, DontSave };
  // The save-login box's state, kept in CheckValue.dat.
  void setChoice(Choice choice) const;
  Choice choice() const;
  // The last login saved; empty fields where none was.
  Login read() const;
  // Choice::Save writes the login; Choice::DontSave only removes the password kept in the
  // keyring, and Menu.dat stays as it is.
  void save(Choice choice, const Login& login) const;

 private:
  PasswordKeyring* keyring_;
};

}  // namespace settings
