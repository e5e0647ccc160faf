#pragma once
// Constituent list files of tidal stations: one constituent a line, name, amplitude and phase in
// degrees separated by blanks or tabs. Lines are read in pieces of up to 255 characters; a piece
// of 8 characters or fewer (line end included) and one beginning with "#" (blanks before it
// allowed) are no constituent. A UTF-8 byte-order mark before the first line is not part of its name.
#include <QByteArray>
#include <QString>
#include <vector>

struct STidalConstituentRow {
    QString name;
    double amplitude = 0.0;
    double phase = 0.0;
};

// A line that holds something but no constituent: its number (from 1), its text and why.
struct STidalConstituentRefusal {
    int line = 0;
    QString text;
    QString reason;
};

// The constituents of the text, in file order. Amplitude and phase are read whole, as numbers with
// a decimal point ("0,412" and "0.0980m" are none), the amplitude not below 0; a line that holds
// something but no name, amplitude and phase is refused and, when refused is given, appended
// there. Empty lines and comments ("#") are passed over.
std::vector<STidalConstituentRow> ReadTidalConstituents(const QByteArray& text,
                                                        std::vector<STidalConstituentRefusal>* refused = nullptr);

// The name of a constituent as stored in a station's table, without the byte-order mark that older
// versions kept in front of the first name of an imported file ("\u00EF\u00BB\u00BFM2" is M2).
QString TidalConstituentName(const QString& stored);
