// Binary alone over SFTP, and the FTP choice back after it.
#include "session/transfer_types.h"

namespace session {

// SFTP moves every file byte for byte: there is no ASCII mode to choose.
void TransferTypes::connected(bool sftp) {
  sftp_ = sftp;
  if (!sftp) return;
  asciiChosen_ = ascii_.value();
  binary_.setValue(true);
  ascii_.setToolTip(
      QStringLiteral("Transfers over SFTP are always binary: files arrive byte for byte."));
}

void TransferTypes::disconnected() {
  if (!sftp_) return;
  sftp_ = false;
  ascii_.setToolTip(QString());
  if (asciiChosen_) ascii_.setValue(true);
}

}  // namespace session
