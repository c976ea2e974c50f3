// The transfer folder's objects that the window's handlers call, held by the window as one.
#pragma once

#include "platform/inet/wininet.h"
#include "platform/toolkit/message_box.h"
#include "transfer/batch_commands.h"
#include "transfer/checks.h"
#include "transfer/resume.h"

namespace remote {
class Folders;
}

namespace transfer {

struct Subsystem {
  // `library` is the FTP library itself: a batch's connections use it from threads of their own;
  // `inet` is the window's view of it.
  Subsystem(inet::WinInet& inet, inet::WinInet& library, const toolkit::MsgBoxFunction& msgBox,
            const session::WindowRoutines& window, BatchCommands::Controls controls,
            remote::Folders& folders)
      : checks(msgBox), resume(inet, msgBox), batches(library, msgBox, window, controls, folders) {}

  Checks checks;
  Resume resume;
  BatchCommands batches;
};

}  // namespace transfer
