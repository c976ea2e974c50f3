// Host key facts (OpenSSH's fingerprint form) and the decision in libcurl's key callback.
#include "platform/inet/sftp_host_keys.h"

#include <sodium.h>

#include "platform/inet/known_hosts.h"

namespace inet {

namespace {

constexpr std::size_t kMostKeyBytes = 16 << 10;  // an RSA key of 16384 bits is 2 KiB

std::string base64Of(std::string_view bytes, int variant) {
  std::string text(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), variant);
  text.resize(std::char_traits<char>::length(text.c_str()));
  return text;
}

std::optional<std::string> bytesOfBase64(std::string_view text) {
  std::string bytes(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// An SSH key blob starts with its type's name: a 32-bit big-endian length, then the name.
std::optional<std::string> keyTypeOfBlob(std::string_view blob) {
  if (blob.size() < 4) return std::nullopt;
  std::size_t length = 0;
  for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<unsigned char>(blob[i]);
  if (length == 0 || length > 64 || blob.size() < 4 + length) return std::nullopt;
  const std::string name(blob.substr(4, length));
  for (const char c : name) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '@' || c == '.';
    if (!plain) return std::nullopt;
  }
  return name;
}

// "SHA256:" and the unpadded base64 of the blob's SHA-256, as `ssh-keygen -l` shows it.
std::string fingerprintOf(std::string_view blob) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(blob.data()), blob.size());
  return "SHA256:" +
         base64Of(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest),
                  sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
}

}  // namespace

std::optional<ServerHostKey> hostKeyFacts(std::string_view blob, const ServerAddress& address) {
  const auto type = keyTypeOfBlob(blob);
  if (!type || blob.size() > kMostKeyBytes) return std::nullopt;
  ServerHostKey key;
  key.server = address.urlAuthority();
  key.host = address.host;
  key.port = address.port;
  key.keyType = *type;
  key.keyBase64 = base64Of(blob, sodium_base64_VARIANT_ORIGINAL);
  key.fingerprint = fingerprintOf(blob);
  return key;
}

HostKeyCheck::HostKeyCheck(ServerAddress address, const SshFiles& files)
    : address_(std::move(address)) {
  const bool ours = !files.knownHosts.empty() && namesServer(files.knownHosts, address_);
  file_ = ours || files.userKnownHosts.empty() ? files.knownHosts : files.userKnownHosts;
  // libcurl checks nothing without a file: one that does not exist holds no key.
  if (file_.empty()) file_ = "/nonexistent/vantreo/known_hosts";
}

int HostKeyCheck::onKey(CURL*, const curl_khkey* known, const curl_khkey* found, curl_khmatch match,
                        void* self) {
  try {
    return static_cast<HostKeyCheck*>(self)->decide(known, found, match);
  } catch (...) {
    return CURLKHSTAT_REJECT;  // no exception may cross libcurl's C frames
  }
}

// Never "add to file": libcurl would write the whole file it read, OpenSSH's own included.
int HostKeyCheck::decide(const curl_khkey* known, const curl_khkey* found, curl_khmatch match) {
  if (found == nullptr || found->key == nullptr) return CURLKHSTAT_REJECT;
  const auto blob = found->len > 0 ? std::optional<std::string>(std::string(found->key, found->len))
                                   : bytesOfBase64(found->key);
  const auto facts = blob ? hostKeyFacts(*blob, address_) : std::nullopt;
  if (!facts) return CURLKHSTAT_REJECT;
  key_ = *facts;
  if (match == CURLKHMATCH_OK) return CURLKHSTAT_FINE;
  if (match == CURLKHMATCH_MISMATCH) {
    refusal_ = ERROR_INTERNET_SSH_HOST_KEY_CHANGED;
    key_.knownHostsFile = file_;
    if (known != nullptr && known->key != nullptr && known->len == 0) {
      key_.knownHostsLine = lineHolding(file_, known->key);
    }
  } else {
    refusal_ = ERROR_INTERNET_SSH_HOST_KEY_UNKNOWN;
  }
  return CURLKHSTAT_REJECT;
}

}  // namespace inet
