// Files and folders that a test needs on its server, made on the served folder's disk for our
// own servers and through FTP itself (the curl program) for a server whose disk is elsewhere.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/ftp_server.h"

namespace testsupport {

struct RemoteTree {
  std::vector<std::string> folders;                        // relative paths, parents first
  std::vector<std::pair<std::string, std::string>> files;  // relative path, bytes
};

// "vantreo-SUITE-TEST-PID": a name of the running test's own, for its folder on a server.
std::string folderNameForRunningTest();

// Writes `tree` below the local folder `root`.
void writeTree(const std::filesystem::path& root, const RemoteTree& tree);

// Makes the absolute server folder `base` and `tree` below it with MKD and STOR. Empty on
// success, else what failed.
std::string makeThroughServer(const FtpServer& server, const std::string& base,
                              const RemoteTree& tree);

// Stores `bytes` as the absolute server path `file`, its folder already there. Empty on
// success, else what failed.
std::string putThroughServer(const FtpServer& server, const std::string& file,
                             const std::string& bytes);

// The bytes of the absolute server path `file`; nullopt when the server would not send them.
std::optional<std::string> getThroughServer(const FtpServer& server, const std::string& file);

// Best effort: deletes the files in `tree`'s folders and in `base`, then the folders, deepest
// first, then `base`. A folder that a test filled with folders of its own stays.
void removeThroughServer(const FtpServer& server, const std::string& base, const RemoteTree& tree);

}  // namespace testsupport
