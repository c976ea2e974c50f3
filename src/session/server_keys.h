// Forgetting what is trusted for the server in the field: its SSH host key or its TLS pin.
#pragma once

#include <QString>

#include "platform/inet/wininet.h"
#include "platform/toolkit/message_box.h"
#include "session/server_field.h"
#include "session/trust.h"

namespace session {

// The user's way to take back a trust, when a server's owner confirms its key changed: the
// next connect is then as to a server never seen before. It warns first and changes nothing
// but on Yes; ~/.ssh/known_hosts, the user's own file, is never written.
class ServerKeys {
 public:
  ServerKeys(Trust& trust, toolkit::MsgBoxFunction msgBox);

  // For the server that `serverText` names; `hOpen` is the session whose library forgets too.
  void forget(const QString& serverText, inet::HINTERNET hOpen);

 private:
  void forgetHostKey(const ServerField& field);
  void forgetPin(const ServerField& field, inet::HINTERNET hOpen);
  bool confirmed(const QString& question);
  void tell(const QString& text);

  Trust& trust_;
  toolkit::MsgBoxFunction msgBox_;
};

}  // namespace session
