// Telling a private key with a passphrase from one in clear, without the passphrase.
#include "platform/inet/ssh_private_keys.h"

#include <sodium.h>

#include <fstream>
#include <iterator>
#include <string_view>

namespace inet {

namespace {

constexpr std::size_t kHeadBytes = 4096;  // the cipher's name is in the first hundred bytes
constexpr std::string_view kOpensshBegin = "-----BEGIN OPENSSH PRIVATE KEY-----";
constexpr std::string_view kOpensshMagic("openssh-key-v1\0", 15);

// "openssh-key-v1\0", then the cipher's name as a 32-bit length and the name: "none" in clear.
bool opensshKeyHasCipher(std::string_view text) {
  text.remove_prefix(kOpensshBegin.size());
  std::string base64;
  for (const char c : text.substr(0, 200)) {
    if (c != '\n' && c != '\r') base64 += c;
  }
  base64.resize(base64.size() / 4 * 4);
  unsigned char bytes[160];
  std::size_t length = 0;
  const char* end = nullptr;  // stops at the first byte that is no base64
  sodium_base642bin(bytes, sizeof bytes, base64.data(), base64.size(), nullptr, &length, &end,
                    sodium_base64_VARIANT_ORIGINAL);
  const std::string_view head(reinterpret_cast<const char*>(bytes), length);
  if (!head.starts_with(kOpensshMagic) || head.size() < kOpensshMagic.size() + 8) return true;
  const std::string_view cipher = head.substr(kOpensshMagic.size() + 4, 4);
  return cipher != "none";
}

}  // namespace

KeyProtection keyProtection(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return KeyProtection::Missing;
  std::string head(kHeadBytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  const std::size_t begin = head.find(kOpensshBegin);
  if (begin != std::string::npos) {
    return opensshKeyHasCipher(std::string_view(head).substr(begin)) ? KeyProtection::Passphrase
                                                                     : KeyProtection::Plain;
  }
  if (head.find("-----BEGIN ") == std::string::npos) return KeyProtection::Missing;
  return head.find("ENCRYPTED") != std::string::npos ? KeyProtection::Passphrase
                                                     : KeyProtection::Plain;
}

KeyChoice chooseKeys(const std::vector<std::string>& files,
                     const std::map<std::string, std::string>& passphrases) {
  KeyChoice choice;
  for (const std::string& file : files) {
    const KeyProtection protection = keyProtection(file);
    if (protection == KeyProtection::Plain || passphrases.count(file) != 0) {
      if (protection != KeyProtection::Missing) choice.usable.push_back(file);
    } else if (protection == KeyProtection::Passphrase && !choice.wantsPassphrase) {
      choice.wantsPassphrase = file;
    }
  }
  return choice;
}

}  // namespace inet
