// The TLS trust of a session: connecting with the user's trust, and the keys trusted for now.
#pragma once

#include <QString>
#include <map>
#include <optional>
#include <string>

#include "platform/inet/wininet.h"
#include "platform/toolkit/message_box.h"
#include "platform/toolkit/tree_view.h"
#include "session/host_key_trust.h"
#include "session/server_connection.h"

namespace session {

// A certificate the system can't verify is shown and pinned once the user trusts it; a server
// once used with TLS stays TLS-only; a changed key or a lost TLS is refused with its warning.
// SFTP's host keys are trusted on first use the same way (HostKeyTrust).
class Trust {
 public:
  Trust(inet::WinInet& inet, toolkit::MsgBoxFunction msgBox);

  // InternetConnectA with the pinned keys applied first, asking once for an unverified
  // certificate; `error` is the last error of the last attempt. 0 when not connected.
  inet::HINTERNET connect(inet::HINTERNET hOpen, const ServerConnection& connection,
                          inet::DWORD& error);
  // A key trusted for `server` ("host:port"), in the file or for this run.
  bool holdsKey(const std::string& server) const;
  // Forgets it in the file and for this run, and the session's library forgets it too (when
  // `hOpen` is open); false when the file can't be written.
  bool forgetKey(inet::HINTERNET hOpen, const std::string& server);
  // How the connection is protected, as the library tells; empty when it can't.
  std::optional<inet::ConnectionSecurity> security(inet::HINTERNET hConnect);
  // The server's node tells it, in its tooltip.
  void showProtection(toolkit::TreeNode root,
                      const std::optional<inet::ConnectionSecurity>& security);
  HostKeyTrust& hostKeys() { return hostKeys_; }

 private:
  void applyKnownTrust(inet::HINTERNET hOpen);
  bool askTrust(inet::HINTERNET hOpen);
  void explainRefusal(inet::DWORD error, const QString& server);
  void rememberTls(inet::HINTERNET handle);

  inet::WinInet& inet_;
  toolkit::MsgBoxFunction msgBox_;
  // Keys trusted until the program ends (out-of-date certificates), by "host:port".
  std::map<std::string, std::string> sessionPinnedKeys_;
  HostKeyTrust hostKeys_;  // SFTP's
};

}  // namespace session
