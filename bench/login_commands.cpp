// Connect + list the login folder with the production FTP library, as the window does, and
// the round trips it took, counted from the commands the library sent. The delaying proxy
// cannot read an encrypted control connection; the library's command observer can.
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/inet/curl_wininet.h"

namespace {

using namespace inet;

// Verbs whose first word of argument tells the command apart (AUTH TLS from AUTH SSL).
const std::set<std::string> kWordVerbs = {"AUTH", "PROT", "PBSZ", "TYPE", "OPTS"};
const std::set<std::string> kPassiveVerbs = {"EPSV", "PASV"};

std::string verbOf(const std::string& command) {
  return command.substr(0, command.find(' '));
}

std::string label(const std::string& command) {
  const std::string verb = verbOf(command);
  if (!kWordVerbs.contains(verb) || command.size() <= verb.size() + 1) return verb;
  const std::string argument = command.substr(verb.size() + 1);
  return verb + "-" + argument.substr(0, argument.find(' '));
}

// Counted as the proxy-based round-trip report counts: 2 for each control connection (the
// connection, the greeting), 1 for each command (libcurl waits for every reply), 1 for each
// data connection. TLS 1.2 adds 2 for the full handshake, and 2 on each data connection: the
// resumed handshake starts only after the 150 reply, and the server sends the listing only
// after the client's Finished.
struct Count {
  int controlConnections = 1;
  int commands = 0;
  int dataConnections = 0;
  bool tls = false;
  int total() const {
    const int handshakes = tls ? 2 + 2 * dataConnections : 0;
    return 2 * controlConnections + commands + dataConnections + handshakes;
  }
};

Count count(const std::vector<std::string>& commands, bool tls) {
  Count result;
  result.tls = tls;
  result.commands = static_cast<int>(commands.size());
  bool askedForTls = false;
  for (const std::string& command : commands) {
    if (kPassiveVerbs.contains(verbOf(command))) ++result.dataConnections;
    askedForTls = askedForTls || verbOf(command) == "AUTH";
  }
  // In clear after AUTH: the server refused TLS and the library logged in on a new connection.
  if (askedForTls && !tls) ++result.controlConnections;
  return result;
}

void print(const std::string& name, const std::vector<std::string>& commands, const Count& c) {
  std::printf("%-6s %2d RTT = %d x 2 (connect, greeting) + %d commands + %d data connection(s)",
              name.c_str(), c.total(), c.controlConnections, c.commands, c.dataConnections);
  if (c.tls) std::printf(" + 2 TLS handshake + %d x 2 data TLS handshake", c.dataConnections);
  std::printf("\n       ");
  for (const std::string& command : commands) std::printf(" %s", label(command).c_str());
  std::printf("\n");
}

bool listLoginFolder(WinInet& library, HINTERNET connection) {
  WIN32_FIND_DATA found{};
  const HINTERNET find = library.FtpFindFirstFileA(connection, "*.*", &found, 0, 0);
  if (find == 0) return false;
  while (library.InternetFindNextFileA(find, &found)) {
  }
  library.InternetCloseHandle(find);
  return true;
}

// argv: NAME SERVER USER PASSWORD [PIN]; the pin is applied before the connect, as the window
// applies a saved one.
int run(char** argv, const std::string& pin) {
  std::vector<std::string> commands;
  const auto library = makeCurlWinInet(
      EngineTimeouts{}, [&commands](const std::string& command) { commands.push_back(command); });
  const HINTERNET session = library->InternetOpenA("Vantreo", INTERNET_OPEN_TYPE_DIRECT, {}, {}, 0);
  if (!pin.empty()) library->InternetSetServerTrustA(session, {argv[2], pin});
  const HINTERNET connection =
      library->InternetConnectA(session, argv[2], INTERNET_INVALID_PORT_NUMBER, argv[3], argv[4],
                                INTERNET_SERVICE_FTP, INTERNET_FLAG_PASSIVE, 0);
  ConnectionSecurity security;
  const bool ok = connection != 0 && listLoginFolder(*library, connection) &&
                  library->InternetGetConnectionSecurityA(connection, &security);
  const unsigned error = library->GetLastError();
  if (connection != 0) library->InternetCloseHandle(connection);
  library->InternetCloseHandle(session);
  if (!ok || security.tls != !pin.empty()) {
    std::fprintf(stderr, "connect + list failed (error %u, tls %d)\n", error, security.tls);
    return 1;
  }
  print(argv[1], commands, count(commands, security.tls));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: bench_login_commands NAME SERVER USER PASSWORD [PIN]\n");
    return 2;
  }
  return run(argv, argc == 6 ? argv[5] : "");
}
