// The operations every protocol engine offers: the WinInet boundary calls FTP and SFTP alike,
// and each engine's header checks itself against this list.
#pragma once

#include <chrono>
#include <concepts>
#include <string>

#include "platform/inet/connection_contract.h"
#include "platform/inet/local_files.h"
#include "platform/inet/partial_download.h"
#include "platform/inet/trace.h"
#include "platform/inet/wininet.h"

namespace inet {

// A concept rather than a base class: the boundary picks the engine once per call, and the
// engines' own calls stay direct.
template <typename Connection>
concept ProtocolConnection = requires(Connection& connection, const Connection& fixed,
                                      const std::string& name, DownloadTarget& target,
                                      UploadSource& source, TransferType type,
                                      const ListedFile& listed, LinkListing links, UploadMode mode,
                                      StoreTarget kind, DWORD permissions,
                                      std::chrono::milliseconds quiet) {
  { connection.logIn() } -> std::same_as<Outcome>;
  { connection.keepAlive(quiet) } -> std::same_as<Outcome>;
  { connection.changeDirectory(name) } -> std::same_as<Outcome>;
  { connection.list(links) } -> std::same_as<ListingResult>;
  { connection.retrieve(name, target, type) } -> std::same_as<Outcome>;
  { connection.retrieveResumable(name, target, type, listed) } -> std::same_as<Outcome>;
  { fixed.partialSource(name, listed) } -> std::same_as<PartialSource>;
  { connection.store(source, name, type, mode, kind) } -> std::same_as<Outcome>;
  { connection.makeDirectory(name) } -> std::same_as<Outcome>;
  { connection.removeDirectory(name) } -> std::same_as<Outcome>;
  { connection.deleteFile(name) } -> std::same_as<Outcome>;
  { connection.rename(name, name) } -> std::same_as<Outcome>;
  { connection.setPermissions(name, permissions) } -> std::same_as<Outcome>;
  { fixed.currentDirectory() } -> std::same_as<const std::string&>;
  { fixed.uploadLeftover() } -> std::same_as<const std::string&>;
  { fixed.security() } -> std::same_as<ConnectionSecurity>;
  { fixed.tracer() } -> std::same_as<const Tracer&>;
};

}  // namespace inet
