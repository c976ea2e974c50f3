// How sizes and names read in the program's messages, dialogs and tooltips: one wording each.
#pragma once

#include <QString>
#include <QStringList>

// "512 bytes" below 1 KiB, else "3.4 MiB" as the locale words it: powers of 1024 under their
// own names (KiB, MiB, GiB), so a size never reads as a larger decimal one.
QString sizeText(qint64 size);

// A server may list names with line ends, NUL or other control characters in them. They are
// shown, but no command can carry them.
bool holdsControlCharacter(const QString& text);
// The text with each control character shown as U+FFFD, for messages.
QString readableName(const QString& text);
// A lossless name as a person reads it: escaped bytes and control characters both show as
// U+FFFD.
QString shownName(const QString& name);
// The shown name in double quotes, as every message names a file or folder: a name may start
// or end with spaces, or read like the sentence around it.
QString quotedName(const QString& name);
// Several names as a question names them: the first few quoted, then how many more there are
// ("\"a\", \"b\", \"c\" and 2 more").
QString quotedNames(const QStringList& names);

// The last part of a slash-separated path: "/a/b.txt" -> "b.txt"; the whole text without a
// slash.
QString lastNameOf(const QString& path);
