// How sizes and names read in the program's messages, dialogs and tooltips: one wording each.
#pragma once

#include <QString>

// "512 bytes" below 1 KiB, else "3.4 MiB" as the locale words it: powers of 1024 under their
// own names (KiB, MiB, GiB), so a size never reads as a larger decimal one.
QString sizeText(qint64 size);

// A server may list names with line ends, NUL or other control characters in them. They are
// shown, but no command can carry them.
bool holdsControlCharacter(const QString& text);
// The text with each control character shown as U+FFFD, for messages.
QString readableName(const QString& text);

// The last part of a slash-separated path: "/a/b.txt" -> "b.txt"; the whole text without a
// slash.
QString lastNameOf(const QString& path);
