// The transfer-type options on each protocol: ASCII mode means nothing over SFTP.
#pragma once

class fmPellomar;

namespace session {

// While connected over SFTP the options show Binary and Ascii can't be chosen, its tooltip
// says why; the choice made for FTP comes back after.
class TransferTypes {
 public:
  explicit TransferTypes(fmPellomar& window) : window_(window) {}

  void connected(bool sftp);
  void disconnected();
  // Whether the rule table may enable Ascii.
  bool asciiAllowed() const { return !sftp_; }

 private:
  fmPellomar& window_;
  bool sftp_ = false;
  bool asciiChosen_ = false;  // the FTP choice, while SFTP shows Binary
};

}  // namespace session
