// The transfer-type options on each protocol: ASCII mode means nothing over SFTP.
#pragma once

#include "platform/toolkit/controls.h"

namespace session {

// While connected over SFTP the options show Binary and Ascii can't be chosen, its tooltip
// says why; the choice made for FTP comes back after.
class TransferTypes {
 public:
  TransferTypes(toolkit::OptionButton& ascii, toolkit::OptionButton& binary)
      : ascii_(ascii), binary_(binary) {}

  void connected(bool sftp);
  void disconnected();
  // Whether the rule table may enable Ascii.
  bool asciiAllowed() const { return !sftp_; }

 private:
  toolkit::OptionButton& ascii_;
  toolkit::OptionButton& binary_;
  bool sftp_ = false;
  bool asciiChosen_ = false;  // the FTP choice, while SFTP shows Binary
};

}  // namespace session
