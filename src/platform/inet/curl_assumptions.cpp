// Reading the control socket as libcurl leaves it, and the check of libcurl's version.
#include "platform/inet/curl_assumptions.h"

#include <poll.h>
#include <sys/socket.h>

namespace inet::curl_assumptions {

namespace {

std::string dotted(unsigned versionNumber) {
  // 0x075801 splits into 0x07, 0x58 and 0x01, which reads 7.88.1.
  return std::to_string(versionNumber >> 16) + "." + std::to_string((versionNumber >> 8) & 0xFF) +
         "." + std::to_string(versionNumber & 0xFF);
}

}  // namespace

std::string unreadBytes(curl_socket_t socket, std::size_t mostBytes) {
  std::string bytes;
  char buffer[4096];
  ssize_t got;
  // MSG_DONTWAIT ends the loop at once when nothing waits; an end of stream (0) or an error (-1)
  // ends it too.
  while (bytes.size() < mostBytes &&
         (got = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

bool reconnectComing(curl_socket_t controlSocket) {
  pollfd idle{controlSocket, POLLIN, 0};
  // A time limit of 0 only looks. A hang-up or an error also counts, as poll reports those
  // unasked.
  return ::poll(&idle, 1, 0) != 0;
}

void endConnection(curl_socket_t controlSocket) {
  // Shut down, not closed: the descriptor still belongs to libcurl. The reading comes first, since
  // a waiting reply would make libcurl reuse the connection.
  constexpr std::size_t kMostGoodbyeBytes = 64 * 1024;
  (void)unreadBytes(controlSocket, kMostGoodbyeBytes);
  ::shutdown(controlSocket, SHUT_RDWR);
}

std::string versionNote(unsigned versionNumber, std::string_view versionText) {
  if (versionNumber >= kFirstCheckedVersion && versionNumber <= kLastCheckedVersion) return {};
  const std::string range =
      kFirstCheckedVersion == kLastCheckedVersion
          ? dotted(kFirstCheckedVersion)
          : dotted(kFirstCheckedVersion) + " to " + dotted(kLastCheckedVersion);
  return "libcurl " + std::string(versionText) + " is in use; the FTP library was checked on " +
         "libcurl " + range + " only.";
}

}  // namespace inet::curl_assumptions
