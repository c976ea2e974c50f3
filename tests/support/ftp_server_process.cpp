// Free ports, process groups and a tiny FTP client that proves a server is up.
#include "ftp_server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>

extern char** environ;

namespace testsupport {

namespace {

// A socket bound to 127.0.0.1:port (0 = any free one); -1 when the port is taken.
int boundSocket(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int connectedSocket(const std::string& host, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads one whole reply (multi-line ones too) within a few seconds; empty on failure.
std::string readReply(int fd, std::string& buffer) {
  std::string reply;
  for (;;) {
    const auto end = buffer.find("\r\n");
    if (end != std::string::npos) {
      const std::string line = buffer.substr(0, end);
      buffer.erase(0, end + 2);
      reply += line + "\n";
      if (line.size() >= 4 && line[3] == ' ' && reply.compare(0, 3, line, 0, 3) == 0) return reply;
      if (line.size() == 3 && reply.size() == 4) return reply;
      continue;
    }
    pollfd waiting{fd, POLLIN, 0};
    char chunk[4096];
    if (::poll(&waiting, 1, 5000) <= 0) return {};
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got <= 0) return {};
    buffer.append(chunk, static_cast<std::size_t>(got));
  }
}

std::string exchange(int fd, std::string& buffer, const std::string& command) {
  const std::string line = command + "\r\n";
  if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return {};
  return readReply(fd, buffer);
}

std::string pwdDirectory(const std::string& reply) {
  const auto open = reply.find('"');
  std::string directory;
  for (std::size_t i = open + 1; open != std::string::npos && i < reply.size(); ++i) {
    if (reply[i] != '"') {
      directory += reply[i];
    } else if (i + 1 < reply.size() && reply[i + 1] == '"') {
      directory += reply[++i];
    } else {
      break;
    }
  }
  return directory;
}

}  // namespace

int freeLoopbackPort() {
  const int fd = boundSocket(0);
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

std::pair<int, int> freePortRange(int count) {
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> first(20000, 32000 - count);
  for (;;) {
    const int start = first(random);
    bool allFree = true;
    for (int port = start; port < start + count && allFree; ++port) {
      const int fd = boundSocket(port);
      allFree = fd >= 0;
      if (fd >= 0) ::close(fd);
    }
    if (allFree) return {start, start + count - 1};
  }
}

pid_t spawnInOwnGroup(const std::vector<std::string>& argv, const std::filesystem::path& logFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<char*> arguments;
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  pid_t pid = -1;
  const int failed =
      ::posix_spawn(&pid, arguments[0], &actions, &attributes, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return failed == 0 ? pid : -1;
}

void signalGroup(pid_t leader, int signal) {
  if (leader > 0) ::kill(-leader, signal);
}

void killGroupAndReap(pid_t leader) {
  if (leader <= 0) return;
  ::kill(-leader, SIGKILL);
  while (::waitpid(leader, nullptr, 0) < 0 && errno == EINTR) {
  }
}

bool hasExited(pid_t leader) {
  int status = 0;
  return ::waitpid(leader, &status, WNOHANG) == leader;
}

LoginProbe probeLogin(const std::string& host, int port, const std::string& user,
                      const std::string& password) {
  const int fd = connectedSocket(host, port);
  if (fd < 0) return {};
  std::string buffer;
  LoginProbe probe;
  probe.result = LoginProbe::Result::Failed;
  const std::string greeting = readReply(fd, buffer);
  const std::string userReply =
      greeting.starts_with("220") ? exchange(fd, buffer, "USER " + user) : greeting;
  const std::string passReply =
      userReply.starts_with("331") ? exchange(fd, buffer, "PASS " + password) : userReply;
  const std::string pwdReply =
      passReply.starts_with("230") ? exchange(fd, buffer, "PWD") : passReply;
  if (pwdReply.starts_with("257")) {
    probe.result = LoginProbe::Result::LoggedIn;
    probe.loginDirectory = pwdDirectory(pwdReply);
    (void)exchange(fd, buffer, "QUIT");
  } else {
    probe.failure = "log-in failed: " + (pwdReply.empty() ? std::string("no reply") : pwdReply);
  }
  ::close(fd);
  return probe;
}

std::string readTextFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace testsupport
