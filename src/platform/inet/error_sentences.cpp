// The sentences beside the codes: one row per code the library reports.
#include "platform/inet/error_sentences.h"

namespace inet {

namespace {

// Turns an error code into fixed English text by a linear search through a constant table. Each
// row pairs a code with a view of a string literal, so a lookup allocates nothing and the text it
// returns stays valid for the whole run of the program.
struct SentenceRow {
  DWORD error;
  std::string_view sentence;
};

// The first row with a matching code wins, so a second row for the same code would never be
// reached; otherwise the order is free. Adjacent literals without a comma between them join into
// one sentence, so a wrapped text needs its space kept at the break.
constexpr SentenceRow kSentences[] = {
    {ERROR_FILE_NOT_FOUND, "The local file could not be found."},
    {ERROR_PATH_NOT_FOUND, "The local folder does not exist."},
    {ERROR_ACCESS_DENIED, "You may not write or read that local file or folder."},
    {ERROR_INVALID_HANDLE, "The connection is closed. Connect again."},
    {ERROR_NOT_ENOUGH_MEMORY, "The folder's listing is too large, or memory ran out."},
    {ERROR_WRITE_FAULT, "The local file could not be written."},
    {ERROR_READ_FAULT, "The local file could not be read."},
    {ERROR_FILE_EXISTS, "A file of that name is already there."},
    {ERROR_INVALID_PARAMETER, "A name holds a line end or another character that can't be sent."},
    {ERROR_DISK_FULL, "The local disk is full."},
    {ERROR_INVALID_NAME, "The name is not allowed there."},
    {ERROR_FILENAME_EXCED_RANGE, "The name or its path is too long."},
    {ERROR_INTERNET_OUT_OF_HANDLES, "Too many connections are open."},
    {ERROR_INTERNET_TIMEOUT, "The server stopped answering."},
    {ERROR_INTERNET_INTERNAL_ERROR, "The FTP library failed inside."},
    {ERROR_INTERNET_NAME_NOT_RESOLVED, "The server name could not be found."},
    {ERROR_INTERNET_LOGIN_FAILURE, "The server did not accept the user name or password."},
    {ERROR_INTERNET_CANNOT_CONNECT, "Nothing answers at that address and port."},
    {ERROR_INTERNET_CONNECTION_ABORTED, "The connection broke off before the work was done."},
    {ERROR_INTERNET_CONNECTION_RESET, "The server closed the connection."},
    {ERROR_FTP_TRANSFER_IN_PROGRESS, "Another transfer is still under way on this connection."},
    {ERROR_INTERNET_SEC_CERT_ERRORS, "The server's certificate could not be verified."},
    {ERROR_INTERNET_SECURITY_CHANNEL_ERROR, "No secure (TLS) connection could be set up."},
    {ERROR_INTERNET_SEC_CERT_PIN_MISMATCH,
     "The server's certificate was not accepted: it is not the one you trusted."},
    {ERROR_INTERNET_TLS_NOT_OFFERED,
     "The server's certificate was not accepted: the server was used with TLS before and now "
     "offers none."},
    {ERROR_INTERNET_SSH_HOST_KEY_UNKNOWN, "The server's SSH host key is not known here."},
    {ERROR_INTERNET_SSH_HOST_KEY_CHANGED,
     "The server's SSH host key was not accepted: it is not the one known for it."},
    {ERROR_INTERNET_SSH_PASSPHRASE_NEEDED,
     "The server did not accept the log-in, and your SSH key needs its passphrase."},
};

}  // namespace

// For example, ENOSPC becomes ERROR_DISK_FULL in errorForLocalFile, and that code gives "The local
// disk is full." here.
std::string_view errorSentence(DWORD error) {
  for (const SentenceRow& row : kSentences) {
    if (row.error == error) return row.sentence;
  }
  // ERROR_SUCCESS and ERROR_INTERNET_OPERATION_CANCELLED also end here, having no row. The view's
  // data() is null, so test empty() before handing the pointer to anything that expects a C
  // string.
  return {};
}

}  // namespace inet
