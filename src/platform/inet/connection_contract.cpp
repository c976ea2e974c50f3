// The names of an upload's temporary files, alike for FTP and SFTP.
#include "platform/inet/connection_contract.h"

#include <random>
#include <utility>

#include "platform/inet/partial_download.h"

namespace inet {

namespace {

// ".vantreo-upload-" and eight letters, each from the next number `next` gives.
template <typename Next>
std::string uploadName(Next next) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = ".vantreo-upload-";
  for (int i = 0; i < 8; ++i) name += kLetters[next() % 36];
  return name;
}

}  // namespace

// Unique enough in one folder: 36^8 names.
std::string temporaryUploadName() {
  std::random_device random;
  return uploadName([&] { return random(); });
}

std::string resumableUploadName(std::string_view key) {
  std::uint64_t hash = stableHash(key);
  return uploadName([&] { return std::exchange(hash, hash / 36); });
}

}  // namespace inet
