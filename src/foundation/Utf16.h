#pragma once
// Walking UTF-16 text by characters.
#include <QChar>
#include <QStringView>

// Calls f(char32_t) with every character of the text in order: a surrogate pair as the code point
// it stands for, every other unit (a lone surrogate too) as it is.
template <class F>
void ForEachCharacter(QStringView text, F f)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        f(c);
    }
}
