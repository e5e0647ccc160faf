#include "processing/TidalConstituentFile.h"

#include <QList>

std::vector<STidalConstituentRow> ReadTidalConstituents(const QByteArray& text)
{
    std::vector<STidalConstituentRow> rows;
    qsizetype at = 0;
    while (at < text.size()) {
        // One piece: up to 255 characters, through the line end when it comes first.
        qsizetype end = text.indexOf('\n', at);
        end = end < 0 ? text.size() : end + 1;
        if (end - at > 255)
            end = at + 255;
        const QByteArray piece = text.mid(at, end - at);
        at = end;
        if (piece.size() <= 8 || piece.startsWith('#'))
            continue;
        const QList<QByteArray> words = piece.simplified().split(' ');
        if (words.size() < 3)
            continue;
        bool okAmplitude = false, okPhase = false;
        STidalConstituentRow row;
        row.amplitude = words[1].toDouble(&okAmplitude);
        row.phase = words[2].toDouble(&okPhase);
        if (!okAmplitude || !okPhase)
            continue;
        row.name = QString::fromLatin1(words[0]);
        rows.push_back(row);
    }
    return rows;
}
