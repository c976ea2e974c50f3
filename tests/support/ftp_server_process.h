// Process, port and raw-FTP helpers behind the test FTP servers.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

int freeLoopbackPort();
// `count` consecutive loopback ports that are free now, below the kernel's ephemeral range.
std::pair<int, int> freePortRange(int count);

// Starts `argv` in a process group of its own, output appended to `logFile`; -1 on failure.
// The process is killed when the calling thread ends: start servers from the main thread.
pid_t spawnInOwnGroup(const std::vector<std::string>& argv, const std::filesystem::path& logFile);
// Signals the process and all its descendants.
void signalTree(pid_t leader, int signal);
void killTreeAndReap(pid_t leader);
bool hasExited(pid_t leader);  // reaps it when it has

struct LoginProbe {
  enum class Result { LoggedIn, NotListening, Failed };
  Result result = Result::NotListening;
  std::string loginDirectory;  // the PWD answer, when logged in
  std::string failure;         // what went wrong, when failed
};

// Whether something accepts connections on the port.
bool isListening(const std::string& host, int port);

// Logs in with USER/PASS, asks PWD, says QUIT: proof that the server serves.
LoginProbe probeLogin(const std::string& host, int port, const std::string& user,
                      const std::string& password);

std::string readTextFile(const std::filesystem::path& path);

}  // namespace testsupport
