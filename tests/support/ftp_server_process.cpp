// Free ports, process groups and a tiny FTP client that proves a server is up.
#include "ftp_server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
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
  std::vector<char*> arguments;
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls here. The server goes when the test process goes, even
    // when it dies without running destructors.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    ::setpgid(0, 0);
    ::dup2(input, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    ::execve(arguments[0], arguments.data(), environ);
    ::_exit(127);
  }
  ::close(log);
  ::close(input);
  return pid;
}

namespace {

// /proc/PID/stat: "PID (name) STATE PPID ..."; the name may hold spaces and parentheses.
pid_t parentOf(pid_t pid) {
  const std::string stat = readTextFile("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  pid_t parent = -1;
  fields >> state >> parent;
  return parent;
}

// The leader and everything below it. vsftpd's sessions make themselves session leaders, so
// the leader's process group does not reach them.
std::vector<pid_t> processTree(pid_t leader) {
  std::vector<pid_t> tree{leader};
  std::vector<std::pair<pid_t, pid_t>> all;  // pid, parent
  for (const auto& item : std::filesystem::directory_iterator("/proc")) {
    const std::string name = item.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    all.emplace_back(pid, parentOf(pid));
  }
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (const auto& [pid, parent] : all) {
      if (parent == tree[i]) tree.push_back(pid);
    }
  }
  return tree;
}

}  // namespace

void signalTree(pid_t leader, int signal) {
  if (leader <= 0) return;
  ::kill(leader, signal);  // first, so that it starts no new session meanwhile
  for (pid_t pid : processTree(leader)) ::kill(pid, signal);
}

void killTreeAndReap(pid_t leader) {
  if (leader <= 0) return;
  signalTree(leader, SIGSTOP);
  const std::vector<pid_t> tree = processTree(leader);
  for (pid_t pid : tree) ::kill(pid, SIGKILL);
  while (::waitpid(leader, nullptr, 0) < 0 && errno == EINTR) {
  }
}

bool hasExited(pid_t leader) {
  int status = 0;
  return ::waitpid(leader, &status, WNOHANG) == leader;
}

bool isListening(const std::string& host, int port) {
  const int fd = connectedSocket(host, port);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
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
