// The checks before a Get or a Put: names the local folder or a command can't take, and the
// question before a download replaces a local file.
#include "transfer/checks.h"

#include <unistd.h>

#include "platform/text/escaped_utf8.h"
#include "platform/text/shown_text.h"
#include "platform/toolkit/local_folder.h"
#include "remote/file_details.h"

namespace transfer {

namespace {

// A name that would leave the local folder, or name the folder itself, can't be saved.
bool isSavableName(const QString& name) {
  return !name.contains(QLatin1Char('\\')) && name != QLatin1String(".") &&
         name != QLatin1String("..");
}

}  // namespace

bool Checks::mayGet(const QString& remotePath, const QString& entryName,
                    const QString& localFolder) const {
  if (!isSavableName(entryName)) {
    tell(
        QStringLiteral("\"%1\" can't be saved under its name in the local folder.").arg(entryName));
    return false;
  }
  if (holdsControlCharacter(remotePath)) {
    tell(QStringLiteral("\"%1\" can't be transferred: its name holds a line end or another "
                        "control character.")
             .arg(readableName(entryName)));
    return false;
  }
  const long longestName = ::pathconf(toAnsi(localFolder).c_str(), _PC_NAME_MAX);
  if (longestName > 0 && toAnsi(entryName).size() > static_cast<std::size_t>(longestName)) {
    tell(QStringLiteral("\"%1\" is too long a name for the local folder's file system.")
             .arg(readableName(entryName)));
    return false;
  }
  return confirmReplace(localFolder + QLatin1Char('/') + entryName);
}

// A download replaces the local file whole, so the user decides whether that file may go. A
// folder of that name is left for the download itself to refuse.
bool Checks::confirmReplace(const QString& localFile) const {
  const std::optional<toolkit::LocalEntry> existing = toolkit::localEntry(localFile);
  if (!existing || existing->isFolder) return true;
  const QString name = localFile.mid(localFile.lastIndexOf(QLatin1Char('/')) + 1);
  const QString question =
      QStringLiteral("Replace the existing %1 (%2)?")
          .arg(quotedName(name), remote::describeFile(existing->size, existing->modified));
  return msgBox_(question, toolkit::MsgButtons::YesNo) == toolkit::MsgAnswer::Yes;
}

bool Checks::mayPut(const QString& nodePath, const QString& fileName,
                    const QString& localFile) const {
  if (holdsControlCharacter(nodePath + fileName)) {
    tell(QStringLiteral("\"%1\" can't be transferred: its name or its folder's holds a line end "
                        "or another control character.")
             .arg(readableName(fileName)));
    return false;
  }
  if (!toolkit::isLocalFile(localFile)) {
    tell(QStringLiteral("\"%1\" is not a regular file (a device, a pipe, a socket, or a link to "
                        "one); it can't be put.")
             .arg(withReplacementMarks(fileName)));
    return false;
  }
  return true;
}

}  // namespace transfer
