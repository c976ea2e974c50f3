// What is checked before a Get or a Put starts: the names, and the local file a Get replaces.
#pragma once

#include <QString>

#include "platform/toolkit/message_box.h"

namespace transfer {

// Each check that fails tells the user why, once; nothing has reached the server by then.
class Checks {
 public:
  explicit Checks(toolkit::MsgBoxFunction msgBox) : msgBox_(std::move(msgBox)) {}

  // Before a Get of the tree path `remotePath`, whose last part is `entryName`, into
  // `localFolder`: the name can be saved there, and the user agrees to replace a file of that
  // name. True to go on.
  bool mayGet(const QString& remotePath, const QString& entryName,
              const QString& localFolder) const;
  // Before a Put of `localFile`, named `fileName`, into the folder of the tree path `nodePath`.
  bool mayPut(const QString& nodePath, const QString& fileName, const QString& localFile) const;

 private:
  bool confirmReplace(const QString& localFile) const;
  void tell(const QString& text) const { msgBox_(text, toolkit::MsgButtons::Ok); }

  toolkit::MsgBoxFunction msgBox_;
};

}  // namespace transfer
