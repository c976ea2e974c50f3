// The transfer folder's objects that the window's handlers call, held by the window as one.
#pragma once

#include "platform/inet/wininet.h"
#include "platform/toolkit/message_box.h"
#include "transfer/checks.h"
#include "transfer/resume.h"

namespace transfer {

struct Subsystem {
  Subsystem(inet::WinInet& inet, const toolkit::MsgBoxFunction& msgBox)
      : checks(msgBox), resume(inet, msgBox) {}

  Checks checks;
  Resume resume;
};

}  // namespace transfer
