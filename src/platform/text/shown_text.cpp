// How sizes and names read in the program's messages, dialogs and tooltips.
#include "platform/text/shown_text.h"

#include <QLocale>
#include <algorithm>

QString sizeText(qint64 size) {
  return QLocale().formattedDataSize(size, 1, QLocale::DataSizeIecFormat);
}

bool holdsControlCharacter(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
}

QString readableName(const QString& text) {
  QString shown = text;
  for (QChar& c : shown) {
    if (c.unicode() < 0x20) c = QChar::ReplacementCharacter;
  }
  return shown;
}

QString lastNameOf(const QString& path) {
  return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}
