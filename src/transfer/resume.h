// Going on with a download from what an earlier one of the same file kept.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "platform/inet/wininet.h"
#include "platform/toolkit/message_box.h"
#include "platform/toolkit/tree_nodes.h"

namespace transfer {

// A download that broke off keeps what arrived beside its target; the next one of the same
// remote file (same server, path, size and date as listed) may go on from there. The pieces
// are apart so that a batch can ask once for many files and resume each.
class Resume {
 public:
  enum class Choice { Resume, StartOver, Cancel };

  Resume(inet::WinInet& inet, toolkit::MsgBoxFunction msgBox)
      : inet_(inet), msgBox_(std::move(msgBox)) {}

  // The remote file as its node shows it; none for a node without a size (nothing to resume).
  static std::optional<inet::ListedFile> listedFile(const toolkit::NodeDetails& details);
  // What is kept for `localFile` of `remoteFile` (named as in a Get, after the folder change).
  std::optional<inet::PartialDownload> partialFor(inet::HINTERNET hConnect,
                                                  const std::string& remoteFile,
                                                  const std::string& localFile,
                                                  const inet::ListedFile& listed) const;
  // Asks whether to go on from `partial` of the file `name`.
  Choice ask(const QString& name, const inet::PartialDownload& partial) const;
  // The download itself, going on from the partial file or starting over; the library's last
  // error tells why it failed.
  bool get(inet::HINTERNET hConnect, const std::string& remoteFile, const std::string& localFile,
           const inet::ListedFile& listed, Choice choice, inet::DWORD transferType) const;
  // A Get of one file: asks where a partial is kept, then downloads. Null when the user
  // cancelled at the question; else whether the file was copied.
  std::optional<bool> download(inet::HINTERNET hConnect, const std::string& remoteFile,
                               const std::string& localFile, const toolkit::NodeDetails& details,
                               inet::DWORD transferType) const;

 private:
  inet::WinInet& inet_;
  toolkit::MsgBoxFunction msgBox_;
};

}  // namespace transfer
