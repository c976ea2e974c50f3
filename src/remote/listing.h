// The details of a listing beside its names: reading a directory's entries and making nodes.
#pragma once

#include <QList>
#include <QStringList>

#include "platform/inet/wininet.h"
#include "platform/toolkit/tree_view.h"

namespace remote {

// Each file's size and date, index-aligned with the names of the listing last read, for the
// tooltips of its nodes. Both calls run off the window's thread and touch no widget; the
// window's thread leaves the lists alone meanwhile.
class Listing {
 public:
  explicit Listing(inet::WinInet& inet) : inet_(inet) {}

  // The entry FtpFindFirstFile gave in `findData`, then the rest, into `names` and
  // `attributes`, which are replaced whole once the listing ends.
  void read(inet::HINTERNET hFind, inet::WIN32_FIND_DATA& findData, QStringList& names,
            QList<qint32>& attributes);
  // The nodes for the listing's entries, each with its picture and details.
  toolkit::PreparedChildren nodes(const QStringList& names, const QList<qint32>& attributes) const;
  void clear() { details_.clear(); }

 private:
  inet::WinInet& inet_;
  QList<toolkit::NodeDetails> details_;
};

}  // namespace remote
