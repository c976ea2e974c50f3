// The question before a Get that could go on from a partial download, and the Get itself.
#include "transfer/resume.h"

#include "platform/text/escaped_utf8.h"
#include "platform/text/shown_text.h"

namespace transfer {

std::optional<inet::ListedFile> Resume::listedFile(const toolkit::NodeDetails& details) {
  // Zero is turned away along with negative sizes: an empty file has no part to go on from.
  // download() then uses the plain Get for both.
  if (details.size <= 0) return std::nullopt;
  inet::ListedFile listed{static_cast<std::uint64_t>(details.size), std::nullopt};
  // The marker for a missing date must not pass for a real time, so `modified` stays empty
  // instead.
  if (details.modified != toolkit::NodeDetails::kNoDate) listed.modified = details.modified;
  return listed;
}

std::optional<inet::PartialDownload> Resume::partialFor(inet::HINTERNET hConnect,
                                                        const std::string& remoteFile,
                                                        const std::string& localFile,
                                                        const inet::ListedFile& listed) const {
  inet::PartialDownload partial;
  if (!inet_.FtpFindPartialDownloadA(hConnect, remoteFile, localFile, listed, &partial)) {
    return std::nullopt;
  }
  return partial;
}

Resume::Choice Resume::ask(const QString& name, const inet::PartialDownload& partial) const {
  const QString text = QStringLiteral("An earlier download of %1 broke off: %2 of %3 received.")
                           .arg(quotedName(name), sizeText(qint64(partial.received)),
                                sizeText(qint64(partial.size)));
  // Any answer other than Yes or No counts as Cancel, so an unclear one neither resumes nor
  // discards what was received.
  switch (msgBox_(text, toolkit::MsgButtons::ResumeStartOver)) {
    case toolkit::MsgAnswer::Yes:
      return Choice::Resume;
    case toolkit::MsgAnswer::No:
      return Choice::StartOver;
    default:
      return Choice::Cancel;
  }
}

bool Resume::get(inet::HINTERNET hConnect, const std::string& remoteFile,
                 const std::string& localFile, const inet::ListedFile& listed, Choice choice,
                 inet::DWORD transferType) const {
  // Starting over uses the same resumable call, only without the flag. Cancel would start over
  // here too, so the caller has to stop on it beforehand, as download() does.
  const inet::DWORD flags = choice == Choice::Resume ? inet::FTP_FLAG_RESUME : 0;
  return inet_.FtpGetFileResumableA(hConnect, remoteFile, localFile, false,
                                    inet::FILE_FLAG_WRITE_THROUGH, transferType | flags, listed);
}

// The result has three states, and callers must test for null before reading the bool: null means
// that no transfer was tried, so the library's last error says nothing about this file, while
// false means that one was tried and failed.
std::optional<bool> Resume::download(inet::HINTERNET hConnect, const std::string& remoteFile,
                                     const std::string& localFile,
                                     const toolkit::NodeDetails& details,
                                     inet::DWORD transferType) const {
  const auto listed = listedFile(details);
  if (!listed) {
    return inet_.FtpGetFileA(hConnect, remoteFile, localFile, false, inet::FILE_FLAG_WRITE_THROUGH,
                             transferType, 0);
  }
  // Stands when nothing is kept, in which case no question is asked. With 200 of 500 bytes kept,
  // the user is asked, and Yes turns this into Resume, which makes get() add the flag.
  Choice choice = Choice::StartOver;
  if (const auto partial = partialFor(hConnect, remoteFile, localFile, *listed)) {
    choice = ask(fromAnsi(remoteFile), *partial);
    if (choice == Choice::Cancel) return std::nullopt;
  }
  return get(hConnect, remoteFile, localFile, *listed, choice, transferType);
}

}  // namespace transfer
