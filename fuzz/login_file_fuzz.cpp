// libFuzzer target: the saved-login files' field reader, the saved password and the file readers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "settings/line_format.h"
#include "settings/password_protection.h"
#include "settings/saved_login.h"
#include "settings/saved_password.h"

namespace {

using settings::Field;

// The user key the fuzzer installs under $XDG_DATA_HOME, so restorePassword has one to use.
const QByteArray kKey(32, '\x5a');
const QByteArray kNonce(24, '\x11');

void require(bool holds, const char* what, const QByteArray& input) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\ninput (hex): %s\n", what, input.toHex().constData());
  std::abort();
}

bool holdsLineBreak(const QByteArray& text) {
  return text.contains('\r') || text.contains('\n');
}

void checkField(const Field& field, const QByteArray& input) {
  require(!holdsLineBreak(field.text), "a field holds a line break", input);
  if (field.quoted) require(!field.text.contains('"'), "a quoted field holds a quote", input);
  switch (field.kind) {
    case Field::Kind::Empty:
      require(field.text.isEmpty() && !field.quoted, "an empty field holds text", input);
      break;
    case Field::Kind::Number:
      require(!field.quoted && settings::numberOf(field) == field.number,
              "a number field disagrees with its digits", input);
      require(field.text.toLongLong() == field.number, "a number field's digits", input);
      break;
    case Field::Kind::Text:
      break;
  }
}

// Every call must consume at least one byte, or a file could hold the reader forever.
std::vector<Field> readFields(const QByteArray& input) {
  settings::FieldReader reader(input);
  std::vector<Field> fields;
  while (!reader.atEnd()) {
    require(static_cast<qsizetype>(fields.size()) < input.size(), "more fields than bytes", input);
    fields.push_back(reader.next());
    checkField(fields.back(), input);
  }
  return fields;
}

// The pieces of the input between bytes a value cannot hold, written and read back unchanged.
void checkRoundTrip(const QByteArray& input) {
  QByteArray cleaned = input;
  for (char& byte : cleaned) {
    if (byte == '\r' || byte == '"') byte = '\n';
  }
  const QList<QByteArray> values = cleaned.split('\n');
  QByteArray file;
  for (const QByteArray& value : values) file += settings::quotedLine(value);
  long long number = input.size();
  if (input.size() >= static_cast<qsizetype>(sizeof number)) {
    std::memcpy(&number, input.constData(), sizeof number);
  }
  file += settings::numberLine(number);
  const std::vector<Field> fields = readFields(file);
  require(fields.size() == static_cast<std::size_t>(values.size()) + 1,
          "written values read back as another number of fields", input);
  for (qsizetype i = 0; i < values.size(); ++i) {
    require(fields[i].quoted && fields[i].text == values[i], "a written value changed", input);
  }
  require(fields.back().kind == Field::Kind::Number && fields.back().number == number,
          "a written number changed", input);
}

// A field with the keyring's prefix never comes back as its own text when no keyring answers,
// and a marker carries its key through the format unchanged.
void checkKeyringMarker(const QByteArray& input) {
  const QByteArray asMarker = settings::kKeyringMarkerPrefix + input;
  require(settings::passwordFromField(asMarker, nullptr).isEmpty(), "a marker read as text", input);
  const QString key = QString::fromUtf8(input);
  if (key.isEmpty()) return;
  const QByteArray marker = settings::keyringMarker(key);
  for (const char byte : {'"', ',', ' ', '\r', '\n'}) {
    require(!marker.contains(byte), "the marker does not fit one quoted field", input);
  }
  require(settings::keyringKeyOf(marker) == key, "a marker lost its key", input);
}

void checkPassword(const QByteArray& input) {
  const QByteArray asProtected = settings::kProtectedPrefix + input;
  for (const QByteArray& field : {input, asProtected}) {
    const auto plain = settings::unprotectPassword(field, kKey);
    const QByteArray restored = settings::restorePassword(field);
    if (!settings::isProtected(field)) {
      require(restored == field, "a plain password did not come back unchanged", input);
    } else {
      require(restored == plain.value_or(QByteArray()), "restore disagrees with unprotect", input);
    }
  }
  const QByteArray sealed = settings::protectPassword(input, kKey, kNonce);
  for (const char byte : {'"', ',', ' ', '\r', '\n'}) {
    require(!sealed.contains(byte), "the protected form does not fit one quoted field", input);
  }
  require(settings::unprotectPassword(sealed, kKey) == input, "sealed password lost", input);
  require(settings::restorePassword(sealed) == input, "restored password lost", input);
  checkKeyringMarker(input);
}

// A new file each time: truncating one in place makes ext4 flush it at close, which costs
// more than everything else the fuzzer does.
void writeFile(const char* name, const QByteArray& bytes) {
  ::unlink(name);
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 || ::write(fd, bytes.constData(), bytes.size()) != bytes.size() || ::close(fd) != 0) {
    std::perror(name);
    std::abort();
  }
}

// The private folder that holds the user key and the files read back; the fuzzer's own
// working directory (corpus, crash files) is left as it was given.
int privateFolder = -1;
int givenFolder = -1;

// The files as the program reads them from its working directory.
void checkFiles(const QByteArray& input, const std::vector<Field>& fields) {
  if (::fchdir(privateFolder) != 0) std::abort();
  writeFile(settings::kCheckValueFile, input);
  const bool checked = settings::readCheckValueChecked();
  require(checked == (!fields.empty() && settings::numberOf(fields.back()) == 1),
          "CheckValue.dat is not its last field", input);
  writeFile(settings::kMenuFile, input);
  const settings::Login login = settings::readMenu();
  require(!login.server.contains(QLatin1Char('\n')) && !login.user.contains(QLatin1Char('\n')),
          "a saved login holds a line break", input);
  if (::fchdir(givenFolder) != 0) std::abort();
}

void writeKeyFile(const std::string& folder) {
  const std::string keyFolder = folder + "/vantreo";
  const std::string keyFile = keyFolder + "/key";
  FILE* file = nullptr;
  if (::mkdir(keyFolder.c_str(), 0700) != 0 || !(file = std::fopen(keyFile.c_str(), "wb")) ||
      std::fwrite(kKey.constData(), 1, kKey.size(), file) !=
          static_cast<std::size_t>(kKey.size()) ||
      std::fclose(file) != 0 || ::chmod(keyFile.c_str(), 0600) != 0) {
    std::perror("fuzz key file");
    std::abort();
  }
}

}  // namespace

// A private folder under $TMPDIR, left behind for the caller to remove.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* temporary = std::getenv("TMPDIR");
  std::string folder =
      std::string(temporary && *temporary ? temporary : "/tmp") + "/vantreo-login-fuzz.XXXXXX";
  if (!::mkdtemp(folder.data())) {
    std::perror("fuzz folder");
    std::abort();
  }
  ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  writeKeyFile(folder);
  privateFolder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  givenFolder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (privateFolder < 0 || givenFolder < 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::vector<Field> fields = readFields(input);
  checkRoundTrip(input);
  checkPassword(input);
  checkFiles(input, fields);
  return 0;
}
