// What the FTP and SFTP engines share: a connection's settings, the upload and listing types
// their operations take and give, and the names of an upload's temporary files.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/inet/curl_wininet.h"
#include "platform/inet/engine_outcome.h"
#include "platform/inet/listed_sizes.h"
#include "platform/inet/listing_parser.h"
#include "platform/inet/server_address.h"

namespace inet {

struct ProxySetting {
  enum class Mode { Direct, Given, FromEnvironment };
  Mode mode = Mode::Direct;
  std::string text;  // for Given
};

enum class DataConnection { Passive, Active };
enum class UploadMode { Plain, Resumable };

// Whether an upload's target may exist: a new one goes straight to its name.
enum class StoreTarget { MayExist, New, Shorter };

// How a connection uses TLS. The caller's trust for the server decides the mode.
enum class TlsMode {
  Offered,   // explicit TLS when the server offers AUTH TLS, clear text when it offers none
  Required,  // explicit TLS, refused when the server offers none
  Implicit,  // ftps://: TLS from the first byte
};

struct TlsSettings {
  using Mode = TlsMode;
  Mode mode = Mode::Offered;
  std::string pinnedKey;  // "sha256//..."; empty: the system's store verifies the certificate
};

struct ConnectionSettings {
  ServerAddress address;
  std::string user;
  std::string password;
  DataConnection dataConnection = DataConnection::Passive;
  ProxySetting proxy;
  TlsSettings tls;
  EngineTimeouts timeouts;
  TraceSink trace;  // every connection made with these settings reports to it
  EngineLimits limits;
  std::shared_ptr<SharedListedSizes> listedSizes;  // the session's; null: the connection's own
};

// ".vantreo-upload-" and eight random letters or digits: an upload's name until it is whole.
std::string temporaryUploadName();
// The same for every upload of one local file to one target (`key` names both), so the next
// one finds what a broken one left.
std::string resumableUploadName(std::string_view key);

// A deque, not a vector: a large folder's entries stay where they were put as more arrive, where
// a vector would move them to a block twice the size, again and again, each time fresh memory.
using ListingEntries = std::deque<ListingEntry>;

// Some servers' MLSD (pyftpdlib's) shows a link to a folder as the folder; a LIST shows the link.
enum class LinkListing { AsServerShows, AsLinks };

struct [[nodiscard]] ListingResult {
  ListingEntries entries;  // what arrived, also when the listing broke off
  Outcome end;             // success, or why the listing broke off
};

}  // namespace inet
