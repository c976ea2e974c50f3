// Server checksum commands (HASH, XSHA256, XSHA1, XMD5) and the same checksums of local files.
#include "platform/inet/checksum.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <vector>

namespace inet {

namespace {

// Strongest first: a server offering several is asked the strongest.
constexpr std::array kWays = {
    ChecksumWay{ChecksumCommand::HashSha256, "HASH", "SHA-256", 64},
    ChecksumWay{ChecksumCommand::HashSha1, "HASH", "SHA-1", 40},
    ChecksumWay{ChecksumCommand::XSha256, "XSHA256", "SHA-256", 64},
    ChecksumWay{ChecksumCommand::XSha1, "XSHA1", "SHA-1", 40},
    ChecksumWay{ChecksumCommand::XMd5, "XMD5", "MD5", 32},
};
constexpr ChecksumWay kNone{ChecksumCommand::None, "", "", 0};

std::string upper(std::string_view text) {
  std::string result(text);
  // The cast matters: toupper is undefined for a negative char, which a byte above 127 can be.
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// The position in kWays, so a lower rank is stronger. None has no row and gets kWays.size(), which
// ranks it weaker than every real command.
std::size_t rank(ChecksumCommand command) {
  const auto found = std::find_if(kWays.begin(), kWays.end(),
                                  [&](const ChecksumWay& way) { return way.command == command; });
  return static_cast<std::size_t>(found - kWays.begin());
}

// `name` must already be upper case, as the features in kWays are. An X command needs only its
// name; HASH must also list the row's algorithm.
bool offers(const ChecksumWay& way, std::string_view name, std::string_view arguments) {
  if (name != way.feature) return false;
  if (way.feature != "HASH") return true;
  // "SHA-256*;SHA-1;MD5": the star marks the algorithm in use.
  const std::string listed = upper(arguments);
  std::size_t start = 0;
  // With "SHA-1;" the second pass starts at 6, the text's size, and sees an empty item; start then
  // becomes 7 and the loop ends.
  while (start <= listed.size()) {
    std::size_t end = listed.find(';', start);
    if (end == std::string::npos) end = listed.size();
    std::string_view item = std::string_view(listed).substr(start, end - start);
    if (item.ends_with('*')) item.remove_suffix(1);
    if (item == way.algorithm) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

const ChecksumWay& checksumWay(ChecksumCommand command) {
  const std::size_t at = rank(command);
  return at < kWays.size() ? kWays[at] : kNone;
}

// Meant to be fed line after line, each result passed back as `known`. Only a lower rank replaces
// it: with XSha256 known (rank 2), "HASH SHA-1;MD5" gives HashSha1 (rank 1), while "XMD5" (rank 4)
// changes nothing.
ChecksumCommand strongerChecksum(ChecksumCommand known, std::string_view featLine) {
  while (featLine.starts_with(' ')) featLine.remove_prefix(1);
  const std::size_t space = featLine.find(' ');
  const std::string name = upper(featLine.substr(0, space));
  const std::string_view arguments =
      space == std::string_view::npos ? std::string_view() : featLine.substr(space + 1);
  for (const ChecksumWay& way : kWays) {
    if (rank(way.command) < rank(known) && offers(way, name, arguments)) return way.command;
  }
  return known;
}

// Takes the first token of exactly `hexLength` hexadecimal digits, so the reply code and other
// fields of different length are passed over. A reply that doesn't start with 2 gives nullopt.
std::optional<std::string> checksumInReply(std::string_view reply, std::size_t hexLength) {
  if (!reply.starts_with('2')) return std::nullopt;
  std::size_t start = 0;
  while (start < reply.size()) {
    std::size_t end = reply.find_first_of(" \r\n", start);
    if (end == std::string_view::npos) end = reply.size();
    const std::string_view token = reply.substr(start, end - start);
    if (token.size() == hexLength && std::all_of(token.begin(), token.end(), [](char c) {
          return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        })) {
      std::string lower(token);
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return lower;
    }
    start = end + 1;
  }
  return std::nullopt;
}

// pread leaves the descriptor's own file position alone, so a caller may go on using it.
std::optional<std::string> fileChecksum(int fd, std::string_view algorithm, std::uint64_t length) {
  std::string name(algorithm);
  std::erase(name, '-');  // OpenSSL's names: SHA256, SHA1, MD5
  const EVP_MD* md = EVP_get_digestbyname(name.c_str());
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
  if (md == nullptr || !context || EVP_DigestInit_ex(context.get(), md, nullptr) != 1) {
    return std::nullopt;
  }
  std::vector<char> buffer(1 << 20);
  std::uint64_t offset = 0;
  while (offset < length) {
    // The last read is cut to what remains: for a length of 2,500,000, full reads take 1,048,576
    // bytes twice, then 402,848.
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - offset));
    const ssize_t got = ::pread(fd, buffer.data(), wanted, static_cast<off_t>(offset));
    if (got < 0) return std::nullopt;
    // The file's end stops the loop before `length` is reached, which is what lets the default
    // UINT64_MAX mean the whole file.
    if (got == 0) break;
    EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got));
    offset += static_cast<std::uint64_t>(got);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &digestLength) != 1) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < digestLength; ++i) {
    // High four bits first, so byte 0xAF becomes "af", the same lower case that checksumInReply()
    // returns, and the two strings compare directly.
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

}  // namespace inet
