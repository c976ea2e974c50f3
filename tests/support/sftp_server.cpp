// Starting and stopping the test OpenSSH server.
#include "sftp_server.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "ftp_server_process.h"
#include "ftp_server_vsftpd.h"

namespace testsupport {

namespace fs = std::filesystem;

// Runs sshd as a child process on the loopback address, keeping its config, keys, log and served
// folder in one temporary folder. start gets the account, then makes the folder, host key, port
// and config before launch spawns the server and polls its port. changeHostKey repeats just the
// key and launch steps, so it relies on the folder, port and config that start left behind. Key
// work goes to ssh-keygen through the shell, with its paths quoted.
bool runCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

SftpServer::~SftpServer() {
  // The server goes first, as it still uses files in the folder. folder_ is empty when start never
  // got as far as making one.
  stop();
  std::error_code ignored;
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

bool SftpServer::start(std::string* whyNot) {
  const auto account = vsftpdAccount(whyNot);
  if (!account) return false;
  user_ = account->user;
  password_ = account->password;
  uid_ = account->uid;
  gid_ = account->gid;
  std::string pattern = (fs::temp_directory_path() / "vantreo-sshd-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return false;
  // Set only once mkdtemp has made the folder, so the destructor removes nothing else. mkdtemp
  // leaves it open to its owner alone, hence the chmod below.
  folder_ = pattern;
  root_ = folder_ / "root";
  fs::create_directories(root_);
  ::chmod(folder_.c_str(), 0755);  // the user reads its authorized_keys here
  // Creates the file empty, so that it can be given its mode now and makeUserKey can append to it
  // later.
  std::ofstream(folder_ / "authorized_keys").close();
  ::chmod((folder_ / "authorized_keys").c_str(), 0644);
  fs::create_directories("/run/sshd");
  const std::string key = (folder_ / "host_key").string();
  if (!runCommand("ssh-keygen -q -t ed25519 -N '' -f " + shellQuoted(key))) {
    if (whyNot) *whyNot = "ssh-keygen could not make a host key";
    return false;
  }
  handToUser();
  // Chosen before writeConfig, which writes it into the config, and kept for later restarts.
  port_ = freeLoopbackPort();
  return writeConfig() && launch(whyNot);
}

void SftpServer::handToUser() {
  std::string ignored;
  handTreeToAccount(root_, VsftpdAccount{user_, password_, uid_, gid_}, {}, &ignored);
}

// The password goes through PAM, as for vsftpd; the served folder is where SFTP starts.
bool SftpServer::writeConfig() {
  std::ofstream config(folder_ / "sshd_config", std::ios::trunc);
  config << "Port " << port_ << "\nListenAddress 127.0.0.1\n"
         << "HostKey " << (folder_ / "host_key").string() << "\n"
         << "PidFile " << (folder_ / "sshd.pid").string() << "\n"
         << "UsePAM yes\nPasswordAuthentication yes\nKbdInteractiveAuthentication no\n"
         << "PubkeyAuthentication yes\n"
         << "AuthorizedKeysFile " << (folder_ / "authorized_keys").string() << "\n"
         << "StrictModes no\nAllowUsers " << user_ << "\n"
         << "Subsystem sftp internal-sftp\n"
         << "ForceCommand internal-sftp -d " << root_.string() << "\n"
         << "LogLevel DEBUG1\nMaxStartups 100\n";
  // The stream is closed, and so flushed, on return, which is before start goes on to launch.
  return static_cast<bool>(config);
}

bool SftpServer::launch(std::string* whyNot) {
  // With -D sshd stays in the foreground, so pid_ remains the process that stop must end; -e sends
  // its messages to stderr instead of the system log.
  pid_ = spawnInOwnGroup({"/usr/sbin/sshd", "-D", "-e", "-f", (folder_ / "sshd_config").string()},
                         folder_ / "sshd.log");
  // Up to 200 pauses of 25 ms, about 5 seconds in all, cut short when sshd exits early. A failed
  // spawn skips the loop.
  for (int i = 0; i < 200 && pid_ > 0; ++i) {
    if (isListening("127.0.0.1", port_)) return true;
    if (hasExited(pid_)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  if (whyNot) *whyNot = "sshd did not start: " + log();
  stop();
  return false;
}

void SftpServer::stop() {
  if (pid_ > 0) killTreeAndReap(pid_);
  // Makes a second stop do nothing; the destructor calls it even after an explicit stop.
  pid_ = -1;
}

bool SftpServer::changeHostKey(std::string* whyNot) {
  stop();
  const std::string key = (folder_ / "host_key").string();
  // ssh-keygen asks before it overwrites a key, so the old pair has to go first.
  fs::remove(key);
  fs::remove(key + ".pub");
  if (!runCommand("ssh-keygen -q -t ed25519 -N '' -f " + shellQuoted(key))) return false;
  return launch(whyNot);
}

std::string SftpServer::knownHostsLine() const {
  const std::string publicKey = readTextFile(folder_ / "host_key.pub");
  // The second space ends the key itself: "ssh-ed25519 AAAA user@host" is cut to "ssh-ed25519
  // AAAA", without the comment.
  const std::size_t comment = publicKey.find(' ', publicKey.find(' ') + 1);
  return "[127.0.0.1]:" + std::to_string(port_) + " " + publicKey.substr(0, comment);
}

std::string SftpServer::fingerprint() const {
  const fs::path out = folder_ / "fingerprint.txt";
  runCommand("ssh-keygen -l -E sha256 -f " + shellQuoted((folder_ / "host_key.pub").string()) +
             " > " + shellQuoted(out.string()));
  const std::string text = readTextFile(out);
  // The output reads like "256 SHA256:abc user@host (ED25519)"; the part from "SHA256:" to the
  // next space is kept.
  const std::size_t start = text.find("SHA256:");
  return start == std::string::npos ? std::string()
                                    : text.substr(start, text.find(' ', start) - start);
}

fs::path SftpServer::makeUserKey(const std::string& name, const std::string& passphrase) {
  const fs::path key = folder_ / name;
  runCommand("ssh-keygen -q -t ed25519 -N " + shellQuoted(passphrase) + " -f " +
             shellQuoted(key.string()));
  // Appending keeps earlier keys valid. sshd reads this file at each log-in, so no restart is
  // needed.
  std::ofstream(folder_ / "authorized_keys", std::ios::app) << readTextFile(key.string() + ".pub");
  return key;
}

std::string SftpServer::log() const {
  return readTextFile(folder_ / "sshd.log");
}

}  // namespace testsupport
