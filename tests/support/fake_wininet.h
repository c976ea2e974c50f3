// A scripted FTP library for the error paths a real server can't produce on demand.
#pragma once

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/inet/wininet.h"

class FakeWinInet : public inet::WinInet {
 public:
  struct Entry {
    std::string name;
    inet::DWORD attributes = inet::FILE_ATTRIBUTE_NORMAL;
  };
  struct Listing {
    std::vector<Entry> entries;
    // The error that ends the listing after its entries; 18 is a normal end.
    inet::DWORD endError = inet::ERROR_NO_MORE_FILES;
  };

  // Script.
  inet::DWORD openError = 0;     // InternetOpenA fails with it when not 0
  inet::DWORD connectError = 0;  // InternetConnectA fails with it when not 0
  std::string loginDirectory = "/";
  std::map<std::string, Listing> listings;   // by current directory
  std::set<std::string> refusedDirectories;  // FtpSetCurrentDirectoryA fails with 12003
  inet::DWORD getError = 0;                  // FtpGetFileA fails with it when not 0
  inet::DWORD putError = 0;                  // FtpPutFileA fails with it when not 0
  std::string lastResponse;  // what the server said last; set by the tests that need one
  // What InternetGetConnectionSecurityA tells of every connection.
  inet::ConnectionSecurity security{"fake:21", false, false, false};
  // The session's trusts, in the order set: every InternetSetServerTrustA appends one, and
  // InternetResetServerTrustsA replaces them all.
  std::vector<inet::ServerTrust> trusts;
  int trustResets = 0;  // InternetResetServerTrustsA calls
  // What a Put that succeeds leaves on the server, as FtpGetUploadLeftoverA tells it; empty:
  // nothing.
  std::string putLeftover;
  // The partial downloads FtpFindPartialDownloadA tells of, by local path; a Get of one ends it.
  std::map<std::string, inet::PartialDownload> partialDownloads;
  // The SSH files the session was given last.
  inet::SshFiles sshFiles;
  // What InternetGetServerHostKeyA gives after a failed connect; none when the key type is
  // empty.
  inet::ServerHostKey hostKey;

  // Record: one line per call, the function's name and its text arguments.
  std::vector<std::string> calls;
  std::string currentDirectory = "/";
  int callCount(const std::string& function) const;
  std::vector<inet::HINTERNET> closedHandles;

  inet::HINTERNET InternetOpenA(const std::string& agent, inet::DWORD accessType,
                                const std::string& proxy, const std::string& proxyBypass,
                                inet::DWORD flags) override;
  inet::HINTERNET InternetConnectA(inet::HINTERNET hOpen, const std::string& serverName,
                                   inet::INTERNET_PORT serverPort, const std::string& userName,
                                   const std::string& password, inet::DWORD service,
                                   inet::DWORD flags, inet::DWORD_PTR context) override;
  inet::BOOL FtpSetCurrentDirectoryA(inet::HINTERNET hConnect,
                                     const std::string& directory) override;
  inet::HINTERNET FtpFindFirstFileA(inet::HINTERNET hConnect, const std::string& searchFile,
                                    inet::WIN32_FIND_DATA* findData, inet::DWORD flags,
                                    inet::DWORD_PTR context) override;
  inet::BOOL InternetFindNextFileA(inet::HINTERNET hFind, inet::WIN32_FIND_DATA* findData) override;
  inet::BOOL FtpGetFileA(inet::HINTERNET hConnect, const std::string& remoteFile,
                         const std::string& newFile, inet::BOOL failIfExists,
                         inet::DWORD flagsAndAttributes, inet::DWORD flags,
                         inet::DWORD_PTR context) override;
  inet::BOOL FtpGetFileResumableA(inet::HINTERNET hConnect, const std::string& remoteFile,
                                  const std::string& newFile, inet::BOOL failIfExists,
                                  inet::DWORD flagsAndAttributes, inet::DWORD flags,
                                  const inet::ListedFile& listed) override;
  inet::BOOL FtpFindPartialDownloadA(inet::HINTERNET hConnect, const std::string& remoteFile,
                                     const std::string& newFile, const inet::ListedFile& listed,
                                     inet::PartialDownload* partial) override;
  inet::BOOL FtpPutFileA(inet::HINTERNET hConnect, const std::string& localFile,
                         const std::string& newRemoteFile, inet::DWORD flags,
                         inet::DWORD_PTR context) override;
  inet::BOOL InternetGetLastResponseInfoA(inet::DWORD* error, char* buffer,
                                          inet::DWORD* bufferLength) override;
  inet::BOOL InternetCloseHandle(inet::HINTERNET handle) override;
  inet::BOOL FtpGetCurrentDirectoryA(inet::HINTERNET hConnect, char* buffer,
                                     inet::DWORD* length) override;
  inet::BOOL InternetSetServerTrustA(inet::HINTERNET hOpen,
                                     const inet::ServerTrust& trust) override;
  inet::BOOL InternetResetServerTrustsA(inet::HINTERNET hOpen,
                                        const std::vector<inet::ServerTrust>& trusts) override;
  inet::BOOL InternetGetServerCertificateA(inet::ServerCertificate* certificate) override;
  inet::BOOL InternetGetConnectionSecurityA(inet::HINTERNET hConnect,
                                            inet::ConnectionSecurity* security) override;
  inet::BOOL FtpGetUploadLeftoverA(inet::HINTERNET hConnect, std::string* temporaryFile) override;
  inet::BOOL FtpCreateDirectoryA(inet::HINTERNET hConnect, const std::string& directory) override;
  inet::BOOL FtpRemoveDirectoryA(inet::HINTERNET hConnect, const std::string& directory) override;
  inet::BOOL FtpDeleteFileA(inet::HINTERNET hConnect, const std::string& fileName) override;
  inet::BOOL FtpRenameFileA(inet::HINTERNET hConnect, const std::string& existing,
                            const std::string& newName) override;
  inet::BOOL FtpSetPermissionsA(inet::HINTERNET hConnect, const std::string& path,
                                inet::DWORD mode) override;
  // Counted only, not recorded in `calls`: it comes from the keep-alive's own thread.
  inet::BOOL FtpKeepAliveA(inet::HINTERNET hConnect, inet::DWORD quietMilliseconds) override;
  std::atomic<int> keepAlives{0};
  std::atomic<inet::HINTERNET> keptAlive{0};  // the connection of the last one
  inet::BOOL InternetSetSshFilesA(inet::HINTERNET hOpen, const inet::SshFiles& files) override;
  inet::BOOL InternetSetKeyPassphraseA(inet::HINTERNET hOpen, const std::string& keyFile,
                                       const std::string& passphrase) override;
  inet::BOOL InternetGetServerHostKeyA(inet::ServerHostKey* key) override;
  inet::DWORD GetLastError() override { return lastError_; }
  // Calls made while the monitor is cancelled fail with 12017.
  void SetCallMonitor(inet::CallMonitor* monitor) override { monitor_ = monitor; }

 private:
  bool fail(inet::DWORD error);
  inet::BOOL recordOnly(inet::HINTERNET hConnect, const std::string& call);
  void fill(inet::WIN32_FIND_DATA* findData, const Entry& entry);

  bool cancelled() { return monitor_ != nullptr && monitor_->cancelled && !fail(12017); }

  inet::DWORD lastError_ = 0;
  // Per thread, as the library's: the keep-alive sets its own on its own thread.
  static thread_local inet::CallMonitor* monitor_;
  inet::HINTERNET nextHandle_ = 100;
  std::set<inet::HINTERNET> sessions_, connections_;
  std::map<inet::HINTERNET, std::string> leftovers_;  // by connection, of its last Put
  struct Find {
    Listing listing;
    size_t next = 1;
  };
  std::map<inet::HINTERNET, Find> finds_;
};
