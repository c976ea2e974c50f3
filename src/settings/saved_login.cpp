// Reading and writing CheckValue.dat and Menu.dat by bare name in the working directory.
#include "settings/saved_login.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <array>
#include <limits>
#include <optional>

#include "settings/keyring.h"
#include "settings/line_format.h"
#include "settings/saved_password.h"

namespace settings {

namespace {

enum class Access { Default, OwnerOnly };

// Only regular files are read: a FIFO or device by that name would hang or flood the reader.
std::optional<QByteArray> readWholeFile(const char* name) {
  const QFileInfo info(QString::fromLatin1(name));
  if (!info.isFile()) return std::nullopt;
  QFile file(info.filePath());
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

bool writeWholeFile(const char* name, const QByteArray& bytes, Access access) {
  QSaveFile file(QString::fromLatin1(name));
  if (!file.open(QIODevice::WriteOnly)) return false;
  // Narrow the temporary file before anything is written to it.
  if (access == Access::OwnerOnly &&
      !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    file.cancelWriting();
    return false;
  }
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

// Fields are taken three at a time; a trailing incomplete triple counts only when the file
// holds no complete one.
std::array<QByteArray, 3> lastTriple(FieldReader& reader) {
  std::array<QByteArray, 3> current;
  std::optional<std::array<QByteArray, 3>> complete;
  std::size_t filled = 0;
  while (!reader.atEnd()) {
    current[filled++] = reader.next().text;
    if (filled == current.size()) {
      complete = current;
      current = {};
      filled = 0;
    }
  }
  return complete.value_or(current);
}

std::array<QByteArray, 3> readMenuFields() {
  const std::optional<QByteArray> bytes = readWholeFile(kMenuFile);
  if (!bytes) return {};
  FieldReader reader(*bytes);
  return lastTriple(reader);
}

}  // namespace

bool writeCheckValue(bool checked) {
  return writeWholeFile(kCheckValueFile, numberLine(checked ? 1 : 2), Access::Default);
}

std::optional<int> readConnections() {
  const std::optional<QByteArray> bytes = readWholeFile(kConnectionsFile);
  if (!bytes) return std::nullopt;
  FieldReader reader(*bytes);
  const std::optional<long long> number = reader.atEnd() ? std::nullopt : numberOf(reader.next());
  if (!number || *number < std::numeric_limits<int>::min() ||
      *number > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(*number);
}

bool writeConnections(int connections) {
  return writeWholeFile(kConnectionsFile, numberLine(connections), Access::Default);
}

bool readCheckValueChecked() {
  const std::optional<QByteArray> bytes = readWholeFile(kCheckValueFile);
  if (!bytes) return false;
  FieldReader reader(*bytes);
  Field last;
  while (!reader.atEnd()) last = reader.next();
  return numberOf(last) == 1;
}

Login readMenu(PasswordKeyring* keyring) {
  const std::array<QByteArray, 3> fields = readMenuFields();
  return {QString::fromLocal8Bit(fields[0]), QString::fromLocal8Bit(fields[1]),
          passwordFromField(fields[2], keyring)};
}

// The keyring entry is written before the file that points to it, and the entry the file
// pointed to before is removed only once nothing points to it.
bool writeMenu(const Login& login, PasswordKeyring* keyring) {
  const std::optional<QString> previousKey = keyringKeyOf(readMenuFields()[2]);
  const QByteArray password = passwordField(login.server, login.user, login.password, keyring);
  const QByteArray bytes = quotedLine(login.server.toLocal8Bit()) +
                           quotedLine(login.user.toLocal8Bit()) + quotedLine(password);
  if (!writeWholeFile(kMenuFile, bytes, Access::OwnerOnly)) return false;
  if (keyring && previousKey && keyringKeyOf(password) != previousKey)
    keyring->remove(*previousKey);
  return true;
}

void forgetKeyringPassword(PasswordKeyring* keyring) {
  const std::optional<QString> key = keyringKeyOf(readMenuFields()[2]);
  if (keyring && key) keyring->remove(*key);
}

}  // namespace settings
