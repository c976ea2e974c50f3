// Making a tree path the server's current directory, and reading a directory into the listing.
#include <cstring>

#include "platform/text/escaped_utf8.h"
#include "remote/file_details.h"
#include "remote/remote_path.h"
#include "window/fmPellomar.h"

bool fmPellomar::ChangeRemoteDir(const QString& path) {
  if (path.isEmpty()) {
    MsgBox(QStringLiteral("Please enter the directory to CD"));
    return false;
  }
  const QString directory = remote::serverDirectory(path, txtServer->text(), loginDirectory);
  if (inet_.FtpSetCurrentDirectoryA(hConnect, toAnsi(directory))) return true;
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
                       [&] { ReadListing(hFind, findData); });
  error = inet_.GetLastError();
  if (error != inet::ERROR_NO_MORE_FILES) ErrorOut(error, QStringLiteral("InternetFindNextFile"));
  inet_.InternetCloseHandle(hFind);
  return true;
}

// Off the window's thread: the entry FtpFindFirstFile gave, then the rest, into the listing. The
// window's thread leaves the lists alone while it waits for this.
void fmPellomar::ReadListing(inet::HINTERNET hFind, inet::WIN32_FIND_DATA& findData) {
  QStringList names;
  QList<qint32> attributes;
  QList<toolkit::NodeDetails> details;
  auto append = [&] {
    findData.cFileName[inet::MAX_PATH - 1] = '\0';
    attributes.append(static_cast<qint32>(findData.dwFileAttributes));
    // The whole name: cFileName is cut at MAX_PATH and at a NUL inside the name.
    names.append(findData.fullName.empty() ? fromAnsi(findData.cFileName)
                                           : fromAnsi(findData.fullName));
    details.append(remote::detailsOf(findData));
  };
  append();
  for (;;) {
    std::memset(findData.cFileName, 0, sizeof findData.cFileName);
    findData.fullName.clear();
    if (!inet_.InternetFindNextFileA(hFind, &findData)) break;
    append();
  }
  colNames = std::move(names);
  colAttrs = std::move(attributes);
  colDetails = std::move(details);
}
