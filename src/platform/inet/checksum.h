// Checksums of whole files: the server's, where it offers a command for them, and ours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace inet {

// How a server gives a file's checksum; the first it offers in this order is used.
enum class ChecksumCommand { None, HashSha256, HashSha1, XSha256, XSha1, XMd5 };

struct ChecksumWay {
  ChecksumCommand command;
  std::string_view feature;    // as FEAT lists it
  std::string_view algorithm;  // HASH's name for it, and OpenSSL's (without the dash)
  std::size_t hexLength;
};

// The row of `command`; None's has an empty algorithm.
const ChecksumWay& checksumWay(ChecksumCommand command);
// From one FEAT line (without its leading space): " HASH SHA-256*;SHA-1;MD5", " XSHA256".
ChecksumCommand strongerChecksum(ChecksumCommand known, std::string_view featLine);
// The hexadecimal checksum in a reply to HASH or an X command, lower case.
std::optional<std::string> checksumInReply(std::string_view reply, std::size_t hexLength);
// The checksum of the file's first `length` bytes (all of them by default), lower-case
// hexadecimal; nullopt when it can't be read.
std::optional<std::string> fileChecksum(int fd, std::string_view algorithm,
                                        std::uint64_t length = UINT64_MAX);

}  // namespace inet
