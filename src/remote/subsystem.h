// The remote folder's objects that the window's routines call, held by the window as one.
#pragma once

#include "platform/inet/wininet.h"
#include "remote/folders.h"
#include "remote/listing.h"

class fmPellomar;

namespace remote {

struct Subsystem {
  Subsystem(inet::WinInet& inet, fmPellomar& window) : listing(inet), folders(window, listing) {}

  Listing listing;
  Folders folders;
};

}  // namespace remote
