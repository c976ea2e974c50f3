// The desktop's keyring for the saved password, and the seam that lets a run go without one.
#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace settings {

// Every call returns within the keyring's time-out. A keyring that lets one call run out of
// time counts as absent for the rest of the run, so one start-up or close waits once at most.
class PasswordKeyring {
 public:
  virtual ~PasswordKeyring() = default;
  // A keyring is reachable now (and has not run out of time before in this run).
  virtual bool available() = 0;
  // The password kept under `key`; nullopt when there is none, access was refused or the
  // keyring is absent or did not answer in time.
  virtual std::optional<QString> read(const QString& key) = 0;
  virtual bool write(const QString& key, const QString& password) = 0;
  // True when no entry is left under `key` (also when there was none).
  virtual bool remove(const QString& key) = 0;
};

// The entries are kept under this name in the keyring.
constexpr const char* kKeyringService = "Vantreo";
constexpr std::chrono::milliseconds kKeyringTimeout{2000};

// The Secret Service on the session bus, reached through QtKeychain with its plain-text
// fallback off. Absent without a session bus, and where no Secret Service is running on it
// or can be started by it.
std::unique_ptr<PasswordKeyring> makeSecretServiceKeyring(
    std::chrono::milliseconds timeout = kKeyringTimeout);

}  // namespace settings
