// The save-login box, and restoring and saving the login through the login store.
#include "window/fmPellomar.h"

namespace {

// Moves the login between the window's text boxes and loginStore_, with Check1 standing for the
// store's choice. A click passes on the choice alone, while SaveLogin hands over the choice and
// all three texts.
settings::LoginStore::Choice choiceOf(const toolkit::CheckBox& box) {
  return box.value() == 1 ? settings::LoginStore::Choice::Save
                          : settings::LoginStore::Choice::DontSave;
}

}  // namespace

void fmPellomar::Check1_Click() {
  loginStore_.setChoice(choiceOf(*Check1));
}

void fmPellomar::RestoreLogin() {
  Check1->setValue(loginStore_.choice() == settings::LoginStore::Choice::Save ? 1 : 0);
  // Unless the choice is Save, the store is not read and the text boxes keep what they hold.
  if (Check1->value() != 1) return;
  const settings::Login login = loginStore_.read();
  txtServer->setText(login.server);
  txtUser->setText(login.user);
  txtPassword->setText(login.password);
}

void fmPellomar::SaveLogin() {
  loginStore_.save(choiceOf(*Check1), {txtServer->text(), txtUser->text(), txtPassword->text()});
}
