// Making a tree path the server's current directory, and reading a directory into the listing.
#include <cstring>

#include "platform/text/escaped_utf8.h"
#include "remote/subsystem.h"
#include "window/fmPellomar.h"

bool fmPellomar::ChangeRemoteDir(const QString& path) {
  if (path.isEmpty()) {
    MsgBox(QStringLiteral("Please enter the directory to CD"));
    return false;
  }
  if (inet_.FtpSetCurrentDirectoryA(hConnect, toAnsi(remote_->folders.serverDirectory(path))))
    return true;
  const inet::DWORD error = inet_.GetLastError();
  ErrorOut(error, QStringLiteral("rcd"));
  return false;
}

// A folder that can't be entered is not listed: listing anyway would show the entries of
// whatever folder was current as if they were its own.
bool fmPellomar::ListRemoteDir(const QString& path) {
  ClearListing();
  if (!path.isEmpty() && !ChangeRemoteDir(path)) return false;
  inet::WIN32_FIND_DATA findData;
  std::memset(findData.cFileName, 0, sizeof findData.cFileName);
  const inet::HINTERNET hFind = inet_.FtpFindFirstFileA(hConnect, "*.*", &findData, 0, 0);
  inet::DWORD error = inet_.GetLastError();
  if (hFind == 0) {
    if (error == inet::ERROR_NO_MORE_FILES)
      MsgBox(QStringLiteral("This directory is empty!"));
    else
      ErrorOut(error, QStringLiteral("FtpFindFirstFile"));
    // A cancelled listing leaves its folder as if it had not been opened.
    return error != inet::ERROR_INTERNET_OPERATION_CANCELLED;
  }
  // Reading tens of thousands of entries into the lists is felt as a frozen window if done here.
  worker_.runOffWindow(QStringLiteral("Reading %1").arg(path.isEmpty() ? txtServer->text() : path),
                       [&] { remote_->listing.read(hFind, findData, colNames, colAttrs); });
  error = inet_.GetLastError();
  if (error != inet::ERROR_NO_MORE_FILES) ErrorOut(error, QStringLiteral("InternetFindNextFile"));
  inet_.InternetCloseHandle(hFind);
  return true;
}
