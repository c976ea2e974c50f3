// The table of opaque handles: sessions, connections and find handles, each on its parent.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/inet/engine_outcome.h"
#include "platform/inet/ftp_connection.h"
#include "platform/inet/sftp_connection.h"
#include "platform/inet/wininet.h"

namespace inet {

struct HandleObject {
  virtual ~HandleObject() = default;
  HINTERNET parent = 0;
};

struct SessionObject : HandleObject {
  ProxySetting proxy;
  std::map<std::string, std::string> pinnedKeys;  // by "host:port"; "" = store-verified TLS
  SshFiles sshFiles;
  std::map<std::string, std::string> passphrases;  // by private key file; never written anywhere
  std::mutex trustMutex;                           // guards the trusts, files and passphrases
  // Shared by the session's connections.
  std::shared_ptr<SharedListedSizes> listedSizes = std::make_shared<SharedListedSizes>();
};

struct ConnectionObject : HandleObject {
  std::unique_ptr<FtpConnection> ftp;  // one of the two
  std::unique_ptr<SftpConnection> sftp;
  std::mutex busy;  // one operation at a time on the control connection
};

struct FindObject : HandleObject {
  ListingEntries entries;
  std::size_t next = 0;
  Outcome end;  // what follows the last entry: success (no more files) or the break
  std::mutex busy;
};

class HandleTable {
 public:
  // 0 when the parent is gone (closed meanwhile) or no handle value is left.
  HINTERNET add(std::shared_ptr<HandleObject> object);
  std::shared_ptr<HandleObject> find(HINTERNET handle) const;
  bool hasFindOn(HINTERNET connection) const;
  // Takes the handle and everything hanging on it out of the table. The caller drops them
  // outside the table's lock: closing a connection waits for the server's goodbye.
  std::vector<std::shared_ptr<HandleObject>> remove(HINTERNET handle);

 private:
  void collect(HINTERNET handle, std::vector<std::shared_ptr<HandleObject>>& removed);

  mutable std::mutex mutex_;
  std::unordered_map<HINTERNET, std::shared_ptr<HandleObject>> objects_;
  HINTERNET next_ = 0x00CC0000;
};

}  // namespace inet
