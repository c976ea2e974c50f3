// The SSH side of a session's trust: host keys trusted on first use, and key passphrases.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "platform/inet/wininet.h"
#include "platform/toolkit/message_box.h"

namespace session {

// Asks for the passphrase of a key file; nullopt when the user declines.
using PassphrasePrompt = std::function<std::optional<std::string>(const QString& question)>;

// An unknown host key is shown and, once trusted, written to the program's known_hosts; a
// changed one is refused with its warning. A key that wants its passphrase has it asked for,
// kept by the session for this run alone.
class HostKeyTrust {
 public:
  HostKeyTrust(inet::WinInet& inet, toolkit::MsgBoxFunction msgBox);

  void setPassphrasePrompt(PassphrasePrompt prompt) { prompt_ = std::move(prompt); }
  // The user's SSH files, read afresh by each connect.
  void applyFiles(inet::HINTERNET hOpen);
  // After a connect failed with `error`: true when it may be tried again, the host key now
  // trusted or the passphrase given.
  bool settle(inet::HINTERNET hOpen, inet::DWORD error);
  // A passphrase that did not open the way is not kept for the next try.
  void finish(inet::HINTERNET hOpen, bool connected);
  // The warning for a changed key.
  void explainChange();

 private:
  bool askTrust(const inet::ServerHostKey& key);
  bool askPassphrase(inet::HINTERNET hOpen, const std::string& keyFile);

  inet::WinInet& inet_;
  toolkit::MsgBoxFunction msgBox_;
  PassphrasePrompt prompt_;
  std::string askedKeyFile_;  // the key whose passphrase this connect asked for
};

// "Protected with SSH, host key ssh-ed25519".
QString sshProtectionText(const inet::ConnectionSecurity& security);

}  // namespace session
