// The user's private SSH keys: which of them a connect can use, and which want a passphrase.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace inet {

enum class KeyProtection { Missing, Plain, Passphrase };

// What the file holds: no readable key file, a key in clear, or one sealed with a passphrase
// (OpenSSH's own format with a cipher, or PEM marked ENCRYPTED). Only the file's head is read.
KeyProtection keyProtection(const std::string& file);

struct KeyChoice {
  std::vector<std::string> usable;  // in clear, or with their passphrase at hand; in order
  std::optional<std::string> wantsPassphrase;  // the first that has none at hand
};

KeyChoice chooseKeys(const std::vector<std::string>& files,
                     const std::map<std::string, std::string>& passphrases);

}  // namespace inet
