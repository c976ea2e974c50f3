// A real OpenSSH server for the SFTP tests: sshd on a free loopback port, with a host key, a
// config and a served folder of its own, as the vsftpd test user with a password and keys.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace testsupport {

class SftpServer {
 public:
  SftpServer() = default;
  SftpServer(const SftpServer&) = delete;
  SftpServer& operator=(const SftpServer&) = delete;
  ~SftpServer();  // stops the server and removes its folder

  // Starts it (as root only); false with the reason otherwise.
  bool start(std::string* whyNot);
  void stop();
  // A new host key of the same type, and the server restarted with it on the same port.
  bool changeHostKey(std::string* whyNot);

  int port() const { return port_; }
  const std::filesystem::path& root() const { return root_; }  // the login folder
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  // The host key's line as known_hosts holds it: "[127.0.0.1]:PORT ssh-ed25519 AAAA...".
  std::string knownHostsLine() const;
  // Its fingerprint, as `ssh-keygen -l` shows it ("SHA256:...").
  std::string fingerprint() const;
  // A key pair made here ("ssh-keygen -t ed25519"), its public half authorised for the user.
  std::filesystem::path makeUserKey(const std::string& name, const std::string& passphrase);
  // The server's log so far (LogLevel DEBUG1).
  std::string log() const;
  // Gives the served folder and what is in it to the user (after writing files there).
  void handToUser();
  pid_t pid() const { return pid_; }

 private:
  bool writeConfig();
  bool launch(std::string* whyNot);

  std::filesystem::path folder_;  // config, keys, log
  std::filesystem::path root_;
  int port_ = 0;
  pid_t pid_ = -1;
  std::string user_;
  std::string password_;
  unsigned uid_ = 0;
  unsigned gid_ = 0;
};

// Runs a command through the shell; true when it exits with 0.
bool runCommand(const std::string& command);

}  // namespace testsupport
