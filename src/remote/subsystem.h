// The remote folder's objects that the window's routines call, held by the window as one.
#pragma once

#include "platform/toolkit/message_box.h"
#include "remote/folders.h"
#include "remote/listing.h"
#include "remote/properties.h"
#include "remote/rename.h"
#include "remote/server_files.h"
#include "session/window_routines.h"

namespace remote {

struct Subsystem {
  Subsystem(const session::WindowRoutines& window, toolkit::TreeView& tree,
            const toolkit::MsgBoxFunction& msgBox, const toolkit::InputBoxFunction& inputBox)
      : folders(window, tree, listing),
        serverFiles(window, tree, folders, msgBox, inputBox),
        rename(window, tree, folders, msgBox),
        properties(window, tree, folders, msgBox) {}

  Listing listing;
  Folders folders;
  ServerFiles serverFiles;
  Rename rename;
  Properties properties;
};

}  // namespace remote
