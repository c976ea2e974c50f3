// The remote folder's objects that the window's routines call, held by the window as one.
#pragma once

#include "platform/toolkit/message_box.h"
#include "remote/folders.h"
#include "remote/listing.h"
#include "remote/properties.h"
#include "remote/rename.h"
#include "remote/server_files.h"

class fmPellomar;

namespace remote {

struct Subsystem {
  Subsystem(fmPellomar& window, const toolkit::MsgBoxFunction& msgBox,
            const toolkit::InputBoxFunction& inputBox)
      : folders(window, listing),
        serverFiles(window, folders, msgBox, inputBox),
        rename(window, folders, msgBox),
        properties(window, folders, msgBox) {}

  Listing listing;
  Folders folders;
  ServerFiles serverFiles;
  Rename rename;
  Properties properties;
};

}  // namespace remote
