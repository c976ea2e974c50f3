// Keeping the save-login choice and the login through the two files and the keyring.
#include "settings/login_store.h"

namespace settings {

void LoginStore::setChoice(Choice choice) const {
  writeCheckValue(choice == Choice::Save);
}

LoginStore::Choice LoginStore::choice() const {
  return readCheckValueChecked() ? Choice::Save : Choice::DontSave;
}

Login LoginStore::read() const {
  return readMenu(keyring_);
}

// With the box unticked the saved password is not wanted any more.
void LoginStore::save(Choice choice, const Login& login) const {
  if (choice != Choice::Save) {
    forgetKeyringPassword(keyring_);
    return;
  }
  writeMenu(login, keyring_);
}

}  // namespace settings
