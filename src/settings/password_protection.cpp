// Secretbox protection of the saved password and the per-user key file it is sealed under.
#include "settings/password_protection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>

#include "platform/files/whole_io.h"

namespace settings {

namespace {

// Signed sizes, so they compare with QByteArray::size() without mixing signed and unsigned values.
constexpr qsizetype kKeySize = crypto_secretbox_KEYBYTES;
constexpr qsizetype kNonceSize = crypto_secretbox_NONCEBYTES;
constexpr qsizetype kMacSize = crypto_secretbox_MACBYTES;

// The static runs sodium_init once, on the first call, and keeps its answer. A return of 1 means
// the library was already initialised, which counts as ready.
bool sodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

QByteArray keyFilePath() {
  return QFile::encodeName(userKeyFolder() + QStringLiteral("/key"));
}

// Creates the folder 0700 (its parents as usual) and tightens an existing one we own.
bool makePrivateFolder(const QString& folder) {
  // Only the parents are made here; the folder itself comes from mkdir, so it has no wider mode
  // even for a moment.
  if (!QDir().mkpath(QFileInfo(folder).absolutePath())) return false;
  const QByteArray path = QFile::encodeName(folder);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  // EEXIST says only that something has this name, so a plain file there is refused here.
  if (::stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if ((info.st_mode & 0777) == 0700) return true;
  return ::chmod(path.constData(), 0700) == 0;
}

// Missing is the one state in which a new key may be made; Unusable means something is there that
// must stay.
enum class KeyFileState { Missing, Unusable, Read };

struct KeyFile {
  KeyFileState state;
  QByteArray key;
};

// The key file must be a regular file of exactly the key's size, readable by its owner alone.
KeyFile readKeyFile(const QByteArray& path) {
  // With O_NOFOLLOW a symbolic link at this name fails to open and counts as Unusable, not
  // Missing.
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {errno == ENOENT ? KeyFileState::Missing : KeyFileState::Unusable, {}};
  KeyFile result{KeyFileState::Unusable, {}};
  struct stat info {};
  // Checks the open descriptor, not the path, so the file checked is the file read even if the
  // name is given to another one meanwhile.
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == kKeySize;
  // Mode 0644 has the group and other bits 044 set, so it is narrowed to 0600 first; if that
  // fails, the key is not read.
  const bool ownerOnly = regular && ((info.st_mode & 077) == 0 || ::fchmod(fd, 0600) == 0);
  QByteArray key(kKeySize, '\0');
  if (ownerOnly && files::readWholeAt(fd, key.data(), key.size(), 0) == 0)
    result = {KeyFileState::Read, key};
  ::close(fd);
  return result;
}

// Writes a fresh key beside the target and links it into place, so no reader ever sees a
// half-written key and a key made meanwhile by another instance is kept, not overwritten.
std::optional<QByteArray> createKeyFile(const QByteArray& path) {
  QByteArray key(kKeySize, '\0');
  randombytes_buf(key.data(), kKeySize);
  // mkostemp fills in the X's in place, so this array then holds the real name. Being in the
  // target's folder keeps both on one file system, which link needs.
  QByteArray temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return std::nullopt;
  // The data is synced before the key gets its final name, so that name does not appear ahead of
  // the bytes.
  const bool written =
      files::writeWholeAt(fd, key.constData(), key.size(), 0) == 0 && ::fsync(fd) == 0;
  ::close(fd);
  // link fails with EEXIST when the name is taken, where a rename would replace the other key.
  const bool linked = written && ::link(temporary.constData(), path.constData()) == 0;
  // Saved at once, because the unlink below may change errno. It tells about the link only if
  // `written` is true, hence the test of both further down.
  const int linkError = errno;
  ::unlink(temporary.constData());
  if (linked) return key;
  sodium_memzero(key.data(), kKeySize);
  // Another instance made its key first: both must seal under the same one, so that key is read
  // and returned.
  if (written && linkError == EEXIST) {
    KeyFile other = readKeyFile(path);
    if (other.state == KeyFileState::Read) return other.key;
  }
  return std::nullopt;
}

// Used for reading only, so it makes no key: a fresh one could not open anything sealed earlier.
std::optional<QByteArray> loadUserKey() {
  if (!sodiumReady()) return std::nullopt;
  KeyFile file = readKeyFile(keyFilePath());
  if (file.state != KeyFileState::Read) return std::nullopt;
  return file.key;
}

}  // namespace

bool makeUserKeyFolder() {
  return makePrivateFolder(userKeyFolder());
}

// Not AppDataLocation: that appends the application's display name, "Vantreo", and the folder
// has always been the lower-case one.
QString userKeyFolder() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  // The base directory rules say a relative XDG_DATA_HOME is to be ignored; Qt 6.4 takes it.
  if (QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.local/share");
  return base + QStringLiteral("/vantreo");
}

std::optional<QByteArray> loadOrCreateUserKey() {
  // The library must be ready before createKeyFile draws random bytes, and the folder must exist
  // before a file is made in it.
  if (!sodiumReady() || !makePrivateFolder(userKeyFolder())) return std::nullopt;
  const QByteArray path = keyFilePath();
  KeyFile file = readKeyFile(path);
  if (file.state == KeyFileState::Read) return file.key;
  if (file.state == KeyFileState::Missing) return createKeyFile(path);
  return std::nullopt;
}

QByteArray protectPassword(const QByteArray& plain, const QByteArray& key,
                           const QByteArray& nonce) {
  // The secretbox calls read fixed lengths from bare pointers, so a short key or nonce would be
  // read past its end.
  if (!sodiumReady() || key.size() != kKeySize || nonce.size() != kNonceSize) return {};
  // Nonce, then MAC, then as many cipher bytes as the password has. An 8-byte password gives 24 +
  // 16 + 8 = 48 bytes, which is 64 characters of base64 and 69 with the prefix.
  QByteArray sealed(kNonceSize + kMacSize + plain.size(), '\0');
  // The nonce is no secret, and unprotectPassword needs the same one to open the box.
  std::memcpy(sealed.data(), nonce.constData(), kNonceSize);
  auto* out = reinterpret_cast<unsigned char*>(sealed.data() + kNonceSize);
  const auto* message = reinterpret_cast<const unsigned char*>(plain.constData());
  const auto* nonceBytes = reinterpret_cast<const unsigned char*>(nonce.constData());
  const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.constData());
  if (crypto_secretbox_easy(out, message, plain.size(), nonceBytes, keyBytes) != 0) return {};
  return kProtectedPrefix + sealed.toBase64();
}

QByteArray protectPassword(const QByteArray& plain) {
  std::optional<QByteArray> key = loadOrCreateUserKey();
  if (!key) return {};
  // Each call draws a new nonce: secretbox must not use one twice under the same key. The same
  // password therefore gives a different field each time.
  QByteArray nonce(kNonceSize, '\0');
  randombytes_buf(nonce.data(), kNonceSize);
  QByteArray result = protectPassword(plain, *key, nonce);
  sodium_memzero(key->data(), key->size());
  return result;
}

bool isProtected(const QByteArray& field) {
  return field.startsWith(kProtectedPrefix);
}

std::optional<QByteArray> unprotectPassword(const QByteArray& field, const QByteArray& key) {
  if (!sodiumReady() || !isProtected(field) || key.size() != kKeySize) return std::nullopt;
  // Decoding stops at a character outside base64, where the default would skip it.
  const auto decoded = QByteArray::fromBase64Encoding(field.mid(std::strlen(kProtectedPrefix)),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  // 40 bytes is the least, nonce and MAC around an empty password. Fewer would make the size of
  // `plain` below negative.
  if (!decoded || decoded.decoded.size() < kNonceSize + kMacSize) return std::nullopt;
  const QByteArray& sealed = decoded.decoded;
  QByteArray plain(sealed.size() - kNonceSize - kMacSize, '\0');
  const auto* cipher = reinterpret_cast<const unsigned char*>(sealed.constData() + kNonceSize);
  const auto* nonceBytes = reinterpret_cast<const unsigned char*>(sealed.constData());
  const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.constData());
  // The length passed is the cipher text with its MAC, 24 bytes less than the whole. The MAC is
  // checked first, so a wrong key or a changed byte fails here and gives no text.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), cipher,
                                 sealed.size() - kNonceSize, nonceBytes, keyBytes) != 0) {
    return std::nullopt;
  }
  return plain;
}

QByteArray restorePassword(const QByteArray& field) {
  if (!isProtected(field)) return field;
  std::optional<QByteArray> key = loadUserKey();
  if (!key) return {};
  std::optional<QByteArray> plain = unprotectPassword(field, *key);
  // Runs whether or not the field opened, so the key bytes are cleared on both paths.
  sodium_memzero(key->data(), key->size());
  return plain.value_or(QByteArray());
}

}  // namespace settings
