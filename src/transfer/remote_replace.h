// Whether a Put would replace a file on the server, found in what the folder lists.
#pragma once

#include <QString>
#include <optional>

#include "platform/inet/wininet.h"
#include "platform/toolkit/tree_view.h"

namespace transfer {

// The size and date of the file `name` among the children of a folder node that has been
// listed; none when no such file is shown.
std::optional<QString> shownFileDetails(const toolkit::TreeNode& folder, const QString& name);

struct ServerLookup {
  inet::DWORD error = inet::ERROR_SUCCESS;  // the listing's failure, 0 when it was read whole
  std::optional<QString> details;           // the file's size and date, when listed
};

// Looks for `name`, byte for byte, among the entries of a listing that FtpFindFirstFileA opened
// with `first`; the caller closes `find`. The further entries come from memory, so this may run
// off the window's thread.
ServerLookup findInListing(inet::WinInet& inet, inet::HINTERNET find, inet::WIN32_FIND_DATA first,
                           const QString& name);

QString replaceOnServerQuestion(const QString& name, const QString& details);

}  // namespace transfer
