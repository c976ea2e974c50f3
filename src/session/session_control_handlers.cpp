// The rule table that enables and disables the session controls, and the two reset routines.
#include "remote/subsystem.h"
#include "session/subsystem.h"
#include "window/fmPellomar.h"

void fmPellomar::SetSessionControls(bool e) {
  txtServer->setEnabled(e);
  txtUser->setEnabled(e);
  txtPassword->setEnabled(e);
  cmdConnect->setEnabled(!bConnected && e);
  cmdDisconnect->setEnabled(e && bConnected);
  chkPassive->setEnabled(e);
  cmdClosehOpen->setEnabled(e);
  cmdInternetOpen->setEnabled(!e);
  txtProxy->setEnabled(!e);
  optBin->setEnabled(e);
  optAscii->setEnabled(e && session_->transferTypes.asciiAllowed());
  cmdGet->setEnabled(e && bConnected);
  cmdPut->setEnabled(e && bConnected);
}

// The login fields keep what the user typed: they are what Connect tries again and what "X"
// saves, so emptying them here would let "X" save an empty login over the saved one.
void fmPellomar::ResetSessionFields() {
  txtProxy->clear();
  ClearListing();
}

// No count limit: the lists hold whatever a listing delivered.
void fmPellomar::ClearListing() {
  colNames.clear();
  colAttrs.clear();
  remote_->listing.clear();
}
