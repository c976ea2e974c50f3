// Serves a folder with vsftpd (or pyftpdlib) on a free loopback port until SIGTERM, SIGINT or
// SIGHUP. vsftpd-tls: vsftpd offering explicit TLS with a self-signed certificate made at start.
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/ftp_server.h"
#include "support/tls_certificate.h"

namespace {

namespace fs = std::filesystem;

// The signals that end the server; blocked here so that sigwait receives them.
sigset_t stopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  return signals;
}

// The certificate's public key as a client pins it: "sha256//" and the base64 of the SHA-256
// of the key's DER. Empty when openssl fails.
std::string pinOf(const fs::path& certificate) {
  const std::string command = "openssl x509 -in '" + certificate.string() +
                              "' -pubkey -noout | openssl pkey -pubin -outform der | "
                              "openssl dgst -sha256 -binary | openssl enc -base64 -A";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  char digest[128] = {};
  const std::size_t length = std::fread(digest, 1, sizeof digest - 1, pipe);
  const bool ok = ::pclose(pipe) == 0 && length > 0;
  return ok ? "sha256//" + std::string(digest, length) : std::string();
}

// One line for the shell: server text, user, password, login directory, passive ports
// (FIRST-LAST) and, with TLS, the pin.
bool writeLogin(const testsupport::FtpServer& server, const std::string& pin,
                const std::string& file) {
  const auto [first, last] = server.passivePorts();
  std::ofstream out(file, std::ios::trunc);
  out << server.serverText() << ' ' << server.user() << ' ' << server.password() << ' '
      << server.loginDirectory() << ' ' << first << '-' << last << (pin.empty() ? "" : " " + pin)
      << '\n';
  out.close();
  return static_cast<bool>(out);
}

// The certificate goes beside the login file, which the caller removes with its folder.
std::string offerTls(const fs::path& loginFile, testsupport::ServerOptions& options) {
  const auto files =
      testsupport::makeSelfSignedCertificate(loginFile.parent_path(), "bench-server");
  options.tlsCertificate = files.certificate;
  options.tlsKey = files.key;
  return pinOf(files.certificate);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc == 4 ? argv[3] : "vsftpd";
  const bool tls = kind == "vsftpd-tls";
  if ((argc != 3 && argc != 4) || (kind != "vsftpd" && kind != "pyftpdlib" && !tls)) {
    std::fprintf(stderr, "usage: bench_serve FOLDER LOGIN_FILE [vsftpd|vsftpd-tls|pyftpdlib]\n");
    return 2;
  }
  const sigset_t signals = stopSignals();
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  testsupport::ServerOptions options;
  const std::string pin = tls ? offerTls(fs::absolute(argv[2]), options) : std::string();
  if (tls && pin.empty()) {
    std::fprintf(stderr, "could not compute the certificate's pin with openssl\n");
    return 1;
  }
  std::string whyNot;
  const auto server = testsupport::FtpServer::start(
      kind == "pyftpdlib" ? testsupport::ServerKind::Pyftpdlib : testsupport::ServerKind::Vsftpd,
      fs::path(argv[1]), options, &whyNot);
  if (!server) {
    std::fprintf(stderr, "%s did not start: %s\n", kind.c_str(), whyNot.c_str());
    return 1;
  }
  if (!writeLogin(*server, pin, argv[2])) return 1;
  int received = 0;
  sigwait(&signals, &received);
  return 0;  // the server stops with its owner
}
