// The remote folder's objects that the window's routines call, held by the window as one.
#pragma once

#include "platform/inet/wininet.h"
#include "platform/toolkit/message_box.h"
#include "remote/folders.h"
#include "remote/listing.h"
#include "remote/properties.h"
#include "remote/rename.h"

class fmPellomar;

namespace remote {

struct Subsystem {
  Subsystem(inet::WinInet& inet, fmPellomar& window, const toolkit::MsgBoxFunction& msgBox)
      : listing(inet),
        folders(window, listing),
        rename(window, folders, msgBox),
        properties(window, folders, msgBox) {}

  Listing listing;
  Folders folders;
  Rename rename;
  Properties properties;
};

}  // namespace remote
