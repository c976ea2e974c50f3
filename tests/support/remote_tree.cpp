// Builds and removes a test's files on a server, on disk or through FTP with the curl program.
#include "support/remote_tree.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "support/ftp_server_process.h"

// Drives an FTP server by spawning the curl program and waiting for it; only writeTree works on a
// local folder directly. The calls that go through the server first take a scratch folder, build a
// list of curl arguments, run them with runCurl and remove the scratch folder again whether or not
// curl succeeded. Paths are escaped when they go into a URL, but are passed as they are in the raw
// commands after -Q. Making and storing report a failure as text, reading reports it as nullopt,
// and removal carries on past it.
extern char** environ;

namespace testsupport {
namespace fs = std::filesystem;

namespace {

// A server path as an ftp URL's path: absolute (a leading %2F), each byte outside the safe
// set escaped, so spaces, quotes and '#' in test names reach the server unchanged.
std::string urlPath(const std::string& absolute) {
  // The unsigned char keeps isalnum defined and both table indexes within 0 to 15 for bytes above
  // 127: 0xC3 gives 'C' and '3', so "%C3". The path "/srv/a b" becomes "/%2Fsrv/a%20b".
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded = "/%2F";
  for (unsigned char c : absolute.substr(absolute.starts_with('/') ? 1 : 0)) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      encoded += static_cast<char>(c);
    } else {
      encoded += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return encoded;
}

std::string url(const FtpServer& server, const std::string& absolute) {
  return "ftp://" + server.serverText() + urlPath(absolute);
}

std::string joined(const std::string& base, const std::string& relative) {
  return (base.ends_with('/') ? base : base + "/") + relative;
}

// Runs curl with the server's log-in; its output goes to `output`. True when it succeeded.
bool runCurl(const FtpServer& server, std::vector<std::string> arguments, const fs::path& output) {
  // The arguments go to curl without a shell, so names need no quoting. The time limit turns a
  // server that hangs into a failed run.
  std::vector<std::string> argv{"curl", "-sS",          "--max-time",
                                "60",   "-u",           server.user() + ":" + server.password(),
                                "-o",   output.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // The pointers refer into argv's strings, so argv must not change after this, and the list must
  // end with a null.
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, "curl", nullptr, nullptr, pointers.data(), environ) != 0) return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

fs::path scratchFolder() {
  // mkdtemp replaces the X's in place, so the string holds the real name afterwards. An empty path
  // means failure, which callers check before using it.
  std::string pattern = (fs::temp_directory_path() / "vantreo-tree-XXXXXX").string();
  return ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
}

// Stores each of `files` below the absolute server folder `base` in one curl run.
bool upload(const FtpServer& server, const std::string& base,
            const std::vector<std::pair<std::string, std::string>>& files,
            const fs::path& scratch) {
  std::vector<std::string> uploads{"--ftp-create-dirs"};
  // Local copies are named by index, as a relative path may hold slashes: "a/b.txt" at index 0 is
  // written to scratch/0 and sent to base/a/b.txt. Each -T must be followed by its own URL.
  for (size_t i = 0; i < files.size(); ++i) {
    const fs::path local = scratch / std::to_string(i);
    std::ofstream(local, std::ios::binary) << files[i].second;
    uploads.insert(uploads.end(),
                   {"-T", local.string(), url(server, joined(base, files[i].first))});
  }
  return runCurl(server, uploads, scratch / "out");
}

}  // namespace

std::string folderNameForRunningTest() {
  // There is no current test outside a running one, so this must be called from within a test.
  // Parameterised tests have slashes in their names, which would otherwise split the folder:
  // "Modes/Up.Works/0" in process 42 gives "vantreo-Modes-Up-Works-0-42".
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("vantreo-") + test->test_suite_name() + "-" + test->name() + "-" +
                     std::to_string(::getpid());
  std::replace(name.begin(), name.end(), '/', '-');
  return name;
}

void writeTree(const fs::path& root, const RemoteTree& tree) {
  for (const std::string& folder : tree.folders) fs::create_directories(root / folder);
  for (const auto& [path, bytes] : tree.files) {
    // A file's folder need not be listed in the tree's folders.
    fs::create_directories((root / path).parent_path());
    std::ofstream(root / path, std::ios::binary | std::ios::trunc) << bytes;
  }
}

std::string makeThroughServer(const FtpServer& server, const std::string& base,
                              const RemoteTree& tree) {
  const fs::path scratch = scratchFolder();
  if (scratch.empty()) return "no scratch folder";
  // curl sends the -Q commands in order before the transfer, and the first one refused fails the
  // run, so parents must precede children and `base` must not exist yet.
  std::vector<std::string> folders{"-Q", "MKD " + base};
  for (const std::string& folder : tree.folders) {
    folders.insert(folders.end(), {"-Q", "MKD " + joined(base, folder)});
  }
  // The trailing slash makes the transfer a plain folder listing, there because curl needs a URL
  // to connect to.
  folders.push_back(url(server, base) + "/");
  std::string failure;
  if (!runCurl(server, folders, scratch / "listing")) failure = "MKD below " + base;
  if (failure.empty() && !tree.files.empty() && !upload(server, base, tree.files, scratch)) {
    failure = "STOR below " + base;
  }
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return failure;
}

std::string putThroughServer(const FtpServer& server, const std::string& file,
                             const std::string& bytes) {
  const fs::path scratch = scratchFolder();
  if (scratch.empty()) return "no scratch folder";
  // "/a/b/c.txt" splits into "/a/b/" and "c.txt"; the base keeps its slash, so joined adds no
  // second one.
  const size_t slash = file.rfind('/');
  const bool stored =
      upload(server, file.substr(0, slash + 1), {{file.substr(slash + 1), bytes}}, scratch);
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return stored ? std::string() : "STOR " + file;
}

std::optional<std::string> getThroughServer(const FtpServer& server, const std::string& file) {
  const fs::path scratch = scratchFolder();
  if (scratch.empty()) return std::nullopt;
  std::optional<std::string> bytes;
  if (runCurl(server, {url(server, file)}, scratch / "in")) bytes = readTextFile(scratch / "in");
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return bytes;
}

void removeThroughServer(const FtpServer& server, const std::string& base, const RemoteTree& tree) {
  const fs::path scratch = scratchFolder();
  if (scratch.empty()) return;
  // Path length is enough to sort by, as a folder's path is longer than that of the folder holding
  // it: "/b/x/y", then "/b/x", then "/b".
  std::vector<std::string> folders{base};
  for (const std::string& folder : tree.folders) folders.push_back(joined(base, folder));
  // Deepest first: a folder is empty of folders by the time it is removed.
  std::sort(folders.begin(), folders.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& folder : folders) {
    std::vector<std::string> commands;
    // With -l the server sends names only. If the listing fails, the folder's removal is still
    // tried.
    if (runCurl(server, {"-l", url(server, folder) + "/"}, scratch / "names")) {
      std::istringstream names(readTextFile(scratch / "names"));
      for (std::string name; std::getline(names, name);) {
        if (!name.empty() && name.back() == '\r') name.pop_back();
        // A server may list whole paths, so only the part after the last slash is kept; without a
        // slash, rfind's npos plus 1 is 0 and the name stays whole.
        const std::string leaf = name.substr(name.rfind('/') + 1);
        // The '*' lets curl go on when a command is refused, such as DELE on the name of a
        // subfolder.
        if (!leaf.empty()) commands.insert(commands.end(), {"-Q", "*DELE " + joined(folder, leaf)});
      }
    }
    // RMD comes after the DELE commands, since the folder must be empty by then. The URL lists the
    // server's root, because this folder may be gone when the transfer starts.
    commands.insert(commands.end(), {"-Q", "*RMD " + folder, url(server, "/") + "/"});
    runCurl(server, commands, scratch / "listing");
  }
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
}

}  // namespace testsupport
