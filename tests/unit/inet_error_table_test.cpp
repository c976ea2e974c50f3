// Every entry of the error tables: libcurl result + reply -> WinInet code; errno -> Win32 code.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/inet/error_table.h"

namespace inet {
namespace {

// One case: the first three fields are the arguments of errorForCurl in its order, the last is the
// code it must return. Rows are filled by position, so a change in field order means changing
// every row.
struct CurlRow {
  CURLcode result;
  // The FTP reply code that goes with the result, or 0 where there is none, as when the host name
  // could not be resolved.
  int replyCode;
  // Decides between rows that agree on the reply: 530 with CURLE_WEIRD_SERVER_REPLY at log-in is a
  // failed log-in, while 530 with CURLE_QUOTE_ERROR later is an extended error.
  Stage stage;
  DWORD expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CurlRow; without it a failing row would be shown as raw bytes. The first row prints as "CURLcode
// 0 reply 226 later".
void PrintTo(const CurlRow& row, std::ostream* out) {
  *out << "CURLcode " << static_cast<int>(row.result) << " reply " << row.replyCode
       << (row.stage == Stage::LogIn ? " at log-in" : " later");
}

// Empty because a case needs nothing but its row. Each row runs as a test of its own, so one wrong
// entry does not hide the others.
class CurlErrorTest : public testing::TestWithParam<CurlRow> {};

// The body runs once per row of the instantiation below. The tests are numbered by position from
// 0, so a row inserted in the middle shifts the numbers of those after it; the printed row is the
// surer way to find a failure.
TEST_P(CurlErrorTest, MapsToTheWinInetCode) {
  const CurlRow& row = GetParam();
  EXPECT_EQ(errorForCurl(row.result, row.replyCode, row.stage), row.expected);
}

// Short names keep each row of the table on one line.
constexpr Stage kLogIn = Stage::LogIn;
constexpr Stage kLater = Stage::Operation;

// Several rows differ in a single input, to pin down what decides. CURLE_SEND_ERROR is a reset
// connection with reply 0 or 150, but an extended error with 552, because only a reply that
// refuses outranks the break. CURLE_OPERATION_TIMEDOUT follows a narrower rule: 421 makes it an
// extended error, yet 550 leaves it a time-out. CURLE_PEER_FAILED_VERIFICATION gives the same code
// with 234 and with 0, so the reply plays no part there. When changing one such row, check its
// neighbours too.
INSTANTIATE_TEST_SUITE_P(
    Rows, CurlErrorTest,
    testing::Values(
        CurlRow{CURLE_OK, 226, kLater, ERROR_SUCCESS},
        // A 530 at log-in is a wrong log-in whatever libcurl made of it; later it is a refusal.
        CurlRow{CURLE_LOGIN_DENIED, 530, kLogIn, ERROR_INTERNET_LOGIN_FAILURE},
        CurlRow{CURLE_WEIRD_SERVER_REPLY, 530, kLogIn, ERROR_INTERNET_LOGIN_FAILURE},
        CurlRow{CURLE_QUOTE_ERROR, 530, kLater, ERROR_INTERNET_EXTENDED_ERROR},
        CurlRow{CURLE_LOGIN_DENIED, 0, kLater, ERROR_INTERNET_LOGIN_FAILURE},
        // vsftpd without TLS answers AUTH TLS with 530: no TLS, not a wrong log-in.
        CurlRow{CURLE_USE_SSL_FAILED, 530, kLogIn, ERROR_INTERNET_TLS_NOT_OFFERED},
        CurlRow{CURLE_USE_SSL_FAILED, 500, kLogIn, ERROR_INTERNET_TLS_NOT_OFFERED},
        CurlRow{CURLE_PEER_FAILED_VERIFICATION, 234, kLogIn, ERROR_INTERNET_SEC_CERT_ERRORS},
        CurlRow{CURLE_SSL_PINNEDPUBKEYNOTMATCH, 234, kLater, ERROR_INTERNET_SEC_CERT_PIN_MISMATCH},
        CurlRow{CURLE_SSL_CONNECT_ERROR, 0, kLogIn, ERROR_INTERNET_SECURITY_CHANNEL_ERROR},
        CurlRow{CURLE_SSL_CERTPROBLEM, 0, kLogIn, ERROR_INTERNET_SECURITY_CHANNEL_ERROR},
        CurlRow{CURLE_SSL_CIPHER, 0, kLogIn, ERROR_INTERNET_SECURITY_CHANNEL_ERROR},
        CurlRow{CURLE_SSL_SHUTDOWN_FAILED, 226, kLater, ERROR_INTERNET_SECURITY_CHANNEL_ERROR},
        CurlRow{CURLE_COULDNT_RESOLVE_HOST, 0, kLogIn, ERROR_INTERNET_NAME_NOT_RESOLVED},
        CurlRow{CURLE_COULDNT_RESOLVE_PROXY, 0, kLogIn, ERROR_INTERNET_NAME_NOT_RESOLVED},
        CurlRow{CURLE_URL_MALFORMAT, 0, kLogIn, ERROR_INTERNET_NAME_NOT_RESOLVED},
        CurlRow{CURLE_COULDNT_CONNECT, 0, kLogIn, ERROR_INTERNET_CANNOT_CONNECT},
        CurlRow{CURLE_FTP_CANT_GET_HOST, 229, kLater, ERROR_INTERNET_CANNOT_CONNECT},
        CurlRow{CURLE_OPERATION_TIMEDOUT, 0, kLater, ERROR_INTERNET_TIMEOUT},
        CurlRow{CURLE_FTP_ACCEPT_TIMEOUT, 150, kLater, ERROR_INTERNET_TIMEOUT},
        CurlRow{CURLE_GOT_NOTHING, 0, kLater, ERROR_INTERNET_CONNECTION_ABORTED},
        CurlRow{CURLE_PARTIAL_FILE, 150, kLater, ERROR_INTERNET_CONNECTION_ABORTED},
        CurlRow{CURLE_FTP_ACCEPT_FAILED, 0, kLater, ERROR_INTERNET_CONNECTION_ABORTED},
        CurlRow{CURLE_SEND_ERROR, 0, kLater, ERROR_INTERNET_CONNECTION_RESET},
        CurlRow{CURLE_RECV_ERROR, 150, kLater, ERROR_INTERNET_CONNECTION_RESET},
        CurlRow{CURLE_WEIRD_SERVER_REPLY, 421, kLogIn, ERROR_INTERNET_EXTENDED_ERROR},
        // libcurl calls a 421 a time-out; a break after a refusal is the refusal.
        CurlRow{CURLE_OPERATION_TIMEDOUT, 421, kLater, ERROR_INTERNET_EXTENDED_ERROR},
        CurlRow{CURLE_OPERATION_TIMEDOUT, 550, kLater, ERROR_INTERNET_TIMEOUT},
        CurlRow{CURLE_SEND_ERROR, 552, kLater, ERROR_INTERNET_EXTENDED_ERROR},
        CurlRow{CURLE_SEND_ERROR, 150, kLater, ERROR_INTERNET_CONNECTION_RESET},
        CurlRow{CURLE_RECV_ERROR, 451, kLater, ERROR_INTERNET_EXTENDED_ERROR},
        CurlRow{CURLE_GOT_NOTHING, 426, kLater, ERROR_INTERNET_EXTENDED_ERROR},
        CurlRow{CURLE_REMOTE_ACCESS_DENIED, 550, kLater, ERROR_INTERNET_EXTENDED_ERROR},
        CurlRow{CURLE_REMOTE_FILE_NOT_FOUND, 550, kLater, ERROR_INTERNET_EXTENDED_ERROR},
        CurlRow{CURLE_QUOTE_ERROR, 550, kLater, ERROR_INTERNET_EXTENDED_ERROR},
        CurlRow{CURLE_UPLOAD_FAILED, 553, kLater, ERROR_INTERNET_EXTENDED_ERROR},
        // SFTP has no reply codes: libcurl's own text says what the server refused.
        CurlRow{CURLE_SSH, 0, kLater, ERROR_INTERNET_EXTENDED_ERROR},
        CurlRow{CURLE_REMOTE_FILE_EXISTS, 0, kLater, ERROR_INTERNET_EXTENDED_ERROR},
        CurlRow{CURLE_PEER_FAILED_VERIFICATION, 0, kLogIn, ERROR_INTERNET_SEC_CERT_ERRORS},
        CurlRow{CURLE_REMOTE_DISK_FULL, 552, kLater, ERROR_INTERNET_EXTENDED_ERROR},
        CurlRow{CURLE_FTP_COULDNT_RETR_FILE, 450, kLater, ERROR_INTERNET_EXTENDED_ERROR},
        CurlRow{CURLE_FTP_COULDNT_SET_TYPE, 504, kLater, ERROR_INTERNET_EXTENDED_ERROR},
        CurlRow{CURLE_FTP_COULDNT_USE_REST, 502, kLater, ERROR_INTERNET_EXTENDED_ERROR},
        CurlRow{CURLE_FTP_PORT_FAILED, 500, kLater, ERROR_INTERNET_EXTENDED_ERROR},
        CurlRow{CURLE_FTP_WEIRD_PASV_REPLY, 500, kLater, ERROR_INTERNET_EXTENDED_ERROR},
        CurlRow{CURLE_FTP_WEIRD_227_FORMAT, 227, kLater, ERROR_INTERNET_EXTENDED_ERROR},
        CurlRow{CURLE_OUT_OF_MEMORY, 0, kLater, ERROR_NOT_ENOUGH_MEMORY},
        // Anything not in the table is the library's own fault.
        CurlRow{CURLE_BAD_FUNCTION_ARGUMENT, 0, kLater, ERROR_INTERNET_INTERNAL_ERROR}));

// One case for errorForLocalFile: its two arguments in order, then the Win32 code it must return.
struct LocalRow {
  int errnoValue;
  // The same errno can mean different things by access. EIO is a read fault for a source and a
  // write fault for a target, while EACCES is denied access for both.
  LocalAccess access;
  DWORD expected;
};

// An overload beside the one for CurlRow, chosen by the row's type. The words come from strerror,
// so ENOENT for a source prints the system's message for it followed by " reading".
void PrintTo(const LocalRow& row, std::ostream* out) {
  *out << std::strerror(row.errnoValue)
       << (row.access == LocalAccess::ReadSource ? " reading" : " creating");
}

// A fixture of its own, since TestWithParam is tied to one parameter type. It also lets both
// instantiations use the prefix "Rows" without their test names clashing.
class LocalErrorTest : public testing::TestWithParam<LocalRow> {};

// Reads the row by reference; GoogleTest keeps the parameter alive for as long as the test runs.
TEST_P(LocalErrorTest, MapsToTheWin32Code) {
  const LocalRow& row = GetParam();
  EXPECT_EQ(errorForLocalFile(row.errnoValue, row.access), row.expected);
}

// These play the part that kLogIn and kLater play in the table above.
constexpr LocalAccess kRead = LocalAccess::ReadSource;
constexpr LocalAccess kCreate = LocalAccess::CreateTarget;

// ENOENT is the entry to watch. Opening a source, it means the file itself is not there, hence
// ERROR_FILE_NOT_FOUND; creating a target, the file is expected to be absent, so what is missing
// is a folder on the way, hence ERROR_PATH_NOT_FOUND. ENOTDIR concerns the path in both cases and
// maps to the same code for each. Several errno values may share a code: ENOSPC and EDQUOT both
// become ERROR_DISK_FULL, so a used-up quota reads like a full disk.
INSTANTIATE_TEST_SUITE_P(Rows, LocalErrorTest,
                         testing::Values(LocalRow{ENOENT, kRead, ERROR_FILE_NOT_FOUND},
                                         LocalRow{ENOENT, kCreate, ERROR_PATH_NOT_FOUND},
                                         LocalRow{ENOTDIR, kRead, ERROR_PATH_NOT_FOUND},
                                         LocalRow{ENOTDIR, kCreate, ERROR_PATH_NOT_FOUND},
                                         LocalRow{ENAMETOOLONG, kCreate, ERROR_PATH_NOT_FOUND},
                                         LocalRow{EACCES, kRead, ERROR_ACCESS_DENIED},
                                         LocalRow{EACCES, kCreate, ERROR_ACCESS_DENIED},
                                         LocalRow{EPERM, kCreate, ERROR_ACCESS_DENIED},
                                         LocalRow{EROFS, kCreate, ERROR_ACCESS_DENIED},
                                         LocalRow{EISDIR, kCreate, ERROR_ACCESS_DENIED},
                                         LocalRow{EEXIST, kCreate, ERROR_FILE_EXISTS},
                                         LocalRow{ENOSPC, kCreate, ERROR_DISK_FULL},
                                         LocalRow{EDQUOT, kCreate, ERROR_DISK_FULL},
                                         LocalRow{EIO, kRead, ERROR_READ_FAULT},
                                         LocalRow{EIO, kCreate, ERROR_WRITE_FAULT}));

}  // namespace
}  // namespace inet
