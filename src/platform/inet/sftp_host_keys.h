// SSH host keys: checked against the known_hosts files before anything is sent to log in.
#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/inet/known_hosts.h"
#include "platform/inet/server_address.h"
#include "platform/inet/wininet.h"

namespace inet {

// The key's facts from its blob as the server sent it; nullopt for a blob that is no key.
std::optional<ServerHostKey> hostKeyFacts(std::string_view blob, const ServerAddress& address);

// One connect's decision on the server's key, made in libcurl's key callback after the key
// exchange and before any log-in: a key the chosen known_hosts file holds for the server
// passes; any other ends the connect, and the window may ask the user and connect again.
// libcurl reads one file: the program's own when it names the server, else OpenSSH's.
class HostKeyCheck {
 public:
  HostKeyCheck(ServerAddress address, const SshFiles& files);

  // The file libcurl reads (CURLOPT_SSH_KNOWNHOSTS). It never writes it: the callback never
  // answers CURLKHSTAT_FINE_ADD_TO_FILE.
  const std::string& knownHostsFile() const { return file_; }
  // CURLOPT_SSH_KEYFUNCTION, with this object as CURLOPT_SSH_KEYDATA.
  static int onKey(CURL* curl, const curl_khkey* known, const curl_khkey* found, curl_khmatch match,
                   void* self);

  // After a connect that failed in the check: ERROR_INTERNET_SSH_HOST_KEY_UNKNOWN or _CHANGED,
  // else 0.
  DWORD refusal() const { return refusal_; }
  const ServerHostKey& key() const { return key_; }  // the key the server showed

 private:
  int decide(const curl_khkey* known, const curl_khkey* found, curl_khmatch match);

  ServerAddress address_;
  std::string file_;
  DWORD refusal_ = ERROR_SUCCESS;
  ServerHostKey key_;
};

}  // namespace inet
