// A scripted FTP library for the error paths a real server can't produce on demand.
#include "support/fake_wininet.h"

#include <algorithm>
#include <cstring>

using namespace inet;

// Matches the whole line or a beginning followed by a space, so arguments may be given too:
// "InternetCloseHandle 100" counts closes of handle 100 but not of 1000. Calls that failed count
// as well, since they are recorded before their checks.
int FakeWinInet::callCount(const std::string& function) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& call) {
    return call == function || call.rfind(function + " ", 0) == 0;
  }));
}

// Always returns false, so a BOOL call can set the error and return in one step; calls that return
// a handle add ", 0". Calls that succeed set the error to 0 themselves, except the keep-alive and
// the response text.
bool FakeWinInet::fail(DWORD error) {
  lastError_ = error;
  return false;
}

HINTERNET FakeWinInet::InternetOpenA(const std::string&, DWORD accessType, const std::string& proxy,
                                     const std::string&, DWORD) {
  calls.push_back("InternetOpenA " + std::to_string(accessType) + " " + proxy);
  if (openError != 0) return fail(openError), 0;
  lastError_ = 0;
  // Sessions, connections and finds draw from one counter that starts at 100 and never goes back,
  // so a closed handle stays invalid and no number is in two of the sets.
  sessions_.insert(nextHandle_);
  return nextHandle_++;
}

HINTERNET FakeWinInet::InternetConnectA(HINTERNET hOpen, const std::string& serverName,
                                        INTERNET_PORT, const std::string& userName,
                                        const std::string& password, DWORD, DWORD flags,
                                        DWORD_PTR) {
  calls.push_back("InternetConnectA " + serverName + " " + userName + " " + password + " " +
                  std::to_string(flags));
  if (!sessions_.count(hOpen)) return fail(ERROR_INVALID_HANDLE), 0;
  if (connectError != 0) return fail(connectError), 0;
  lastError_ = 0;
  // There is one current directory for the whole fake, not one per connection: connecting again
  // also moves the connections already open.
  currentDirectory = loginDirectory;
  connections_.insert(nextHandle_);
  return nextHandle_++;
}

BOOL FakeWinInet::FtpSetCurrentDirectoryA(HINTERNET hConnect, const std::string& directory) {
  calls.push_back("FtpSetCurrentDirectoryA " + directory);
  // cancelled() has already set 12017 through fail(). It comes before the handle check, so a
  // cancelled call reports 12017 even on a closed connection.
  if (cancelled()) return false;
  if (!connections_.count(hConnect)) return fail(ERROR_INVALID_HANDLE);
  if (refusedDirectories.count(directory)) return fail(ERROR_INTERNET_EXTENDED_ERROR);
  // Kept exactly as given, with no path resolved: going to "sub" from "/" makes it "sub", not
  // "/sub". The keys of `listings` and `refusedDirectories` must use the spelling the caller
  // sends.
  currentDirectory = directory;
  lastError_ = 0;
  return true;
}

void FakeWinInet::fill(WIN32_FIND_DATA* findData, const Entry& entry) {
  findData->dwFileAttributes = entry.attributes;
  // cFileName takes at most MAX_PATH - 1 bytes plus the terminator; fullName keeps the uncut name.
  const size_t length = std::min<size_t>(entry.name.size(), MAX_PATH - 1);
  std::memcpy(findData->cFileName, entry.name.data(), length);
  findData->cFileName[length] = '\0';
  findData->fullName = entry.name;
}

HINTERNET FakeWinInet::FtpFindFirstFileA(HINTERNET hConnect, const std::string& searchFile,
                                         WIN32_FIND_DATA* findData, DWORD, DWORD_PTR) {
  calls.push_back("FtpFindFirstFileA " + searchFile);
  if (cancelled()) return 0;
  if (!connections_.count(hConnect)) return fail(ERROR_INVALID_HANDLE), 0;
  // A copy, so a Put during the listing doesn't change a find under way. The count() keeps
  // operator[] from adding an empty listing for an unknown directory. The search pattern is only
  // recorded and filters nothing.
  const Listing listing = listings.count(currentDirectory) ? listings[currentDirectory] : Listing{};
  // An empty listing ends here with its end error and opens no find, so the caller has no handle
  // to close.
  if (listing.entries.empty()) return fail(listing.endError), 0;
  fill(findData, listing.entries.front());
  lastError_ = 0;
  // Starts at 1 because entry 0 has just been handed out.
  finds_[nextHandle_] = Find{listing, 1};
  return nextHandle_++;
}

BOOL FakeWinInet::InternetFindNextFileA(HINTERNET hFind, WIN32_FIND_DATA* findData) {
  calls.push_back("InternetFindNextFileA");
  auto found = finds_.find(hFind);
  if (found == finds_.end()) return fail(ERROR_INVALID_HANDLE);
  Find& find = found->second;
  // With three entries, the first call gives entry 0, two calls here give 1 and 2, and the next
  // fails with the end error. So does each one after it, until the handle is closed.
  if (find.next >= find.listing.entries.size()) return fail(find.listing.endError);
  fill(findData, find.listing.entries[find.next++]);
  lastError_ = 0;
  return true;
}

BOOL FakeWinInet::FtpGetFileA(HINTERNET hConnect, const std::string& remoteFile,
                              const std::string& newFile, BOOL, DWORD, DWORD flags, DWORD_PTR) {
  calls.push_back("FtpGetFileA " + remoteFile + " " + newFile + " " + std::to_string(flags));
  if (cancelled()) return false;
  if (!connections_.count(hConnect)) return fail(ERROR_INVALID_HANDLE);
  // Success is scripted only: no local file is written, so a test must not look for one.
  if (getError != 0) return fail(getError);
  lastError_ = 0;
  return true;
}

BOOL FakeWinInet::FtpGetFileResumableA(HINTERNET hConnect, const std::string& remoteFile,
                                       const std::string& newFile, BOOL, DWORD, DWORD flags,
                                       const inet::ListedFile& listed) {
  calls.push_back("FtpGetFileResumableA " + remoteFile + " " + newFile + " " +
                  std::to_string(flags) + " " + std::to_string(listed.size));
  if (cancelled()) return false;
  if (!connections_.count(hConnect)) return fail(ERROR_INVALID_HANDLE);
  if (getError != 0) return fail(getError);
  // Reached only on success; a Get that fails leaves the partial download in place to be found
  // again.
  partialDownloads.erase(newFile);
  lastError_ = 0;
  return true;
}

// Looks up by local path alone and leaves `calls` untouched, so asking doesn't disturb a test's
// count of calls.
BOOL FakeWinInet::FtpFindPartialDownloadA(HINTERNET hConnect, const std::string&,
                                          const std::string& newFile, const inet::ListedFile&,
                                          inet::PartialDownload* partial) {
  if (!connections_.count(hConnect)) return fail(ERROR_INVALID_HANDLE);
  const auto kept = partialDownloads.find(newFile);
  if (kept == partialDownloads.end()) return fail(inet::ERROR_FILE_NOT_FOUND);
  *partial = kept->second;
  lastError_ = 0;
  return true;
}

BOOL FakeWinInet::FtpPutFileA(HINTERNET hConnect, const std::string& localFile,
                              const std::string& newRemoteFile, DWORD flags, DWORD_PTR) {
  // The transfer type alone: whether the upload may resume is no concern of a scripted server.
  calls.push_back("FtpPutFileA " + localFile + " " + newRemoteFile + " " +
                  std::to_string(flags & ~inet::FTP_FLAG_RESUME));
  if (cancelled()) return false;
  if (!connections_.count(hConnect)) return fail(ERROR_INVALID_HANDLE);
  // Cleared before the scripted error is looked at, so that a failed Put doesn't report the
  // leftover of an earlier one.
  leftovers_[hConnect].clear();
  if (putError != 0) return fail(putError);
  // Makes the upload show in the next listing of this directory, which is created if it had none.
  // Names are not compared, so putting the same file twice lists it twice.
  listings[currentDirectory].entries.push_back({newRemoteFile, FILE_ATTRIBUTE_NORMAL});
  leftovers_[hConnect] = putLeftover;
  lastError_ = 0;
  return true;
}

// Not recorded: the window's side of the library asks for it after every call.
BOOL FakeWinInet::InternetGetLastResponseInfoA(DWORD* error, char* buffer, DWORD* bufferLength) {
  if (error != nullptr) *error = 0;
  return copyResponseText(lastResponse, buffer, bufferLength, &lastError_);
}

BOOL FakeWinInet::InternetCloseHandle(HINTERNET handle) {
  calls.push_back("InternetCloseHandle " + std::to_string(handle));
  closedHandles.push_back(handle);
  // All three erases run and at most one removes something. Closing a session doesn't close its
  // connections or finds: each handle has to be closed by itself, and `closedHandles` also shows
  // closes of unknown ones.
  const bool known = sessions_.erase(handle) + connections_.erase(handle) + finds_.erase(handle);
  return known ? (lastError_ = 0, true) : fail(ERROR_INVALID_HANDLE);
}

BOOL FakeWinInet::FtpGetCurrentDirectoryA(HINTERNET hConnect, char* buffer, DWORD* length) {
  calls.push_back("FtpGetCurrentDirectoryA");
  if (!connections_.count(hConnect)) return fail(ERROR_INVALID_HANDLE);
  // The length counts the terminator when the buffer is too small but not on success. For "/pub",
  // a length of 4 fails and becomes 5; a length of 5 copies five bytes and becomes 4.
  if (*length < currentDirectory.size() + 1) {
    *length = static_cast<DWORD>(currentDirectory.size() + 1);
    return fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(buffer, currentDirectory.c_str(), currentDirectory.size() + 1);
  *length = static_cast<DWORD>(currentDirectory.size());
  lastError_ = 0;
  return true;
}

BOOL FakeWinInet::InternetSetServerTrustA(HINTERNET hOpen, const ServerTrust& trust) {
  if (!sessions_.count(hOpen)) return fail(ERROR_INVALID_HANDLE);
  trusts.push_back(trust);
  lastError_ = 0;
  return true;
}

BOOL FakeWinInet::InternetResetServerTrustsA(HINTERNET hOpen, const std::vector<ServerTrust>& all) {
  if (!sessions_.count(hOpen)) return fail(ERROR_INVALID_HANDLE);
  // Replaces the one list that all sessions share, while InternetSetServerTrustA appends to it.
  // Neither goes into `calls`; check `trusts` and `trustResets` instead.
  trusts = all;
  ++trustResets;
  lastError_ = 0;
  return true;
}

// The fake never fails on a certificate, so it never has one to show.
BOOL FakeWinInet::InternetGetServerCertificateA(ServerCertificate*) {
  return fail(ERROR_FILE_NOT_FOUND);
}

BOOL FakeWinInet::InternetGetConnectionSecurityA(HINTERNET hConnect, ConnectionSecurity* out) {
  if (!connections_.count(hConnect)) return fail(ERROR_INVALID_HANDLE);
  *out = security;
  lastError_ = 0;
  return true;
}

BOOL FakeWinInet::FtpGetUploadLeftoverA(HINTERNET hConnect, std::string* temporaryFile) {
  if (!connections_.count(hConnect)) return fail(ERROR_INVALID_HANDLE);
  *temporaryFile = leftovers_[hConnect];
  // A connection without a Put has an empty text here, which counts as no leftover. The caller's
  // string is overwritten even when the call fails.
  if (temporaryFile->empty()) return fail(ERROR_FILE_NOT_FOUND);
  lastError_ = 0;
  return true;
}

// The managing calls only record themselves: tests of what they do run against real servers.
BOOL FakeWinInet::FtpCreateDirectoryA(HINTERNET hConnect, const std::string& directory) {
  return recordOnly(hConnect, "FtpCreateDirectoryA " + directory);
}
BOOL FakeWinInet::FtpRemoveDirectoryA(HINTERNET hConnect, const std::string& directory) {
  return recordOnly(hConnect, "FtpRemoveDirectoryA " + directory);
}
BOOL FakeWinInet::FtpDeleteFileA(HINTERNET hConnect, const std::string& fileName) {
  return recordOnly(hConnect, "FtpDeleteFileA " + fileName);
}
BOOL FakeWinInet::FtpRenameFileA(HINTERNET hConnect, const std::string& existing,
                                 const std::string& newName) {
  return recordOnly(hConnect, "FtpRenameFileA " + existing + " " + newName);
}
BOOL FakeWinInet::FtpSetPermissionsA(HINTERNET hConnect, const std::string& path, DWORD mode) {
  // The mode is recorded in decimal: octal 755 appears as 493.
  return recordOnly(hConnect, "FtpSetPermissionsA " + path + " " + std::to_string(mode));
}

// Static, so all fakes used on one thread share it, and a new thread starts with none and can't be
// cancelled until it sets its own. It is a plain pointer: the monitor must outlive the calls made
// under it.
thread_local inet::CallMonitor* FakeWinInet::monitor_ = nullptr;

BOOL FakeWinInet::FtpKeepAliveA(HINTERNET hConnect, DWORD) {
  // Stored before the counter goes up, so a test that sees the new count also sees the handle.
  // `calls` and the last error are left alone because they have no lock against this other thread.
  keptAlive = hConnect;
  ++keepAlives;
  return true;
}

BOOL FakeWinInet::InternetSetSshFilesA(HINTERNET hOpen, const inet::SshFiles& files) {
  if (!sessions_.count(hOpen)) return fail(ERROR_INVALID_HANDLE);
  sshFiles = files;
  lastError_ = 0;
  return true;
}

// The passphrase itself is never recorded, as the library never logs it.
BOOL FakeWinInet::InternetSetKeyPassphraseA(HINTERNET hOpen, const std::string& keyFile,
                                            const std::string&) {
  calls.push_back("InternetSetKeyPassphraseA " + keyFile);
  if (!sessions_.count(hOpen)) return fail(ERROR_INVALID_HANDLE);
  lastError_ = 0;
  return true;
}

BOOL FakeWinInet::InternetGetServerHostKeyA(inet::ServerHostKey* key) {
  // Either field is enough to count as a host key answer; with both empty, the caller's key is
  // left unchanged.
  if (hostKey.keyType.empty() && hostKey.keyNeedingPassphrase.empty()) {
    return fail(ERROR_FILE_NOT_FOUND);
  }
  *key = hostKey;
  lastError_ = 0;
  return true;
}

// Records first, so an attempt on a closed connection counts too. The listings don't change: a
// deleted or renamed file still appears under its old name.
BOOL FakeWinInet::recordOnly(HINTERNET hConnect, const std::string& call) {
  calls.push_back(call);
  if (!connections_.count(hConnect)) return fail(ERROR_INVALID_HANDLE);
  lastError_ = 0;
  return true;
}
