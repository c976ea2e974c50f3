// The vsftpd test user, its PAM service and its configuration.
#include "ftp_server_vsftpd.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "ftp_server_process.h"

namespace testsupport {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUser = "vantreo-test-ftp";
const fs::path kHome = "/var/lib/vantreo-test-ftp";
const fs::path kPasswordFile = kHome / "password";
constexpr const char* kPamService = "vantreo-test-ftp";
// Only pam_unix, without its two-second delay after a wrong password. Debian's stock vsftpd
// service also wants a shell from /etc/shells and a user missing from /etc/ftpusers.
constexpr const char* kPamRules =
    "# PAM service of the Vantreo test FTP server: password check only.\n"
    "auth required pam_unix.so nodelay\n"
    "account required pam_unix.so\n"
    "session required pam_unix.so\n";

bool run(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string randomPassword() {
  std::ifstream random("/dev/urandom", std::ios::binary);
  unsigned char bytes[12];
  random.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  std::string text;
  char hex[3];
  for (unsigned char byte : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", byte);
    text += hex;
  }
  return text;
}

// SHA-512 keeps a log-in at about a millisecond; Debian's default yescrypt costs ~70 ms.
bool setPassword(const std::string& password) {
  FILE* pipe = ::popen("chpasswd -c SHA512", "w");
  if (pipe == nullptr) return false;
  std::fprintf(pipe, "%s:%s\n", kUser, password.c_str());
  if (::pclose(pipe) != 0) return false;
  std::ofstream file(kPasswordFile, std::ios::trunc);
  file << password << "\n";
  file.close();
  ::chmod(kPasswordFile.c_str(), 0600);
  return static_cast<bool>(file);
}

// A system user with no login shell: the password is random and only root can read it.
bool createUser() {
  std::error_code ignored;
  fs::create_directories(kHome, ignored);
  ::chmod(kHome.c_str(), 0711);  // vsftpd enters it at log-in, before local_root
  if (::getpwnam(kUser) == nullptr &&
      !run(std::string("useradd --system --no-create-home --home-dir ") + kHome.string() +
           " --shell /usr/sbin/nologin " + kUser + " >/dev/null 2>&1")) {
    return false;
  }
  return fs::exists(kPasswordFile) || setPassword(randomPassword());
}

bool ensurePamService() {
  const fs::path file = fs::path("/etc/pam.d") / kPamService;
  if (readTextFile(file) == kPamRules) return true;
  const fs::path temporary = file.string() + ".new";
  std::ofstream(temporary, std::ios::trunc) << kPamRules;
  return ::rename(temporary.c_str(), file.c_str()) == 0;
}

std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

}  // namespace

std::optional<VsftpdAccount> vsftpdAccount(std::string* whyNot) {
  if (::geteuid() != 0 && ::getpwnam(kUser) == nullptr) {
    if (whyNot)
      *whyNot = "vsftpd needs the user " + std::string(kUser) + "; only root can create it";
    return std::nullopt;
  }
  if (::geteuid() != 0) {
    if (whyNot) *whyNot = "vsftpd must be started as root";
    return std::nullopt;
  }
  // Several test processes may start at once: one creates, the others wait.
  const int lock = ::open("/tmp/vantreo-test-ftp.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ::flock(lock, LOCK_EX);
  const bool ready = createUser() && ensurePamService();
  ::close(lock);
  const passwd* entry = ::getpwnam(kUser);
  if (!ready || entry == nullptr) {
    if (whyNot) *whyNot = "could not set up the vsftpd test user " + std::string(kUser);
    return std::nullopt;
  }
  return VsftpdAccount{kUser, firstLine(readTextFile(kPasswordFile)), entry->pw_uid, entry->pw_gid};
}

bool handTreeToAccount(const fs::path& root, const VsftpdAccount& account,
                       const std::vector<std::string>& readOnlySubfolders, std::string* whyNot) {
  const fs::path temporary = fs::temp_directory_path();
  for (fs::path above = root.parent_path(); above != above.root_path();
       above = above.parent_path()) {
    struct stat info {};
    if (::stat(above.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) != 0) continue;
    const bool ours = above.string().starts_with(temporary.string() + "/");
    if (!ours || ::chmod(above.c_str(), (info.st_mode & 07777) | S_IXOTH) != 0) {
      if (whyNot) *whyNot = "vsftpd's user cannot pass through " + above.string();
      return false;
    }
  }
  ::lchown(root.c_str(), account.uid, account.gid);
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    ::lchown(item.path().c_str(), account.uid, account.gid);
  }
  for (const std::string& folder : readOnlySubfolders) {
    const fs::path path = root / folder;
    ::lchown(path.c_str(), 0, 0);
    ::chmod(path.c_str(), 0555);
    for (const auto& item : fs::recursive_directory_iterator(path)) {
      ::lchown(item.path().c_str(), 0, 0);
      if (item.is_directory()) ::chmod(item.path().c_str(), 0555);
    }
  }
  return true;
}

bool lockRootForAnonymous(const fs::path& root, std::string* whyNot) {
  if (::lchown(root.c_str(), 0, 0) == 0 && ::chmod(root.c_str(), 0755) == 0) return true;
  if (whyNot) *whyNot = "could not hand " + root.string() + " to root";
  return false;
}

// The anonymous user is the test account: it may write where the tree is its own. Without
// anon_other_write_enable it may create files but not rename, delete or overwrite them.
static std::string anonymousConfig(const VsftpdSetup& setup) {
  if (!setup.anonymousUploads) return "anonymous_enable=NO\n";
  return "anonymous_enable=YES\nanon_root=" + setup.root.string() + "\nftp_username=" + kUser +
         "\nanon_upload_enable=YES\nanon_umask=022\nanon_other_write_enable=NO\n";
}

std::string vsftpdConfig(const VsftpdSetup& setup) {
  std::ostringstream config;
  config << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n"
         << "listen_port=" << setup.port << "\nbackground=NO\n"
         << anonymousConfig(setup) << "local_enable=YES\nwrite_enable=YES\nlocal_umask=022\n"
         << "local_root=" << setup.root.string() << "\n"
         << (setup.chroot ? "chroot_local_user=YES\nallow_writeable_chroot=YES\n"
                          : "chroot_local_user=NO\n")
         << "pam_service_name=" << kPamService << "\n"
         << "secure_chroot_dir=" << setup.emptyFolder.string()
         << "\n"
         // With the sandbox the session dies at the first data command here.
         << "seccomp_sandbox=NO\n"
         << "pasv_enable=YES\npasv_address=127.0.0.1\n"
         << "pasv_min_port=" << setup.passiveFirst << "\npasv_max_port=" << setup.passiveLast
         << "\nutf8_filesystem=YES\nforce_dot_files=YES\n"
         // vsftpd waits a second before answering a wrong password by default.
         << "delay_failed_login=0\n"
         << "local_max_rate=" << setup.bytesPerSecond << "\nanon_max_rate=" << setup.bytesPerSecond
         << "\nmax_per_ip=" << setup.maxPerAddress << "\n"
         << "vsftpd_log_file=" << setup.logFile.string() << "\n";
  if (!setup.tlsCertificate.empty()) {
    // Clear log-ins stay allowed (the start-up probe uses one). Data connections must reuse
    // the control connection's TLS session. 3.0.3's default cipher is gone from OpenSSL 3.
    config << "ssl_enable=YES\nrsa_cert_file=" << setup.tlsCertificate.string()
           << "\nrsa_private_key_file=" << setup.tlsKey.string()
           << "\nforce_local_logins_ssl=NO\nforce_local_data_ssl=NO\nrequire_ssl_reuse=YES\n"
           << "ssl_ciphers=HIGH\nxferlog_enable=YES\nlog_ftp_protocol=YES\n"
           << "implicit_ssl=" << (setup.implicitTls ? "YES" : "NO") << "\n";
  }
  return config.str();
}

}  // namespace testsupport
