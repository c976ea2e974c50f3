// The error tables: libcurl result + FTP reply -> WinInet code; errno -> Win32 code.
#include "platform/inet/error_table.h"

#include <cerrno>

namespace inet {

namespace {

constexpr CURLcode kAnyResult = CURL_LAST;

struct CurlRow {
  CURLcode result;  // kAnyResult matches every failure
  int firstReply;   // the server's last reply code lies in [firstReply, lastReply]
  int lastReply;
  Stage stage;
  bool anyStage;
  DWORD error;
};

constexpr CurlRow row(CURLcode result, DWORD error) {
  return {result, 0, 999, Stage::Operation, true, error};
}

// The connection broke, but the server had said why first: its refusal is the reason.
constexpr CurlRow refusedBeforeBreak(CURLcode result) {
  return {result, 400, 599, Stage::Operation, true, ERROR_INTERNET_EXTENDED_ERROR};
}

// First matching row wins.
constexpr CurlRow kCurlRows[] = {
    // TLS first: vsftpd without TLS answers AUTH TLS with 530, which is no wrong log-in.
    row(CURLE_USE_SSL_FAILED, ERROR_INTERNET_TLS_NOT_OFFERED),
    row(CURLE_PEER_FAILED_VERIFICATION, ERROR_INTERNET_SEC_CERT_ERRORS),
    row(CURLE_SSL_PINNEDPUBKEYNOTMATCH, ERROR_INTERNET_SEC_CERT_PIN_MISMATCH),
    row(CURLE_SSL_CONNECT_ERROR, ERROR_INTERNET_SECURITY_CHANNEL_ERROR),
    row(CURLE_SSL_CERTPROBLEM, ERROR_INTERNET_SECURITY_CHANNEL_ERROR),
    row(CURLE_SSL_CIPHER, ERROR_INTERNET_SECURITY_CHANNEL_ERROR),
    row(CURLE_SSL_SHUTDOWN_FAILED, ERROR_INTERNET_SECURITY_CHANNEL_ERROR),
    // A 530 at log-in means wrong credentials, whatever libcurl called it.
    {kAnyResult, 530, 530, Stage::LogIn, false, ERROR_INTERNET_LOGIN_FAILURE},
    // libcurl reports a 421 (service closing) as a time-out; the reply says what happened.
    {kAnyResult, 421, 421, Stage::Operation, true, ERROR_INTERNET_EXTENDED_ERROR},
    refusedBeforeBreak(CURLE_SEND_ERROR),
    refusedBeforeBreak(CURLE_RECV_ERROR),
    refusedBeforeBreak(CURLE_GOT_NOTHING),
    row(CURLE_LOGIN_DENIED, ERROR_INTERNET_LOGIN_FAILURE),
    row(CURLE_COULDNT_RESOLVE_HOST, ERROR_INTERNET_NAME_NOT_RESOLVED),
    row(CURLE_COULDNT_RESOLVE_PROXY, ERROR_INTERNET_NAME_NOT_RESOLVED),
    row(CURLE_URL_MALFORMAT, ERROR_INTERNET_NAME_NOT_RESOLVED),
    row(CURLE_COULDNT_CONNECT, ERROR_INTERNET_CANNOT_CONNECT),
    row(CURLE_FTP_CANT_GET_HOST, ERROR_INTERNET_CANNOT_CONNECT),
    row(CURLE_OPERATION_TIMEDOUT, ERROR_INTERNET_TIMEOUT),
    row(CURLE_FTP_ACCEPT_TIMEOUT, ERROR_INTERNET_TIMEOUT),
    row(CURLE_GOT_NOTHING, ERROR_INTERNET_CONNECTION_ABORTED),
    row(CURLE_PARTIAL_FILE, ERROR_INTERNET_CONNECTION_ABORTED),
    row(CURLE_FTP_ACCEPT_FAILED, ERROR_INTERNET_CONNECTION_ABORTED),
    row(CURLE_SEND_ERROR, ERROR_INTERNET_CONNECTION_RESET),
    row(CURLE_RECV_ERROR, ERROR_INTERNET_CONNECTION_RESET),
    // The server said no: the reply tells why.
    row(CURLE_WEIRD_SERVER_REPLY, ERROR_INTERNET_EXTENDED_ERROR),
    row(CURLE_REMOTE_ACCESS_DENIED, ERROR_INTERNET_EXTENDED_ERROR),
    row(CURLE_REMOTE_FILE_NOT_FOUND, ERROR_INTERNET_EXTENDED_ERROR),
    row(CURLE_QUOTE_ERROR, ERROR_INTERNET_EXTENDED_ERROR),
    row(CURLE_REMOTE_FILE_EXISTS, ERROR_INTERNET_EXTENDED_ERROR),
    // SFTP: the server refused (its status in libcurl's text), or the SSH session failed.
    row(CURLE_SSH, ERROR_INTERNET_EXTENDED_ERROR),
    row(CURLE_UPLOAD_FAILED, ERROR_INTERNET_EXTENDED_ERROR),
    row(CURLE_REMOTE_DISK_FULL, ERROR_INTERNET_EXTENDED_ERROR),
    row(CURLE_FTP_COULDNT_RETR_FILE, ERROR_INTERNET_EXTENDED_ERROR),
    row(CURLE_FTP_COULDNT_SET_TYPE, ERROR_INTERNET_EXTENDED_ERROR),
    row(CURLE_FTP_COULDNT_USE_REST, ERROR_INTERNET_EXTENDED_ERROR),
    row(CURLE_FTP_PORT_FAILED, ERROR_INTERNET_EXTENDED_ERROR),
    row(CURLE_FTP_WEIRD_PASV_REPLY, ERROR_INTERNET_EXTENDED_ERROR),
    row(CURLE_FTP_WEIRD_227_FORMAT, ERROR_INTERNET_EXTENDED_ERROR),
    row(CURLE_OUT_OF_MEMORY, ERROR_NOT_ENOUGH_MEMORY),
    row(CURLE_ABORTED_BY_CALLBACK, ERROR_INTERNET_OPERATION_CANCELLED),
};

bool matches(const CurlRow& candidate, CURLcode result, int replyCode, Stage stage) {
  return (candidate.result == kAnyResult || candidate.result == result) &&
         candidate.firstReply <= replyCode && replyCode <= candidate.lastReply &&
         (candidate.anyStage || candidate.stage == stage);
}

struct LocalRow {
  int errnoValue;
  DWORD forReading;
  DWORD forCreating;
};

// Windows says "file not found" for a missing file but "path not found" for a missing folder;
// a target is created in a folder, so a missing component there is always the folder's.
constexpr LocalRow kLocalRows[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
    {ENAMETOOLONG, ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
    {EEXIST, ERROR_FILE_EXISTS, ERROR_FILE_EXISTS},
    {ENOSPC, ERROR_DISK_FULL, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL, ERROR_DISK_FULL},
};

}  // namespace

DWORD errorForCurl(CURLcode result, int replyCode, Stage stage) {
  if (result == CURLE_OK) return ERROR_SUCCESS;
  for (const CurlRow& candidate : kCurlRows) {
    if (matches(candidate, result, replyCode, stage)) return candidate.error;
  }
  return ERROR_INTERNET_INTERNAL_ERROR;
}

DWORD errorForLocalFile(int errnoValue, LocalAccess access) {
  for (const LocalRow& candidate : kLocalRows) {
    if (candidate.errnoValue == errnoValue) {
      return access == LocalAccess::ReadSource ? candidate.forReading : candidate.forCreating;
    }
  }
  return access == LocalAccess::ReadSource ? ERROR_READ_FAULT : ERROR_WRITE_FAULT;
}

}  // namespace inet
