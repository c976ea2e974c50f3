// The FTP library as the window uses it: calls that can wait on the network run on a worker
// thread while the window's thread waits in a progress dialog.
#include "progress/worker_wininet.h"

#include <QApplication>
#include <cstring>
#include <thread>

#include "platform/inet/limits.h"
#include "platform/inet/wininet_helpers.h"
#include "platform/text/escaped_utf8.h"
#include "platform/text/shown_text.h"
#include "progress/modal_wait.h"

namespace progress {

namespace {

using namespace inet;

// Transfer titles show this last name alone; the calls that create, delete, rename or change
// permissions show the whole path.
QString fileNameOf(const std::string& path) {
  return lastNameOf(fromAnsi(path));
}

}  // namespace

// Holds a reference, not ownership: the library must outlive this object.
WorkerWinInet::WorkerWinInet(WinInet& library) : library_(library) {}

// Sets a flag and returns at once; the call ends when the library acts on it, and the waiting loop
// goes on until then. Does nothing when no call is under way. Belongs on the window's thread,
// which is the one that sets and clears current_.
void WorkerWinInet::cancel() {
  if (current_ != nullptr) current_->cancelled = true;
}

// Runs one library call on a new thread and returns its result once that thread has ended. Error
// and reply are first gathered in locals on the worker, then moved to the members by the waiting
// thread, so during the wait GetLastError still answers for the previous call. The lambdas may
// capture the caller's arguments by reference because nothing here returns before the join.
template <typename Result>
Result WorkerWinInet::onWorker(const QString& text, Measure measure, std::function<Result()> call,
                               const std::function<void()>& afterCall) {
  CallMonitor monitor;
  Result result{};
  DWORD error = 0;
  LastReply response;
  whileWaiting(text, measure, monitor, [&] {
    // Set on the worker, just before the call, so that the library reports progress to the
    // dialog's monitor and sees its cancel flag.
    library_.SetCallMonitor(&monitor);
    result = call();
    // Read before lastReply and afterCall, which go back to the library and could replace the
    // error of the call itself.
    error = library_.GetLastError();
    response = lastReply(library_);
    if (afterCall) afterCall();
    // The monitor is a local of onWorker: the library must let go of it before this frame ends, or
    // a later call would write to dead memory.
    library_.SetCallMonitor(nullptr);
  });
  // The worker has been joined by now, so these plain members need no lock. Unlike takeResult,
  // this replaces the stored reply after a successful call too.
  lastError_ = error;
  lastResponseCode_ = response.code;
  lastResponse_ = std::move(response.text);
  return result;
}

// Calls that `work` makes through this object must be ones that stay on the calling thread, such
// as InternetFindNextFileA. One that goes through onWorker would build a second dialog, a widget,
// off the window's thread.
void WorkerWinInet::runOffWindow(const QString& text, const std::function<void()>& work) {
  CallMonitor monitor;  // for the dialog; the work does not look at it
  whileWaiting(text, Measure::Nothing, monitor, work);
}

// The work gets the library itself, so its calls start no further thread or dialog. Their errors
// and replies are not copied to this object: the work must read them on the worker and hand them
// to its caller.
void WorkerWinInet::runLibraryWork(
    const QString& text, Measure measure,
    const std::function<void(inet::WinInet&, inet::CallMonitor&)>& work) {
  CallMonitor monitor;
  whileWaiting(text, measure, monitor, [&] {
    work(library_, monitor);
    library_.SetCallMonitor(nullptr);  // the work may have followed some calls with it
  });
}

// Starts the thread, waits behind the dialog, then joins. An exception must not leave `work`:
// escaping from a thread's function, it would end the program.
void WorkerWinInet::whileWaiting(const QString& text, Measure measure, CallMonitor& monitor,
                                 const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    // Set before the event is posted. The other way round, the loop could wake, find the flag
    // still false and sleep again until the next timer tick.
    done = true;
    QMetaObject::invokeMethod(
        qApp, [] {}, Qt::QueuedConnection);  // wakes the waiting loop
  });
  // No event is handled between the thread's start and this line, so a close request that arrives
  // inside the waiting loop finds busy() true and a monitor to cancel.
  current_ = &monitor;
  wait(text, measure, monitor, done);
  // Short, as the worker has at most the wake-up event left to post. The join makes everything the
  // worker wrote visible here and ends its use of the captured locals before they go out of scope.
  worker.join();
  current_ = nullptr;
}

// The dialog lives exactly as long as the wait. It is made for quick calls too, but those end
// before its delay has passed and it stays hidden.
void WorkerWinInet::wait(const QString& text, Measure measure, CallMonitor& monitor,
                         const std::atomic<bool>& done) {
  ProgressDialog dialog(owner_, text, measure, monitor, limits::kProgressShowAfterMs);
  waitBehindDialog(
      owner_, dialog, [&] { return done.load(); }, [&] { dialog.refresh(); },
      [&] {
        // waitBehindDialog is given a lambda that is not empty, so the unset case has to be caught
        // here.
        if (onDialogShown) onDialogShown(dialog);
      });
}

// For calls that run without a worker. After a failure it stores error, code and text; after a
// success it clears the error but leaves the earlier reply in place, so
// InternetGetLastResponseInfoA still returns the text of the last call that stored one.
void WorkerWinInet::takeResult() {
  lastError_ = library_.GetLastError();
  if (lastError_ == ERROR_SUCCESS) return;
  LastReply response = lastReply(library_);
  lastResponseCode_ = response.code;
  lastResponse_ = std::move(response.text);
}

HINTERNET WorkerWinInet::InternetOpenA(const std::string& agent, DWORD accessType,
                                       const std::string& proxy, const std::string& proxyBypass,
                                       DWORD flags) {
  const HINTERNET handle = library_.InternetOpenA(agent, accessType, proxy, proxyBypass, flags);
  takeResult();
  return handle;
}

HINTERNET WorkerWinInet::InternetConnectA(HINTERNET hOpen, const std::string& serverName,
                                          INTERNET_PORT serverPort, const std::string& userName,
                                          const std::string& password, DWORD service, DWORD flags,
                                          DWORD_PTR context) {
  // Stored before the call, so a failed connect also changes the name that later dialogs show.
  server_ = fromAnsi(serverName);
  // The library keeps a refused certificate per thread: it is taken on the worker.
  const HINTERNET handle = onWorker<HINTERNET>(
      QStringLiteral("Connecting to %1").arg(server_), Measure::Nothing,
      [&] {
        return library_.InternetConnectA(hOpen, serverName, serverPort, userName, password, service,
                                         flags, context);
      },
      [&] {
        // Runs after a successful connect as well as a failed one, so a certificate or host key
        // refused earlier does not linger. The connect's own error is already taken, and these two
        // calls cannot disturb it.
        hasCertificate_ = library_.InternetGetServerCertificateA(&certificate_);
        hasHostKey_ = library_.InternetGetServerHostKeyA(&hostKey_);
      });
  // Zero means the connect failed. The handles kept here are the ones InternetCloseHandle closes
  // on a worker.
  if (handle != 0) connections_.insert(handle);
  return handle;
}

BOOL WorkerWinInet::FtpSetCurrentDirectoryA(HINTERNET hConnect, const std::string& directory) {
  // Kept even if the server refuses the folder, since it serves as text for dialogs and not as the
  // current folder.
  directory_ = fromAnsi(directory);
  return onWorker<BOOL>(QStringLiteral("Opening %1").arg(directory_), Measure::Nothing,
                        [&] { return library_.FtpSetCurrentDirectoryA(hConnect, directory); });
}

HINTERNET WorkerWinInet::FtpFindFirstFileA(HINTERNET hConnect, const std::string& searchFile,
                                           WIN32_FIND_DATA* findData, DWORD flags,
                                           DWORD_PTR context) {
  // With directory_ "/pub" the dialog says "Reading /pub"; before any folder has been asked for,
  // it names the server.
  const QString where = directory_.isEmpty() ? server_ : directory_;
  // The worker fills the caller's findData, which the caller may read once this returns.
  return onWorker<HINTERNET>(QStringLiteral("Reading %1").arg(where), Measure::Entries, [&] {
    return library_.FtpFindFirstFileA(hConnect, searchFile, findData, flags, context);
  });
}

// The first call has read the whole listing: the next ones hand over entries from memory, and
// a thread for each of tens of thousands of entries would cost more than it saves.
BOOL WorkerWinInet::InternetFindNextFileA(HINTERNET hFind, WIN32_FIND_DATA* findData) {
  const BOOL found = library_.InternetFindNextFileA(hFind, findData);
  // Stores the error that ends the listing as well, so the caller can tell the end from a failure
  // through GetLastError.
  takeResult();
  return found;
}

BOOL WorkerWinInet::FtpGetFileA(HINTERNET hConnect, const std::string& remoteFile,
                                const std::string& newFile, BOOL failIfExists,
                                DWORD flagsAndAttributes, DWORD flags, DWORD_PTR context) {
  return onWorker<BOOL>(QStringLiteral("Downloading %1").arg(fileNameOf(remoteFile)),
                        Measure::Bytes, [&] {
                          return library_.FtpGetFileA(hConnect, remoteFile, newFile, failIfExists,
                                                      flagsAndAttributes, flags, context);
                        });
}

BOOL WorkerWinInet::FtpPutFileA(HINTERNET hConnect, const std::string& localFile,
                                const std::string& newRemoteFile, DWORD flags, DWORD_PTR context) {
  // Named after the remote file, which may differ from the local one.
  return onWorker<BOOL>(
      QStringLiteral("Uploading %1").arg(fileNameOf(newRemoteFile)), Measure::Bytes,
      [&] { return library_.FtpPutFileA(hConnect, localFile, newRemoteFile, flags, context); });
}

BOOL WorkerWinInet::FtpGetFileResumableA(HINTERNET hConnect, const std::string& remoteFile,
                                         const std::string& newFile, BOOL failIfExists,
                                         DWORD flagsAndAttributes, DWORD flags,
                                         const inet::ListedFile& listed) {
  // Bytes kept from an earlier attempt count as done but not towards the speed: with 40 MB kept
  // and 60 MB done after 10 s, the dialog shows 20 MB / 10 s, about 2 MB/s, not 6.
  return onWorker<BOOL>(
      QStringLiteral("Downloading %1").arg(fileNameOf(remoteFile)), Measure::Bytes, [&] {
        return library_.FtpGetFileResumableA(hConnect, remoteFile, newFile, failIfExists,
                                             flagsAndAttributes, flags, listed);
      });
}

// Reads the local folder alone: no wait on the network.
BOOL WorkerWinInet::FtpFindPartialDownloadA(HINTERNET hConnect, const std::string& remoteFile,
                                            const std::string& newFile,
                                            const inet::ListedFile& listed,
                                            inet::PartialDownload* partial) {
  const BOOL found =
      library_.FtpFindPartialDownloadA(hConnect, remoteFile, newFile, listed, partial);
  takeResult();
  return found;
}

// Answers from the stored reply without asking the library, whose own reply belongs to the call
// made on the worker. copyResponseText gets lastError_ to report its outcome there.
BOOL WorkerWinInet::InternetGetLastResponseInfoA(DWORD* error, char* buffer, DWORD* bufferLength) {
  const BOOL copied = copyResponseText(lastResponse_, buffer, bufferLength, &lastError_);
  // The code is handed over even when the text could not be copied.
  if (error != nullptr && bufferLength != nullptr) *error = lastResponseCode_;
  return copied;
}

// Closing a connection says goodbye to its server, which can wait; other handles close at once.
BOOL WorkerWinInet::InternetCloseHandle(HINTERNET handle) {
  // The handle leaves the set before the close and whatever its result, so a later handle with the
  // same value is not taken for a connection.
  if (!connections_.remove(handle)) {
    const BOOL closed = library_.InternetCloseHandle(handle);
    takeResult();
    return closed;
  }
  return onWorker<BOOL>(QStringLiteral("Closing the connection to %1").arg(server_),
                        Measure::Nothing, [&] { return library_.InternetCloseHandle(handle); });
}

BOOL WorkerWinInet::FtpGetCurrentDirectoryA(HINTERNET hConnect, char* buffer, DWORD* length) {
  return onWorker<BOOL>(QStringLiteral("Asking %1 for the current folder").arg(server_),
                        Measure::Nothing,
                        [&] { return library_.FtpGetCurrentDirectoryA(hConnect, buffer, length); });
}

BOOL WorkerWinInet::InternetSetServerTrustA(HINTERNET hOpen, const ServerTrust& trust) {
  const BOOL set = library_.InternetSetServerTrustA(hOpen, trust);
  takeResult();
  return set;
}

BOOL WorkerWinInet::InternetResetServerTrustsA(HINTERNET hOpen,
                                               const std::vector<ServerTrust>& trusts) {
  const BOOL set = library_.InternetResetServerTrustsA(hOpen, trusts);
  takeResult();
  return set;
}

// Gives out the copy taken at the last connect, as the thread that saw the refusal has ended.
// Reading does not use it up: it stays until the next connect. A null pointer and no refused
// certificate both give ERROR_FILE_NOT_FOUND.
BOOL WorkerWinInet::InternetGetServerCertificateA(ServerCertificate* certificate) {
  if (!hasCertificate_ || certificate == nullptr) {
    lastError_ = ERROR_FILE_NOT_FOUND;
    return false;
  }
  *certificate = certificate_;
  // Replaces the connect's error, so a caller that needs that one must read GetLastError first.
  lastError_ = ERROR_SUCCESS;
  return true;
}

BOOL WorkerWinInet::InternetGetConnectionSecurityA(HINTERNET hConnect,
                                                   ConnectionSecurity* security) {
  // Nothing is copied at connect for this: the library is asked each time, by connection handle.
  const BOOL got = library_.InternetGetConnectionSecurityA(hConnect, security);
  takeResult();
  return got;
}

// Kept by the connection, not the thread, and read without the network: no worker needed.
BOOL WorkerWinInet::FtpGetUploadLeftoverA(HINTERNET hConnect, std::string* temporaryFile) {
  const BOOL left = library_.FtpGetUploadLeftoverA(hConnect, temporaryFile);
  takeResult();
  return left;
}

// Straight to the library, on the calling thread and without a dialog: the keep-alive calls it
// from a thread of its own, and it never waits for another call. Its result is the caller's.
BOOL WorkerWinInet::FtpKeepAliveA(HINTERNET hConnect, DWORD quietMilliseconds) {
  // No takeResult here: the stored error and reply are unguarded members, and writing them from
  // the keep-alive's thread would race with the window's calls and hide their errors.
  return library_.FtpKeepAliveA(hConnect, quietMilliseconds);
}

BOOL WorkerWinInet::FtpCreateDirectoryA(HINTERNET hConnect, const std::string& directory) {
  return onWorker<BOOL>(QStringLiteral("Creating %1").arg(fromAnsi(directory)), Measure::Nothing,
                        [&] { return library_.FtpCreateDirectoryA(hConnect, directory); });
}

BOOL WorkerWinInet::FtpRemoveDirectoryA(HINTERNET hConnect, const std::string& directory) {
  return onWorker<BOOL>(QStringLiteral("Deleting %1").arg(fromAnsi(directory)), Measure::Nothing,
                        [&] { return library_.FtpRemoveDirectoryA(hConnect, directory); });
}

BOOL WorkerWinInet::FtpDeleteFileA(HINTERNET hConnect, const std::string& fileName) {
  return onWorker<BOOL>(QStringLiteral("Deleting %1").arg(fromAnsi(fileName)), Measure::Nothing,
                        [&] { return library_.FtpDeleteFileA(hConnect, fileName); });
}

BOOL WorkerWinInet::FtpRenameFileA(HINTERNET hConnect, const std::string& existing,
                                   const std::string& newName) {
  // The dialog names the old path; the new one is not shown.
  return onWorker<BOOL>(QStringLiteral("Renaming %1").arg(fromAnsi(existing)), Measure::Nothing,
                        [&] { return library_.FtpRenameFileA(hConnect, existing, newName); });
}

BOOL WorkerWinInet::FtpSetPermissionsA(HINTERNET hConnect, const std::string& path, DWORD mode) {
  return onWorker<BOOL>(QStringLiteral("Changing %1").arg(fromAnsi(path)), Measure::Nothing,
                        [&] { return library_.FtpSetPermissionsA(hConnect, path, mode); });
}

BOOL WorkerWinInet::InternetSetSshFilesA(HINTERNET hOpen, const inet::SshFiles& files) {
  const BOOL set = library_.InternetSetSshFilesA(hOpen, files);
  takeResult();
  return set;
}

BOOL WorkerWinInet::InternetSetKeyPassphraseA(HINTERNET hOpen, const std::string& keyFile,
                                              const std::string& passphrase) {
  // The passphrase goes straight to the library: this object keeps no copy and shows it in no
  // dialog.
  const BOOL set = library_.InternetSetKeyPassphraseA(hOpen, keyFile, passphrase);
  takeResult();
  return set;
}

// Works like InternetGetServerCertificateA, from the copy taken by the same step of the last
// connect.
BOOL WorkerWinInet::InternetGetServerHostKeyA(inet::ServerHostKey* key) {
  if (!hasHostKey_ || key == nullptr) {
    lastError_ = ERROR_FILE_NOT_FOUND;
    return false;
  }
  *key = hostKey_;
  lastError_ = ERROR_SUCCESS;
  return true;
}

}  // namespace progress
