// SSH host key facts, known_hosts lines and private key files, without a server.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "platform/inet/sftp_connection.h"
#include "platform/inet/sftp_host_keys.h"
#include "platform/inet/ssh_private_keys.h"

namespace {

// Made with ssh-keygen -t ed25519; `ssh-keygen -l` gave the fingerprint.
constexpr const char* kKey = "AAAAC3NzaC1lZDI1NTE5AAAAID/a1vQfqPAgZEfUQ6WDXbsWgTLdX8y202etoSDWTNNQ";
constexpr const char* kFingerprint = "SHA256:DSaJB3decn9i0saXRV0MFDaEaYFpyzmjttDNYuV/4Dc";

constexpr const char* kPlainKey =
    "-----BEGIN OPENSSH PRIVATE KEY-----\n"
    "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW\n"
    "QyNTUxOQAAACA/2tb0H6jwIGRH1EOlg127FoEy3V/MttNnraEg1kzTUAAAAIgzcqmfM3Kp\n"
    "nwAAAAtzc2gtZWQyNTUxOQAAACA/2tb0H6jwIGRH1EOlg127FoEy3V/MttNnraEg1kzTUA\n"
    "AAAEA/ptOGrESQKoizuB2cc1t4IpDc4C5VW5UQrSggpz2q3D/a1vQfqPAgZEfUQ6WDXbsW\n"
    "gTLdX8y202etoSDWTNNQAAAAAAECAwQF\n"
    "-----END OPENSSH PRIVATE KEY-----\n";
constexpr const char* kSealedKey =
    "-----BEGIN OPENSSH PRIVATE KEY-----\n"
    "b3BlbnNzaC1rZXktdjEAAAAACmFlczI1Ni1jdHIAAAAGYmNyeXB0AAAAGAAAABDE2OiR07\n"
    "e/Edz2txVTh2PbAAAAEAAAAAEAAAAzAAAAC3NzaC1lZDI1NTE5AAAAIERFODsVNzQFkB4y\n"
    "2iQI1eNK3iH1Bn99CbVFUUOVRWRmAAAAkHYhzKq7wAz2F2C8HkkSSGC1A7ccXV6sVjw6SD\n"
    "-----END OPENSSH PRIVATE KEY-----\n";
constexpr const char* kSealedPem =
    "-----BEGIN ENCRYPTED PRIVATE KEY-----\n"
    "MIIBvTBXBgkqhkiG9w0BBQ0wSjApBgkqhkiG9w0BBQwwHAQIVpAvkqVFB/sCAggA\n"
    "-----END ENCRYPTED PRIVATE KEY-----\n";

std::string blobOf(const std::string& base64) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned bits = 0;
  int count = 0;
  for (const char c : base64) {
    if (c == '=') break;
    bits = (bits << 6) | static_cast<unsigned>(kAlphabet.find(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return bytes;
}

TEST(SshHostKeys, FactsNameTheTypeAndOpensshsFingerprint) {
  const inet::ServerAddress address{"127.0.0.1", 2222};
  const auto key = inet::hostKeyFacts(blobOf(kKey), address);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->server, "127.0.0.1:2222");
  EXPECT_EQ(key->keyType, "ssh-ed25519");
  EXPECT_EQ(key->keyBase64, kKey);
  EXPECT_EQ(key->fingerprint, kFingerprint);
  EXPECT_FALSE(inet::hostKeyFacts("", address));
  EXPECT_FALSE(inet::hostKeyFacts(std::string("\0\0\0\x20ssh", 7), address));
  EXPECT_FALSE(inet::hostKeyFacts(std::string("\0\0\0\x03a b", 7), address));
}

TEST(SshHostKeys, KnownHostsLinesNameTheServerByHostAndPort) {
  QTemporaryDir folder;
  const std::string file = folder.filePath("known_hosts").toStdString();
  std::ofstream(file) << "# [10.0.0.1]:2222 in a comment\n"
                      << "@revoked [10.0.0.2]:2222 ssh-ed25519 " << kKey << "\n"
                      << "|1|c2FsdA==|aGFzaA== ssh-ed25519 " << kKey << "\n"
                      << "other,[10.0.0.3]:2222 ssh-ed25519 " << kKey << "\n"
                      << "10.0.0.4 ssh-ed25519 AAAAkey\n";
  const struct {
    inet::ServerAddress address;
    bool named;
  } rows[] = {
      {{"10.0.0.1", 2222}, false}, {{"10.0.0.2", 2222}, false}, {{"10.0.0.3", 2222}, true},
      {{"10.0.0.3", 22}, false},   {{"10.0.0.4", 22}, true},    {{"10.0.0.4", 2222}, false},
      {{"other", 22}, true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(inet::namesServer(file, row.address), row.named) << row.address.urlAuthority();
  }
  EXPECT_EQ(inet::lineHolding(file, kKey), 3);  // the revoked line holds no trusted key
  EXPECT_EQ(inet::lineHolding(file, "AAAAkey"), 5);
  EXPECT_EQ(inet::lineHolding(file, "AAAAnone"), 0);
  EXPECT_FALSE(inet::namesServer(folder.filePath("missing").toStdString(), {"10.0.0.4", 22}));
}

TEST(SshPrivateKeys, AKeyWithAPassphraseIsToldFromOneInClear) {
  QTemporaryDir folder;
  const auto write = [&](const char* name, const char* text) {
    const std::string path = folder.filePath(name).toStdString();
    std::ofstream(path) << text;
    return path;
  };
  const std::string plain = write("plain", kPlainKey);
  const std::string sealed = write("sealed", kSealedKey);
  const std::string pem = write("pem", kSealedPem);
  const std::string junk = write("junk", "not a key");
  EXPECT_EQ(inet::keyProtection(plain), inet::KeyProtection::Plain);
  EXPECT_EQ(inet::keyProtection(sealed), inet::KeyProtection::Passphrase);
  EXPECT_EQ(inet::keyProtection(pem), inet::KeyProtection::Passphrase);
  EXPECT_EQ(inet::keyProtection(junk), inet::KeyProtection::Missing);
  EXPECT_EQ(inet::keyProtection(folder.filePath("none").toStdString()),
            inet::KeyProtection::Missing);
  const inet::KeyChoice without = inet::chooseKeys({junk, sealed, plain, pem}, {});
  EXPECT_EQ(without.usable, std::vector<std::string>{plain});
  EXPECT_EQ(without.wantsPassphrase, sealed);
  const inet::KeyChoice with = inet::chooseKeys({sealed, plain, pem}, {{sealed, "pw"}});
  EXPECT_EQ(with.usable, (std::vector<std::string>{sealed, plain}));
  EXPECT_EQ(with.wantsPassphrase, pem);
}

TEST(SftpQuotes, APathIsQuotedWholeWithItsQuotesAndBackslashesEscaped) {
  EXPECT_EQ(inet::quotedSftpPath("/a b/c"), "\"/a b/c\"");
  EXPECT_EQ(inet::quotedSftpPath("/say \"hi\"\\"), "\"/say \\\"hi\\\"\\\\\"");
  EXPECT_EQ(inet::quotedSftpPath("/caf\xe9"), "\"/caf\xe9\"");
}

}  // namespace
