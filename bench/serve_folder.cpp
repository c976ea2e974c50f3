// Serves a folder with vsftpd (or pyftpdlib) on a free loopback port until SIGTERM, SIGINT or
// SIGHUP.
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/ftp_server.h"

namespace {

// The signals that end the server; blocked here so that sigwait receives them.
sigset_t stopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  return signals;
}

// One line for the shell: server text, user, password, login directory.
bool writeLogin(const testsupport::FtpServer& server, const std::string& file) {
  std::ofstream out(file, std::ios::trunc);
  out << server.serverText() << ' ' << server.user() << ' ' << server.password() << ' '
      << server.loginDirectory() << '\n';
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc == 4 ? argv[3] : "vsftpd";
  if ((argc != 3 && argc != 4) || (kind != "vsftpd" && kind != "pyftpdlib")) {
    std::fprintf(stderr, "usage: bench_serve FOLDER LOGIN_FILE [vsftpd|pyftpdlib]\n");
    return 2;
  }
  const sigset_t signals = stopSignals();
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  std::string whyNot;
  const auto server = testsupport::FtpServer::start(
      kind == "vsftpd" ? testsupport::ServerKind::Vsftpd : testsupport::ServerKind::Pyftpdlib,
      std::filesystem::path(argv[1]), {}, &whyNot);
  if (!server) {
    std::fprintf(stderr, "%s did not start: %s\n", kind.c_str(), whyNot.c_str());
    return 1;
  }
  if (!writeLogin(*server, argv[2])) return 1;
  int received = 0;
  sigwait(&signals, &received);
  return 0;  // the server stops with its owner
}
