// Mapping a tree path to the server directory that it names.
#include "remote/remote_path.h"

#include "platform/text/escaped_utf8.h"
#include "platform/text/shown_text.h"

namespace remote {

namespace {

// The root's children come from the login directory, so every path below the root is
// relative to it, not to "/".
QString belowLoginDirectory(const QString& rest, QString login) {
  while (login.size() > 1 && login.endsWith(QLatin1Char('/'))) login.chop(1);
  // With the root as login directory the rest is already the server's path: "/pub" stays "/pub",
  // and nothing left over means "/".
  if (login.isEmpty() || login == QLatin1String("/"))
    return rest.isEmpty() ? QStringLiteral("/") : rest;
  if (rest.isEmpty()) return login;
  // The rest usually brings its own slash: login "/home/u" and rest "/pub" give "/home/u/pub".
  if (rest.startsWith(QLatin1Char('/'))) return login + rest;
  return login + QLatin1Char('/') + rest;
}

}  // namespace

QString serverDirectory(const QString& path, const QString& serverText,
                        const QString& loginDirectory) {
  if (!path.startsWith(serverText, Qt::CaseSensitive)) return path;
  return belowLoginDirectory(path.mid(serverText.size()), loginDirectory);
}

// Strips the login directory from the front and puts the server text in its place: with login
// "/home/u/", directory "/home/u/pub" becomes the server text followed by "/pub".
QString treePathOf(const QString& directory, const QString& serverText,
                   const QString& loginDirectory) {
  QString login = loginDirectory.isEmpty() ? QStringLiteral("/") : loginDirectory;
  while (login.size() > 1 && login.endsWith(QLatin1Char('/'))) login.chop(1);
  if (directory == login) return serverText;
  // The closing slash keeps "/home/u2" from passing as a folder below "/home/u". The root already
  // ends in one, and "//" would match no ordinary path.
  const QString prefix = login == QLatin1String("/") ? login : login + QLatin1Char('/');
  if (!directory.startsWith(prefix)) return {};
  return serverText + QLatin1Char('/') + directory.mid(prefix.size());
}

bool isPlainName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !holdsControlCharacter(name);
}

QString plainNameRule(const QString& name) {
  return QStringLiteral(
             "\"%1\" can't be a name: a name is not empty, \".\" or \"..\", and holds no "
             "\"/\", line end or other control character.")
      .arg(withReplacementMarks(readableName(name)));
}

QString nameOf(const toolkit::TreeNode& node) {
  const toolkit::TreeNode parent = node.parent();
  // The 1 skips the slash after the parent's path. Cutting at the last slash instead would shorten
  // a listed name such as "a/b" to "b".
  return parent ? node.text().mid(parent.text().size() + 1) : node.text();
}

}  // namespace remote
