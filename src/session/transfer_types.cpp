// Binary alone over SFTP, and the FTP choice back after it.
#include "session/transfer_types.h"

#include "window/fmPellomar.h"

namespace session {

// SFTP moves every file byte for byte: there is no ASCII mode to choose.
void TransferTypes::connected(bool sftp) {
  sftp_ = sftp;
  if (!sftp) return;
  asciiChosen_ = window_.optAscii->value();
  window_.optBin->setValue(true);
  window_.optAscii->setToolTip(
      QStringLiteral("Transfers over SFTP are always binary: files arrive byte for byte."));
}

void TransferTypes::disconnected() {
  if (!sftp_) return;
  sftp_ = false;
  window_.optAscii->setToolTip(QString());
  if (asciiChosen_) window_.optAscii->setValue(true);
}

}  // namespace session
