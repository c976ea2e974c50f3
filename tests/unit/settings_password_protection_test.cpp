// Unit tests of the password protection and the per-user key file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "settings/password_protection.h"
#include "support/temp_workdir.h"

namespace {

using settings::isProtected;
using settings::loadOrCreateUserKey;
using settings::protectPassword;
using settings::restorePassword;
using settings::unprotectPassword;

// Asked anew on each call, because the folder follows XDG_DATA_HOME and some tests change that
// midway.
QString keyPath() {
  return settings::userKeyFolder() + "/key";
}

// Returns -1 when there is no such path, which no real mode equals. The mask keeps the set-id and
// sticky bits, so a stray one fails a comparison with 0600 or 0700.
int modeOf(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

// Makes no folders, so the callers create the key folder first. The new file's mode depends on the
// umask; a test that cares sets it with chmod.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// The key folder lies inside workDir_, as KeyIsCreatedOncePrivately checks, so each test starts
// without a key.
class PasswordProtectionTest : public testing::Test {
 protected:
  TempWorkDir workDir_;
};

// Key and nonce all zero, message "test": the XSalsa20-Poly1305 output published with other
// libsodium bindings (MAC af99b493..., cipher b25bc88b), here behind the nonce in base64.
TEST_F(PasswordProtectionTest, KnownKeyAndNonceGiveKnownText) {
  // The sizes add up: 24 bytes of nonce, 16 of MAC and 4 of cipher text are 44 bytes, or 60 base64
  // characters with one `=` at the end.
  EXPECT_EQ(protectPassword("test", QByteArray(32, '\0'), QByteArray(24, '\0')),
            "vtp1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAr5m0k/Z7/SmfqSByQPuns7JbyIs=");
}

// One byte short in each case: the key must be 32 bytes and the nonce 24. An empty result can only
// mean failure, since a protected form has at least its prefix.
TEST_F(PasswordProtectionTest, WrongKeyOrNonceSizeGivesNothing) {
  EXPECT_TRUE(protectPassword("test", QByteArray(31, '\0'), QByteArray(24, '\0')).isEmpty());
  EXPECT_TRUE(protectPassword("test", QByteArray(32, '\0'), QByteArray(23, '\0')).isEmpty());
}

class RoundTripTest : public PasswordProtectionTest,
                      public testing::WithParamInterface<QByteArray> {};

TEST_P(RoundTripTest, ProtectedFormFitsOneQuotedFieldAndComesBack) {
  // Without a key argument the user's key is used, and the first call creates it.
  const QByteArray protectedForm = protectPassword(GetParam());
  ASSERT_TRUE(isProtected(protectedForm));
  // These would end the quoted field, split the line or be lost to a reader that trims.
  for (const char forbidden : {'"', '\r', '\n', ',', ' ', '\0'}) {
    EXPECT_FALSE(protectedForm.contains(forbidden)) << protectedForm.toStdString();
  }
  // A shorter password may turn up in random base64 by chance, and an empty one is contained in
  // any text.
  if (GetParam().size() >= 4) {
    EXPECT_FALSE(protectedForm.contains(GetParam()));
  }
  EXPECT_EQ(restorePassword(protectedForm), GetParam());
}

// The length is given for the value with a NUL inside, which would otherwise end there.
INSTANTIATE_TEST_SUITE_P(Passwords, RoundTripTest,
                         testing::Values(QByteArray(), QByteArray("a"),
                                         QByteArray("p\xc3\xa4sswort, with spaces "),
                                         QByteArray("q\"uote\r\nDELE f\0x", 17),
                                         QByteArray(1000, 'z')));

TEST_F(PasswordProtectionTest, SamePasswordProtectsDifferentlyEachTime) {
  // The key is the same for both calls; a fresh nonce each time makes the results differ.
  EXPECT_NE(protectPassword("secret"), protectPassword("secret"));
}

TEST_F(PasswordProtectionTest, WrongKeyRestoresEmpty) {
  const QByteArray protectedForm = protectPassword("secret");
  EXPECT_FALSE(unprotectPassword(protectedForm, QByteArray(32, '\x07')).has_value());
  // With the old key file gone, the next call makes a new random key, which can't open what the
  // old one closed.
  ASSERT_TRUE(QFile::remove(keyPath()));
  ASSERT_TRUE(loadOrCreateUserKey().has_value());  // another user's key, as it were
  EXPECT_EQ(restorePassword(protectedForm), QByteArray());
}

struct TamperCase {
  const char* name;
  QByteArray (*tamper)(QByteArray payload);  // payload: nonce || MAC || cipher text
};

// Flipping one bit always changes the byte and keeps the length, so the damage is found by the MAC
// and not by a size check.
QByteArray flipByte(QByteArray payload, qsizetype at) {
  payload[at] = static_cast<char>(payload[at] ^ 0x01);
  return payload;
}

class TamperTest : public PasswordProtectionTest, public testing::WithParamInterface<TamperCase> {};

TEST_P(TamperTest, DamagedProtectedFieldRestoresEmpty) {
  // A fixed key and nonce keep the key file out of this test.
  const QByteArray key(32, '\x2a');
  const QByteArray good = protectPassword("secret", key, QByteArray(24, '\x11'));
  // Skips the five characters of `vtp1:`.
  const QByteArray payload = QByteArray::fromBase64(good.mid(5));
  const QByteArray bad = "vtp1:" + GetParam().tamper(payload).toBase64();
  // The undamaged form must open with the same key, or the failure below would prove nothing.
  ASSERT_EQ(unprotectPassword(good, key), QByteArray("secret"));
  EXPECT_FALSE(unprotectPassword(bad, key).has_value());
}

// In the payload the nonce fills bytes 0 to 23, the MAC 24 to 39, and the six cipher bytes of
// `secret` 40 to 45. So 3, 24 and size - 1 hit one part each, and 39 bytes are one fewer than
// nonce and MAC need.
const TamperCase kTamperCases[] = {
    {"FlippedNonceByte", [](QByteArray p) { return flipByte(p, 3); }},
    {"FlippedMacByte", [](QByteArray p) { return flipByte(p, 24); }},
    {"FlippedCipherByte", [](QByteArray p) { return flipByte(p, p.size() - 1); }},
    {"CipherCut", [](QByteArray p) { return p.left(p.size() - 1); }},
    {"ShorterThanNonceAndMac", [](QByteArray p) { return p.left(39); }},
    {"Nothing", [](QByteArray) { return QByteArray(); }},
};

INSTANTIATE_TEST_SUITE_P(Table, TamperTest, testing::ValuesIn(kTamperCases),
                         [](const auto& info) { return info.param.name; });

TEST_F(PasswordProtectionTest, UndecodableProtectedFieldsRestoreEmpty) {
  // With a key in place, an empty result comes from the field and not from a missing key.
  ASSERT_TRUE(loadOrCreateUserKey().has_value());
  QByteArray flipped = protectPassword("secret");
  // Index 10 is the sixth base64 character, inside the nonce. Swapping it for another valid letter
  // leaves text that decodes but no longer passes the MAC.
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
  for (const QByteArray& field :
       {QByteArray("vtp1:"), QByteArray("vtp1:!!!!"), QByteArray("vtp1:secret"), flipped}) {
    EXPECT_EQ(restorePassword(field), QByteArray()) << field.toStdString();
  }
}

TEST_F(PasswordProtectionTest, PlainFieldOfAnOlderFileIsTakenUnchanged) {
  // Only the exact prefix, colon included and at the very start, marks a protected field. Anything
  // near it is taken as a plain password.
  for (const QByteArray& field : {QByteArray("secret"), QByteArray(), QByteArray("vtp1"),
                                  QByteArray("VTP1:abc"), QByteArray(" vtp1:abc")}) {
    EXPECT_FALSE(isProtected(field));
    EXPECT_EQ(restorePassword(field), field);
  }
}

TEST_F(PasswordProtectionTest, KeyIsCreatedOncePrivately) {
  const auto first = loadOrCreateUserKey();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->size(), 32);
  EXPECT_EQ(settings::userKeyFolder(), workDir_.path() + "/data/vantreo");
  EXPECT_EQ(modeOf(settings::userKeyFolder()), 0700);
  EXPECT_EQ(modeOf(keyPath()), 0600);
  QFile file(keyPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), *first);
  EXPECT_EQ(loadOrCreateUserKey(), first);
  // The key must be the only entry, so creating it may leave no temporary file behind.
  EXPECT_EQ(QDir(settings::userKeyFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList{"key"});
}

TEST_F(PasswordProtectionTest, LooseFolderAndKeyFileAreTightened) {
  ASSERT_TRUE(QDir().mkpath(settings::userKeyFolder()));
  // Set by hand because the umask could already have made the folder private.
  ASSERT_EQ(::chmod(QFile::encodeName(settings::userKeyFolder()).constData(), 0755), 0);
  writeFile(keyPath(), QByteArray(32, '\x05'));
  ASSERT_EQ(::chmod(QFile::encodeName(keyPath()).constData(), 0644), 0);
  // The key's bytes must survive the tightening: a new key would make the passwords saved so far
  // unreadable.
  EXPECT_EQ(loadOrCreateUserKey(), QByteArray(32, '\x05'));
  EXPECT_EQ(modeOf(settings::userKeyFolder()), 0700);
  EXPECT_EQ(modeOf(keyPath()), 0600);
}

TEST_F(PasswordProtectionTest, KeyFileOfWrongSizeIsLeftAloneAndUnusable) {
  ASSERT_TRUE(QDir().mkpath(settings::userKeyFolder()));
  // One byte short of a key. It must be neither used nor replaced, so the size is checked again at
  // the end.
  writeFile(keyPath(), QByteArray(31, '\x05'));
  EXPECT_FALSE(loadOrCreateUserKey().has_value());
  EXPECT_TRUE(protectPassword("secret").isEmpty());
  EXPECT_EQ(QFileInfo(keyPath()).size(), 31);
}

TEST_F(PasswordProtectionTest, NoKeyWhenTheFolderCannotBeMade) {
  // A regular file in the middle of the path stops the folder from being made, for root as well.
  writeFile(workDir_.path() + "/file", "x");
  qputenv("XDG_DATA_HOME", QFile::encodeName(workDir_.path() + "/file/data"));
  EXPECT_FALSE(loadOrCreateUserKey().has_value());
  EXPECT_TRUE(protectPassword("secret").isEmpty());
}

TEST_F(PasswordProtectionTest, RestoringMakesNoKey) {
  // Passing a key to protectPassword keeps it from creating one, so a key file found afterwards
  // could only come from restorePassword.
  EXPECT_EQ(
      restorePassword(protectPassword("secret", QByteArray(32, '\x01'), QByteArray(24, '\x02'))),
      QByteArray());
  EXPECT_FALSE(QFileInfo::exists(keyPath()));
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // The old state is read in the initialisers, before the body overwrites the variable.
  ScopedEnv(const char* name, const QByteArray& value)
      : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name, value);
  }
  // A variable that wasn't set is removed again, not left behind as an empty one.
  ~ScopedEnv() { wasSet_ ? qputenv(name_, old_) : qunsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive the object, as a string literal does.
  const char* name_;
  bool wasSet_;
  QByteArray old_;
};

// Without a usable XDG_DATA_HOME the key lives under the home folder.
TEST_F(PasswordProtectionTest, KeyFolderFallsBackToHome) {
  const ScopedEnv home("HOME", QFile::encodeName(workDir_.path() + "/home"));
  // An empty or relative XDG_DATA_HOME counts as not set; the unset case follows after the loop.
  for (const char* dataHome : {"", "relative/data"}) {
    qputenv("XDG_DATA_HOME", dataHome);
    EXPECT_EQ(settings::userKeyFolder(), workDir_.path() + "/home/.local/share/vantreo");
  }
  qunsetenv("XDG_DATA_HOME");
  // Also shows that missing parent folders are made, since nothing has created home/.local/share
  // before.
  EXPECT_TRUE(loadOrCreateUserKey().has_value());
  EXPECT_TRUE(QFileInfo::exists(workDir_.path() + "/home/.local/share/vantreo/key"));
}

}  // namespace
