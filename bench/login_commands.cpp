// Connect + list the login folder with the production FTP library, as the window does: the
// round trips, counted from the commands the library sent, and the time taken. The delaying
// proxy cannot read an encrypted control connection; the library's trace can.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
// data connection. TLS 1.2 adds 2 for the full handshake, and 1 on each data connection:
// libcurl sends its ClientHello as soon as the data connection opens, vsftpd answers it (a
// resumed handshake) with its 150 reply, and sends the data only after the client's Finished.
// The time measured through the delaying proxy checks the model.
struct Count {
  int controlConnections = 1;
  int commands = 0;
  int dataConnections = 0;
  bool tls = false;
  int total() const {
    const int handshakes = tls ? 2 + dataConnections : 0;
    return 2 * controlConnections + commands + dataConnections + handshakes;
  }
};

// Each control connection logs in once: its USER tells it.
Count count(const std::vector<std::string>& commands, bool tls) {
  Count result;
  result.tls = tls;
  result.commands = static_cast<int>(commands.size());
  result.controlConnections = 0;
  for (const std::string& command : commands) {
    if (kPassiveVerbs.contains(verbOf(command))) ++result.dataConnections;
    if (verbOf(command) == "USER") ++result.controlConnections;
  }
  result.controlConnections = std::max(result.controlConnections, 1);
  return result;
}

struct Attempt {
  bool ok = false;
  std::vector<std::string> commands;
  bool tls = false;
  double milliseconds = 0;  // InternetConnectA to the listing's last entry
};

bool listLoginFolder(WinInet& library, HINTERNET connection) {
  WIN32_FIND_DATA found{};
  const HINTERNET find = library.FtpFindFirstFileA(connection, "*.*", &found, 0, 0);
  if (find == 0) return library.GetLastError() == ERROR_NO_MORE_FILES;  // listed, empty
  while (library.InternetFindNextFileA(find, &found)) {
  }
  library.InternetCloseHandle(find);
  return true;
}

// A new session each time, so nothing is reused; the pin is applied before the connect, as
// the window applies a saved one.
Attempt connectAndList(const std::string& server, const std::string& user,
                       const std::string& password, const std::string& pin) {
  Attempt attempt;
  const auto library = makeCurlWinInet(
      EngineTimeouts{},
      commandsTo([&attempt](const std::string& command) { attempt.commands.push_back(command); }));
  const HINTERNET session = library->InternetOpenA("Vantreo", INTERNET_OPEN_TYPE_DIRECT, {}, {}, 0);
  if (!pin.empty()) library->InternetSetServerTrustA(session, {server, pin});
  const auto start = std::chrono::steady_clock::now();
  const HINTERNET connection =
      library->InternetConnectA(session, server, INTERNET_INVALID_PORT_NUMBER, user, password,
                                INTERNET_SERVICE_FTP, INTERNET_FLAG_PASSIVE, 0);
  attempt.ok = connection != 0 && listLoginFolder(*library, connection);
  attempt.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  ConnectionSecurity security;
  attempt.ok = attempt.ok && library->InternetGetConnectionSecurityA(connection, &security);
  attempt.tls = security.tls;
  if (!attempt.ok)
    std::fprintf(stderr, "connect + list failed: error %u\n", library->GetLastError());
  if (connection != 0) library->InternetCloseHandle(connection);
  library->InternetCloseHandle(session);
  return attempt;
}

void print(const std::string& name, const Attempt& first, double medianMs, double rttMs) {
  const Count c = count(first.commands, first.tls);
  std::printf("%-6s %2d RTT = %d x 2 (connect, greeting) + %d commands + %d data connection(s)",
              name.c_str(), c.total(), c.controlConnections, c.commands, c.dataConnections);
  if (c.tls) std::printf(" + 2 TLS handshake + %d data TLS handshake", c.dataConnections);
  std::printf("\n        measured: %.0f ms = %.1f x %g ms\n       ", medianMs, medianMs / rttMs,
              rttMs);
  for (const std::string& command : first.commands) std::printf(" %s", label(command).c_str());
  std::printf("\n");
}

}  // namespace

// Through a proxy that delays each way by half of RTT_MS, RUNS times; the counts come from the
// first run, the time is the median.
int main(int argc, char** argv) {
  if (argc != 7 && argc != 8) {
    std::fprintf(stderr,
                 "usage: bench_login_commands NAME SERVER USER PASSWORD RTT_MS RUNS [PIN]\n");
    return 2;
  }
  const std::string pin = argc == 8 ? argv[7] : "";
  std::vector<Attempt> attempts;
  std::vector<double> times;
  for (int run = 0; run < std::max(1, std::atoi(argv[6])); ++run) {
    attempts.push_back(connectAndList(argv[2], argv[3], argv[4], pin));
    if (!attempts.back().ok || attempts.back().tls != !pin.empty()) return 1;
    times.push_back(attempts.back().milliseconds);
  }
  std::sort(times.begin(), times.end());
  print(argv[1], attempts.front(), times[times.size() / 2], std::atof(argv[5]));
  return 0;
}
