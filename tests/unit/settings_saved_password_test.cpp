// Unit tests of the third field of Menu.dat: the keyring's marker and its entry keys.
#include <gtest/gtest.h>

#include "settings/password_protection.h"
#include "settings/saved_password.h"
#include "support/temp_workdir.h"

namespace {

using settings::keyringKey;
using settings::keyringKeyOf;
using settings::keyringMarker;
using settings::passwordFromField;

struct KeyCase {
  const char* server;
  const char* user;
  const char* key;
};

// Two logins never share an entry: the "@" and ":" of a user name are encoded.
TEST(KeyringKey, NamesTheServerAndTheUser) {
  const KeyCase cases[] = {
      {"ftp.example.com", "alice", "ftp://alice@ftp.example.com"},
      {"b@c", "a", "ftp://a@b@c"},
      {"c", "a@b", "ftp://a%40b@c"},
      {"[::1]:2121", "a:b c", "ftp://a%3Ab%20c@[::1]:2121"},
      {"", "", "ftp://@"},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(keyringKey(c.server, c.user), c.key) << c.server << " " << c.user;
  }
}

TEST(KeyringMarker, HoldsTheKeyAndNothingTheFormatCannotCarry) {
  for (const QString& key : {QString("ftp://alice@srv"), QString::fromUtf8("ftp://J\xc3\xbcrgen@h"),
                             QString("ftp://a%40b@c:21")}) {
    const QByteArray marker = keyringMarker(key);
    EXPECT_TRUE(marker.startsWith("vtk1:"));
    EXPECT_FALSE(settings::isProtected(marker)) << "told apart from the sealed form";
    for (const char forbidden : {'"', '\r', '\n', ',', ' ', '\0'}) {
      EXPECT_FALSE(marker.contains(forbidden)) << marker.toStdString();
    }
    EXPECT_EQ(keyringKeyOf(marker), key);
  }
}

TEST(KeyringMarker, OtherFieldsAreNoMarker) {
  for (const QByteArray& field : {QByteArray(), QByteArray("secret"), QByteArray("vtp1:AAAA"),
                                  QByteArray("vtk1:"), QByteArray("vtk1:not base64!")}) {
    EXPECT_EQ(keyringKeyOf(field), std::nullopt) << field.toStdString();
  }
}

// Without a keyring to ask, a marker gives no password, never the marker's own text; the other
// forms read as before.
TEST(PasswordFromField, WithoutAKeyring) {
  TempWorkDir workDir;
  EXPECT_EQ(passwordFromField(keyringMarker("ftp://u@s"), nullptr), "");
  EXPECT_EQ(passwordFromField("vtk1:not base64!", nullptr), "");
  EXPECT_EQ(passwordFromField(settings::protectPassword("sealed"), nullptr), "sealed");
  EXPECT_EQ(passwordFromField("plain, old", nullptr), "plain, old");
}

}  // namespace
