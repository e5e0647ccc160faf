#pragma once
// Constituent list files of tidal stations: one constituent a line, name, amplitude and phase in
// degrees separated by blanks or tabs. Lines are read in pieces of up to 255 characters; a piece
// of 8 characters or fewer (line end included), one beginning with "#" and one without a word and
// two numbers is skipped.
#include <QByteArray>
#include <QString>
#include <vector>

struct STidalConstituentRow {
    QString name;
    double amplitude = 0.0;
    double phase = 0.0;
};

std::vector<STidalConstituentRow> ReadTidalConstituents(const QByteArray& text);
