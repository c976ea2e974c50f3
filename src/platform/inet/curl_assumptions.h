// What the library takes from libcurl beyond its documented interface: each with why, and the
// libcurl behaviour it rests on. Each has a test against the real libcurl that fails when that
// behaviour changes (tests/integration/inet_curl_assumptions_test.cpp).
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace inet::curl_assumptions {

// The transcript: with CURLOPT_VERBOSE, each command libcurl sends reaches the debug callback
// as this type, CR LF included, before its reply reaches the header callback; replies are
// paired with commands by that order.
inline constexpr curl_infotype kCommandBytes = CURLINFO_HEADER_OUT;

// The control socket: a connection's first socket opened for this purpose is its control
// connection; its data connections come later.
inline constexpr curlsocktype kControlSocketPurpose = CURLSOCKTYPE_IPCXN;

// Unread replies: when a server refuses in the middle of an upload (552) and breaks the data
// connection, libcurl fails to send and closes the control connection without reading the
// reply waiting there. Takes what is left, up to `mostBytes`, from a socket about to close.
std::string unreadBytes(curl_socket_t socket, std::size_t mostBytes);

// Reconnects: libcurl takes an idle control connection that reached its end (the server closed
// it) as dead, and connects and logs in anew before the next request. One with a reply waiting
// (vsftpd's "421 Timeout." before it closes an idle session) it reuses, and the next command
// fails with that reply. So a readable idle control socket is either about to be replaced or
// holds a goodbye; in both cases the server is done with it.
bool reconnectComing(curl_socket_t controlSocket);

// Ending a connection the server is done with: what waits on the socket is read and thrown
// away, and the socket is shut down, so that libcurl sees its end and replaces it at the next
// request with a new connection and log-in, as after a server's close.
void endConnection(curl_socket_t controlSocket);

// The one-second stall: when a fast server's EPSV reply is read in the same step as the
// command went out, libcurl offers no socket and sets no timer, and curl_easy_perform's own
// loop sleeps its whole second. A loop of ours gives libcurl a turn at least this often.
inline constexpr int kLongestWaitMs = 10;

// The certificate probe: libcurl checks CURLOPT_PINNEDPUBLICKEY in the TLS handshake, before
// it sends USER, and CURLINFO_CERTINFO still holds the chain after the check failed. A key no
// server has ends the probe with the chain and without a log-in.
inline constexpr const char* kNoServersKey = "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

// SFTP (libssh2): a folder URL ending in "/" lists the folder as `ls -l` lines, the server's
// own long names with " -> target" after a link; CURLINFO_FTP_ENTRY_PATH is the folder the
// server starts in; the key callback's found key is the raw blob (a length, not base64); a
// failed quote command leaves "<command> command failed: <status in words>" in the error
// buffer, a missing file's status being this text. (tests/integration/inet_sftp_test.cpp)
inline constexpr const char* kSftpNoSuchFileText = "No such file";

// The trace's TLS line: with CURLOPT_VERBOSE, libcurl on OpenSSL tells of each TLS handshake
// it finished in a text line "SSL connection using <version> / <cipher>", and CURLINFO_CERTINFO
// holds the chain once the request is over. (tests/integration/inet_trace_test.cpp)
inline constexpr curl_infotype kTlsText = CURLINFO_TEXT;
inline constexpr std::string_view kTlsConnectionText = "SSL connection using ";

// The trace's SFTP log-in: with CURLOPT_VERBOSE, libcurl tells in a text line which way of
// logging in the server took. (tests/integration/inet_trace_test.cpp)
struct SshAuthenticationText {
  std::string_view text;  // the start of libcurl's line
  std::string_view way;   // as the trace names it
};
inline constexpr SshAuthenticationText kSshAuthenticationTexts[] = {
    {"Initialized password authentication", "password"},
    {"Initialized SSH public key authentication", "key"},
    {"Agent based authentication successful", "agent"},
    {"Initialized keyboard interactive authentication", "keyboard-interactive"},
};

// The libcurl versions these were checked on (curl_version_info's version_num): Debian 12's.
inline constexpr unsigned kFirstCheckedVersion = 0x075801;  // 7.88.1
inline constexpr unsigned kLastCheckedVersion = 0x075801;   // 7.88.1

// The transcript's line for a libcurl outside the checked versions; empty inside them.
std::string versionNote(unsigned versionNumber, std::string_view versionText);

}  // namespace inet::curl_assumptions
