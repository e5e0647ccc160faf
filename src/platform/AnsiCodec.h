#pragma once
// The "ANSI" code page of narrow text: Windows-1252.
#include <QByteArray>
#include <QString>

namespace bvplatform {

QString AnsiToUnicode(const char* data, qsizetype length);
inline QString AnsiToUnicode(const QByteArray& bytes) { return AnsiToUnicode(bytes.constData(), bytes.size()); }

// Characters Windows-1252 cannot hold become '?'.
QByteArray UnicodeToAnsi(const QString& text);

} // namespace bvplatform
