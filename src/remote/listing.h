// The details of a listing beside its names: reading a directory's entries and making nodes.
#pragma once

#include <QList>
#include <QStringList>

#include "platform/inet/wininet_helpers.h"
#include "platform/toolkit/tree_view.h"

namespace remote {

// Each file's size and date, index-aligned with the names of the listing last read, for the
// tooltips of its nodes. Both calls run off the window's thread and touch no widget; the
// window's thread leaves the lists alone meanwhile.
class Listing {
 public:
  // The entry at hand, then the rest, into `names` and `attributes`, which are replaced whole
  // once the listing ends.
  void read(inet::FolderEntries& entries, QStringList& names, QList<qint32>& attributes);
  // The nodes for the listing's entries, each with its kind and details.
  toolkit::PreparedChildren nodes(const QStringList& names, const QList<qint32>& attributes) const;
  void clear() { details_.clear(); }

 private:
  QList<toolkit::NodeDetails> details_;
};

}  // namespace remote
