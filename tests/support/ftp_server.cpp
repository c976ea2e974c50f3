// Test FTP servers: start, probe, signal and stop pyftpdlib and vsftpd; read VANTREO_TEST_FTP.
#include "ftp_server.h"

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "ftp_server_process.h"
#include "ftp_server_vsftpd.h"

namespace testsupport {

namespace {

namespace fs = std::filesystem;

constexpr int kPassivePorts = 10;
constexpr int kStartAttempts = 3;
constexpr auto kStartTimeout = std::chrono::seconds(15);

std::string percentDecoded(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

fs::path makePrivateFolder() {
  std::string pattern = (fs::temp_directory_path() / "vantreo-ftpd-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

void setWhy(std::string* whyNot, const std::string& reason) {
  if (whyNot != nullptr) *whyNot = reason;
}

struct ExternalUrl {
  std::string user, password, host, folder;
  int port = 21;
};

// ftp://user:password@host:port/some/folder/
std::optional<ExternalUrl> parseExternalUrl(const std::string& url) {
  if (!url.starts_with("ftp://")) return std::nullopt;
  const std::string rest = url.substr(6);
  const auto slash = rest.find('/');
  const std::string authority = rest.substr(0, slash);
  const auto at = authority.rfind('@');
  const auto colon = authority.find(':');
  if (at == std::string::npos || colon == std::string::npos || colon > at) return std::nullopt;
  ExternalUrl parsed;
  parsed.user = percentDecoded(authority.substr(0, colon));
  parsed.password = percentDecoded(authority.substr(colon + 1, at - colon - 1));
  const std::string hostPort = authority.substr(at + 1);
  const auto portColon = hostPort.rfind(':');
  parsed.host = hostPort.substr(0, portColon);
  if (portColon != std::string::npos) parsed.port = std::stoi(hostPort.substr(portColon + 1));
  std::string folder = slash == std::string::npos ? "" : percentDecoded(rest.substr(slash + 1));
  while (folder.ends_with('/')) folder.pop_back();
  parsed.folder = folder;
  return parsed;
}

}  // namespace

std::string serverKindName(ServerKind kind) {
  switch (kind) {
    case ServerKind::Pyftpdlib:
      return "pyftpdlib";
    case ServerKind::Vsftpd:
      return "vsftpd";
    case ServerKind::External:
      return "external";
    case ServerKind::Scripted:
      return "scripted";
  }
  return "unknown";
}

// The external server's tests are always listed: ctest keeps the list it discovered once, so
// a list that depended on the variable would silently run nothing when it is set later.
std::vector<ServerKind> serverKindsUnderTest() {
  return {ServerKind::Pyftpdlib, ServerKind::Vsftpd, ServerKind::External};
}

bool externalServerRequested() {
  const char* external = std::getenv("VANTREO_TEST_FTP");
  return external != nullptr && *external != '\0';
}

std::string whyServerMissing(ServerKind kind, const std::string& whyNot) {
  return "no " + serverKindName(kind) + ": " + whyNot;
}

std::unique_ptr<FtpServer> FtpServer::start(ServerKind kind, const fs::path& root,
                                            const ServerOptions& options, std::string* whyNot) {
  std::unique_ptr<FtpServer> server(new FtpServer);
  server->kind_ = kind;
  server->options_ = options;
  if (kind == ServerKind::External) {
    return server->useExternal(whyNot) && server->waitUntilServing(whyNot) ? std::move(server)
                                                                           : nullptr;
  }
  if (!server->prepareOwn(root, whyNot)) return nullptr;
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    server->port_ = freeLoopbackPort();
    std::tie(server->passiveFirst_, server->passiveLast_) = freePortRange(kPassivePorts);
    if (server->launch(whyNot) && server->waitUntilServing(whyNot)) return server;
    killTreeAndReap(server->pid_);  // the port may have been taken meanwhile: try others
    server->pid_ = -1;
  }
  return nullptr;
}

bool FtpServer::useExternal(std::string* whyNot) {
  const char* url = std::getenv("VANTREO_TEST_FTP");
  const auto parsed = parseExternalUrl(url != nullptr ? url : "");
  if (!parsed) {
    setWhy(whyNot, "VANTREO_TEST_FTP is not set to ftp://user:password@host:port/folder/");
    return false;
  }
  user_ = parsed->user;
  password_ = parsed->password;
  host_ = parsed->host;
  port_ = parsed->port;
  folder_ = parsed->folder;
  return true;
}

bool FtpServer::prepareOwn(const fs::path& root, std::string* whyNot) {
  root_ = fs::canonical(root);
  privateFolder_ = makePrivateFolder();
  if (kind_ == ServerKind::Pyftpdlib || kind_ == ServerKind::Scripted) {
    user_ = "vantreo";
    password_ = "vantreo-secret";
    return true;
  }
  const auto account = vsftpdAccount(whyNot);
  if (!account || !handTreeToVsftpd(whyNot)) return false;
  user_ = account->user;
  password_ = account->password;
  fs::create_directory(privateFolder_ / "empty");
  fs::permissions(privateFolder_ / "empty", fs::perms(0555));
  return true;
}

bool FtpServer::handTreeToVsftpd(std::string* whyNot) {
  const auto account = vsftpdAccount(whyNot);
  if (!account || !handTreeToAccount(root_, *account, options_.readOnlySubfolders, whyNot)) {
    return false;
  }
  return !options_.anonymousUploads || lockRootForAnonymous(root_, whyNot);
}

FtpServer::~FtpServer() {
  killTreeAndReap(pid_);
  std::error_code ignored;
  if (!privateFolder_.empty()) {
    fs::permissions(privateFolder_ / "empty", fs::perms::owner_all, ignored);
    fs::remove_all(privateFolder_, ignored);
  }
}

std::vector<std::string> FtpServer::commandLine() const {
  if (kind_ == ServerKind::Vsftpd) {
    return {"/usr/sbin/vsftpd", (privateFolder_ / "vsftpd.conf").string()};
  }
  if (kind_ == ServerKind::Scripted) {
    std::vector<std::string> command{
        "/usr/bin/python3", VANTREO_SOURCE_DIR "/tests/support/ftp_server_scripted.py",
        "--port",           std::to_string(port_),
        "--root",           root_.string()};
    for (const std::string& fault : options_.faults)
      command.insert(command.end(), {"--fault", fault});
    return command;
  }
  std::vector<std::string> command{
      "/usr/bin/python3", VANTREO_SOURCE_DIR "/tests/support/ftp_server_pyftpdlib.py",
      "--port",           std::to_string(port_),
      "--root",           root_.string(),
      "--user",           user_,
      "--password",       password_,
      "--passive-ports",  std::to_string(passiveFirst_) + "-" + std::to_string(passiveLast_)};
  for (const std::string& folder : options_.readOnlySubfolders) {
    command.insert(command.end(), {"--read-only", folder});
  }
  if (options_.dieAfterListingLines > 0) {
    command.insert(command.end(),
                   {"--die-after-listing-lines", std::to_string(options_.dieAfterListingLines)});
  }
  if (options_.refuseEpsv) command.push_back("--refuse-epsv");
  if (options_.maxConnectionsPerAddress > 0) {
    command.insert(command.end(),
                   {"--max-per-address", std::to_string(options_.maxConnectionsPerAddress)});
  }
  if (options_.bytesPerSecond > 0) {
    command.insert(command.end(), {"--bytes-per-second", std::to_string(options_.bytesPerSecond)});
  }
  if (!options_.tlsCertificate.empty()) {
    command.insert(command.end(), {"--tls-certificate", options_.tlsCertificate.string(),
                                   "--tls-key", options_.tlsKey.string()});
  }
  return command;
}

bool FtpServer::launch(std::string* whyNot) {
  if (kind_ == ServerKind::Vsftpd) {
    VsftpdSetup setup{root_,
                      options_.chroot,
                      port_,
                      passiveFirst_,
                      passiveLast_,
                      privateFolder_ / "empty",
                      privateFolder_ / "vsftpd.log",
                      options_.tlsCertificate,
                      options_.tlsKey,
                      options_.implicitTls,
                      options_.anonymousUploads,
                      options_.bytesPerSecond,
                      options_.maxConnectionsPerAddress};
    std::ofstream(privateFolder_ / "vsftpd.conf", std::ios::trunc) << vsftpdConfig(setup);
  }
  pid_ = spawnInOwnGroup(commandLine(), privateFolder_ / "server.log");
  if (pid_ < 0) setWhy(whyNot, "could not start " + commandLine().front());
  return pid_ > 0;
}

bool FtpServer::waitUntilServing(std::string* whyNot) {
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // A server that speaks TLS at once cannot be probed in clear: listening has to do.
    if (options_.implicitTls && isListening(host_, port_)) return true;
    const LoginProbe probe =
        options_.implicitTls ? LoginProbe{} : probeLogin(host_, port_, user_, password_);
    if (probe.result == LoginProbe::Result::LoggedIn) {
      loginDirectory_ = probe.loginDirectory;
      return true;
    }
    if (probe.result == LoginProbe::Result::Failed) {
      setWhy(whyNot, serverKindName(kind_) + " " + probe.failure + log());
      return false;
    }
    if (kind_ != ServerKind::External && hasExited(pid_)) {
      pid_ = -1;
      setWhy(whyNot, serverKindName(kind_) + " exited at start: " + log());
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  setWhy(whyNot, serverKindName(kind_) + " did not answer on port " + std::to_string(port_));
  return false;
}

std::string FtpServer::serverText() const {
  return host_ + ":" + std::to_string(port_);
}

std::string FtpServer::testDirectory() const {
  if (folder_.empty()) return loginDirectory_;
  return (loginDirectory_.ends_with('/') ? loginDirectory_ : loginDirectory_ + "/") + folder_;
}

std::string FtpServer::log() const {
  if (privateFolder_.empty()) return {};
  return readTextFile(privateFolder_ / "server.log") + readTextFile(privateFolder_ / "vsftpd.log");
}

void FtpServer::freeze() {
  signalTree(pid_, SIGSTOP);
}

void FtpServer::thaw() {
  signalTree(pid_, SIGCONT);
}

void FtpServer::kill() {
  killTreeAndReap(pid_);
  pid_ = -1;
}

void FtpServer::restart(const ServerOptions& options) {
  options_ = options;
  restart();
}

void FtpServer::restart() {
  if (kind_ == ServerKind::External) throw std::runtime_error("an external server cannot restart");
  kill();
  std::string whyNot;
  if (kind_ == ServerKind::Vsftpd && !handTreeToVsftpd(&whyNot)) throw std::runtime_error(whyNot);
  if (!launch(&whyNot) || !waitUntilServing(&whyNot)) throw std::runtime_error(whyNot);
}

}  // namespace testsupport
