// The report of a failed library call, and the question whether to start over.
#pragma once

#include <QString>

#include "platform/inet/wininet.h"
#include "platform/toolkit/message_box.h"

namespace session {

// Shows the server's reply when there is one, then asks whether to close the connection and
// the session. A cancel is no fault: it is told in words and nothing is asked; a cancelled
// transfer ends without a word.
class ErrorReport {
 public:
  ErrorReport(inet::WinInet& inet, toolkit::MsgBoxFunction msgBox);

  enum class Answer { KeepSession, CloseSession };
  Answer show(inet::DWORD error, const QString& callFunction);
  // The next report tells the user what to do instead of what its code means.
  void adviseNext(const QString& advice) { advice_ = advice; }

 private:
  QString lastResponseText(inet::DWORD& replyCode);

  inet::WinInet& inet_;
  toolkit::MsgBoxFunction msgBox_;
  QString advice_;  // for the next report only
};

}  // namespace session
