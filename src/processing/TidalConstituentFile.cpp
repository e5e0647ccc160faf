/*
 * Splits the text of a constituent list into rows and cleans names already stored. The reader
 * walks the text by offset, cuts one piece at a time and puts it through a chain of checks. The
 * first check that fails ends the piece, so a piece gives at most one row or one refusal.
 */
#include "processing/TidalConstituentFile.h"

#include <QList>
#include <string_view>

#include "foundation/FieldNumbers.h"

namespace {

bool ReadWhole(const QByteArray& word, double& value)
{
    return ReadFieldNumber(std::string_view(word.constData(), static_cast<std::size_t>(word.size())), value);
}

} // namespace

std::vector<STidalConstituentRow> ReadTidalConstituents(const QByteArray& text, std::vector<STidalConstituentRefusal>* refused)
{
    std::vector<STidalConstituentRow> rows;
    // A byte-order mark would otherwise become part of the first name ("\xEF\xBB\xBFM2"), which
    // no prediction knows.
    qsizetype at = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    int line = 1;
    while (at < text.size()) {
        // One piece: up to 255 characters, through the line end when it comes first.
        qsizetype end = text.indexOf('\n', at);
        end = end < 0 ? text.size() : end + 1;
        // The limit counts the line end: a line of 300 characters and its end gives pieces of 255
        // and 46, and the second is parsed as if it were a line of its own.
        if (end - at > 255)
            end = at + 255;
        const QByteArray piece = text.mid(at, end - at);
        // Taken before the line end is counted, so the pieces of one long line report the same
        // number.
        const int pieceLine = line;
        at = end;
        if (piece.endsWith('\n'))
            ++line;
        // Tabs, runs of blanks and a carriage return collapse here, so the split below yields no
        // empty fields.
        const QByteArray words = piece.simplified();
        const auto refuse = [&](const QString& reason) {
            if (refused)
                refused->push_back({pieceLine, QString::fromLatin1(words), reason});
        };
        // A comment may be indented.
        if (words.isEmpty() || words.startsWith('#'))
            continue;
        if (piece.size() <= 8) {
            refuse(QStringLiteral("a line of 8 characters or fewer is no constituent line"));
            continue;
        }
        const QList<QByteArray> fields = words.split(' ');
        // Fields after the third are ignored.
        if (fields.size() < 3) {
            refuse(QStringLiteral("it holds no name, amplitude and phase"));
            continue;
        }
        STidalConstituentRow row;
        if (!ReadWhole(fields[1], row.amplitude)) {
            refuse(QStringLiteral("the amplitude \"%1\" is no number with a decimal point").arg(QString::fromLatin1(fields[1])));
            continue;
        }
        if (row.amplitude < 0.0) {
            refuse(QStringLiteral("the amplitude \"%1\" is negative").arg(QString::fromLatin1(fields[1])));
            continue;
        }
        if (!ReadWhole(fields[2], row.phase)) {
            refuse(QStringLiteral("the phase \"%1\" is no number with a decimal point").arg(QString::fromLatin1(fields[2])));
            continue;
        }
        // The phase stays in degrees, as read.
        row.name = QString::fromLatin1(fields[0]);
        rows.push_back(row);
    }
    return rows;
}

QString TidalConstituentName(const QString& stored)
{
    // The mark as UTF-8 bytes read as Latin-1 ("\u00EF\u00BB\u00BF"), or as the character itself.
    static const QString kMarkAsLatin1 = QStringLiteral("\u00EF\u00BB\u00BF");
    QString name = stored;
    if (name.startsWith(kMarkAsLatin1))
        name.remove(0, kMarkAsLatin1.size());
    else if (name.startsWith(QChar(0xFEFF)))
        name.remove(0, 1);
    return name;
}
