// The save-login box, and restoring and saving the login through the two files.
#include "settings/saved_login.h"
#include "window/fmPellomar.h"

void fmPellomar::Check1_Click() {
  settings::writeCheckValue(Check1->value() == 1);
}

void fmPellomar::RestoreLogin() {
  Check1->setValue(settings::readCheckValueChecked() ? 1 : 0);
  if (Check1->value() != 1) return;
  const settings::Login login = settings::readMenu(services_.keyring);
  txtServer->setText(login.server);
  txtUser->setText(login.user);
  txtPassword->setText(login.password);
}

// With the box unticked the saved password is not wanted any more: its keyring entry goes,
// while Menu.dat stays as it is.
void fmPellomar::SaveLogin() {
  if (Check1->value() != 1) {
    settings::forgetKeyringPassword(services_.keyring);
    return;
  }
  settings::writeMenu({txtServer->text(), txtUser->text(), txtPassword->text()}, services_.keyring);
}
