// How sizes and names read in the program's messages, dialogs and tooltips.
#include "platform/text/shown_text.h"

#include <QLocale>
#include <algorithm>

#include "platform/text/escaped_utf8.h"

QString sizeText(qint64 size) {
  return QLocale().formattedDataSize(size, 1, QLocale::DataSizeIecFormat);
}

bool holdsControlCharacter(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
}

QString readableName(const QString& text) {
  QString shown = text;
  for (QChar& c : shown) {
    // One character replaces one, so the length and the other positions stay as they were.
    if (c.unicode() < 0x20) c = QChar::ReplacementCharacter;
  }
  return shown;
}

QString shownName(const QString& name) {
  return readableName(withReplacementMarks(name));
}

QString quotedName(const QString& name) {
  return QLatin1Char('"') + shownName(name) + QLatin1Char('"');
}

QString quotedNames(const QStringList& names) {
  constexpr qsizetype kMostNamed = 3;
  QStringList shown;
  for (qsizetype i = 0; i < std::min(names.size(), kMostNamed); ++i) shown << quotedName(names[i]);
  // Five names leave 2 here after three are quoted; three or fewer leave 0 and go on to the "and"
  // wording below.
  const qsizetype more = names.size() - shown.size();
  if (more > 0) return shown.join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(more);
  // No names give an empty text, a single one just its quoted name.
  if (shown.size() < 2) return shown.join(QString());
  const QString last = shown.takeLast();
  return shown.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString lastNameOf(const QString& path) {
  // Without a slash lastIndexOf gives -1, so the cut starts at 0; a path ending in a slash gives
  // an empty name.
  return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}
