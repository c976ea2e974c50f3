// What vsftpd needs around it here: a system user, a PAM service, a config file.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct VsftpdAccount {
  std::string user;
  std::string password;
  uid_t uid = 0;
  gid_t gid = 0;
};

// The test user (created on first use, as root) and its PAM service. Nullopt with the
// reason when that is not possible here.
std::optional<VsftpdAccount> vsftpdAccount(std::string* whyNot);

// Gives the served tree to the account (so it may write), read-only subfolders to root, and
// makes the folders above the root passable. False with the reason when it cannot.
bool handTreeToAccount(const std::filesystem::path& root, const VsftpdAccount& account,
                       const std::vector<std::string>& readOnlySubfolders, std::string* whyNot);

// For anonymous uploads: the root goes to root, not writable, and so closed to uploads; the
// folders below it stay the account's.
bool lockRootForAnonymous(const std::filesystem::path& root, std::string* whyNot);

struct VsftpdSetup {
  std::filesystem::path root;
  bool chroot = true;
  int port = 0;
  int passiveFirst = 0;
  int passiveLast = 0;
  std::filesystem::path emptyFolder;  // secure_chroot_dir
  std::filesystem::path logFile;
  std::filesystem::path tlsCertificate;  // empty: no TLS
  std::filesystem::path tlsKey;
  bool implicitTls = false;
  bool anonymousUploads = false;  // anonymous log-ins into root, uploads where the account may
  int bytesPerSecond = 0;         // each transfer's speed limit; 0: none
  int maxPerAddress = 0;          // connections from one address at once; 0: no limit
};

std::string vsftpdConfig(const VsftpdSetup& setup);

}  // namespace testsupport
