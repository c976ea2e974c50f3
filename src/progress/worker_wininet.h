// The FTP library as the window uses it: every call that can wait on the network runs on a
// worker thread while the window's thread waits in a progress dialog.
#pragma once

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>

#include "platform/inet/wininet.h"
#include "progress/progress_dialog.h"

namespace progress {

// The handlers call the library as if every call blocked, one at a time: the window's thread
// does wait for each call, but inside an event loop that keeps repainting, and behind a modal
// dialog (shown once a call has taken about 0.4 s) so that no other handler can start. Each
// call's last error and last response are taken on the worker and served here.
class WorkerWinInet final : public inet::WinInet {
 public:
  using BOOL = inet::BOOL;
  using DWORD = inet::DWORD;
  using DWORD_PTR = inet::DWORD_PTR;
  using HINTERNET = inet::HINTERNET;
  using INTERNET_PORT = inet::INTERNET_PORT;
  using WIN32_FIND_DATA = inet::WIN32_FIND_DATA;

  explicit WorkerWinInet(inet::WinInet& library);

  // The window the dialog belongs to.
  void setOwner(QWidget* owner) { owner_ = owner; }
  // Whether a call is under way, and cancelling it (for a close request meanwhile).
  bool busy() const { return current_ != nullptr; }
  void cancel();
  // Runs `work` on the worker while the window's thread waits as it does for a library call:
  // turning a large listing into nodes takes long enough to be felt as a frozen window. The
  // work may make library calls through this object but must not touch any widget. Cancel
  // does not cut it short.
  void runOffWindow(const QString& text, const std::function<void()>& work);
  // Runs `work` on the worker with the library itself, while the window's thread waits as it
  // does for a call, for work made of many calls (a folder deleted item by item). Cancel only
  // sets the monitor's flag: the work reads it between its calls and ends. The work must not
  // touch any widget.
  void runLibraryWork(const QString& text, Measure measure,
                      const std::function<void(inet::WinInet&, inet::CallMonitor&)>& work);
  // Called with each dialog once shown; for tests.
  std::function<void(ProgressDialog&)> onDialogShown;

  HINTERNET InternetOpenA(const std::string& agent, DWORD accessType, const std::string& proxy,
                          const std::string& proxyBypass, DWORD flags) override;
  HINTERNET InternetConnectA(HINTERNET hOpen, const std::string& serverName,
                             INTERNET_PORT serverPort, const std::string& userName,
                             const std::string& password, DWORD service, DWORD flags,
                             DWORD_PTR context) override;
  BOOL FtpSetCurrentDirectoryA(HINTERNET hConnect, const std::string& directory) override;
  HINTERNET FtpFindFirstFileA(HINTERNET hConnect, const std::string& searchFile,
                              WIN32_FIND_DATA* findData, DWORD flags, DWORD_PTR context) override;
  BOOL InternetFindNextFileA(HINTERNET hFind, WIN32_FIND_DATA* findData) override;
  BOOL FtpGetFileA(HINTERNET hConnect, const std::string& remoteFile, const std::string& newFile,
                   BOOL failIfExists, DWORD flagsAndAttributes, DWORD flags,
                   DWORD_PTR context) override;
  BOOL FtpPutFileA(HINTERNET hConnect, const std::string& localFile,
                   const std::string& newRemoteFile, DWORD flags, DWORD_PTR context) override;
  BOOL FtpGetFileResumableA(HINTERNET hConnect, const std::string& remoteFile,
                            const std::string& newFile, BOOL failIfExists, DWORD flagsAndAttributes,
                            DWORD flags, const inet::ListedFile& listed) override;
  BOOL FtpFindPartialDownloadA(HINTERNET hConnect, const std::string& remoteFile,
                               const std::string& newFile, const inet::ListedFile& listed,
                               inet::PartialDownload* partial) override;
  BOOL InternetGetLastResponseInfoA(DWORD* error, char* buffer, DWORD* bufferLength) override;
  BOOL InternetCloseHandle(HINTERNET handle) override;
  BOOL FtpGetCurrentDirectoryA(HINTERNET hConnect, char* buffer, DWORD* length) override;
  BOOL InternetSetServerTrustA(HINTERNET hOpen, const inet::ServerTrust& trust) override;
  BOOL InternetResetServerTrustsA(HINTERNET hOpen,
                                  const std::vector<inet::ServerTrust>& trusts) override;
  BOOL InternetGetServerCertificateA(inet::ServerCertificate* certificate) override;
  BOOL InternetGetConnectionSecurityA(HINTERNET hConnect,
                                      inet::ConnectionSecurity* security) override;
  BOOL FtpGetUploadLeftoverA(HINTERNET hConnect, std::string* temporaryFile) override;
  BOOL FtpCreateDirectoryA(HINTERNET hConnect, const std::string& directory) override;
  BOOL FtpRemoveDirectoryA(HINTERNET hConnect, const std::string& directory) override;
  BOOL FtpDeleteFileA(HINTERNET hConnect, const std::string& fileName) override;
  BOOL FtpRenameFileA(HINTERNET hConnect, const std::string& existing,
                      const std::string& newName) override;
  BOOL FtpSetPermissionsA(HINTERNET hConnect, const std::string& path, DWORD mode) override;
  BOOL FtpKeepAliveA(HINTERNET hConnect, DWORD quietMilliseconds) override;
  BOOL InternetSetSshFilesA(HINTERNET hOpen, const inet::SshFiles& files) override;
  BOOL InternetSetKeyPassphraseA(HINTERNET hOpen, const std::string& keyFile,
                                 const std::string& passphrase) override;
  BOOL InternetGetServerHostKeyA(inet::ServerHostKey* key) override;
  DWORD GetLastError() override { return lastError_; }
  void SetCallMonitor(inet::CallMonitor*) override {}

 private:
  // `afterCall` runs on the worker too, once the call's error and reply are taken.
  template <typename Result>
  Result onWorker(const QString& text, Measure measure, std::function<Result()> call,
                  const std::function<void()>& afterCall = {});
  // Runs `work` on a worker thread and waits for it in the window's event loop.
  void whileWaiting(const QString& text, Measure measure, inet::CallMonitor& monitor,
                    const std::function<void()>& work);
  void wait(const QString& text, Measure measure, inet::CallMonitor& monitor,
            const std::atomic<bool>& done);
  void takeResult();  // on the calling thread, right after a call made there

  inet::WinInet& library_;
  QPointer<QWidget> owner_;
  inet::CallMonitor* current_ = nullptr;
  DWORD lastError_ = 0;
  DWORD lastResponseCode_ = 0;
  std::string lastResponse_;
  QSet<HINTERNET> connections_;  // their close says goodbye to the server
  // The certificate the worker saw refused at the last connect, if any.
  bool hasCertificate_ = false;
  inet::ServerCertificate certificate_;
  // The host key (or key file) the worker saw refused at the last connect, if any.
  bool hasHostKey_ = false;
  inet::ServerHostKey hostKey_;
  QString server_;     // of the last connection, for the dialog's text
  QString directory_;  // the last directory asked for, for the dialog's text
};

}  // namespace progress
