// What a drag carries: local paths as file URLs, and the remote tree's node keys.
#include "platform/toolkit/drag_data.h"

#include <QDataStream>
#include <QIODevice>
#include <QUrl>

#include "platform/text/escaped_utf8.h"

namespace toolkit {

namespace {

const QString kUriListFormat = QStringLiteral("text/uri-list");

// A line of text/uri-list that names a local file, as its lossless path; none otherwise. A
// file URL names this machine by no host or by "localhost".
std::optional<QString> localPathOfLine(const QByteArray& line) {
  const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("file")) return std::nullopt;
  if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) return std::nullopt;
  if (url.hasQuery() || url.hasFragment()) return std::nullopt;
  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  if (!bytes.startsWith('/') || bytes.contains('\0')) return std::nullopt;
  return fromAnsi(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace

void setLocalPaths(QMimeData& data, const QStringList& paths) {
  QByteArray list;
  for (const QString& path : paths) {
    const std::string bytes = toAnsi(path);
    list += "file://" +
            QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toPercentEncoding("/") +
            "\r\n";
  }
  data.setData(kUriListFormat, list);
}

std::optional<QStringList> localPathsIn(const QMimeData& data) {
  if (!data.hasFormat(kUriListFormat)) return std::nullopt;
  QStringList paths;
  for (QByteArray line : data.data(kUriListFormat).split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;  // comments are allowed in the list
    const std::optional<QString> path = localPathOfLine(line);
    if (!path) return std::nullopt;
    paths << *path;
  }
  if (paths.isEmpty()) return std::nullopt;
  return paths;
}

void setTreeKeys(QMimeData& data, const QStringList& keys) {
  QByteArray bytes;
  QDataStream stream(&bytes, QIODevice::WriteOnly);
  stream << keys;
  data.setData(QString::fromLatin1(kTreeKeysFormat), bytes);
}

std::optional<QStringList> treeKeysIn(const QMimeData& data) {
  const QString format = QString::fromLatin1(kTreeKeysFormat);
  if (!data.hasFormat(format)) return std::nullopt;
  QByteArray bytes = data.data(format);
  QDataStream stream(&bytes, QIODevice::ReadOnly);
  QStringList keys;
  stream >> keys;
  if (stream.status() != QDataStream::Ok || keys.isEmpty()) return std::nullopt;
  return keys;
}

}  // namespace toolkit
