// The parsing half of the built-in project file reader: Qt Core only, so that it can be fuzzed
// on its own.
#include <QXmlStreamReader>

#include "shell/mainframe/ProjectFileBasic.h"

int CProjectFileBasic::ParseGrid(const QByteArray& text, int& grid)
{
    grid = 0;
    QXmlStreamReader xml(text);
    bool root = false, inProjection = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (!root) {
                if (xml.name() != QLatin1String("project"))
                    return -1;
                root = true;
            } else if (xml.name() == QLatin1String("projection")) {
                inProjection = true;
            } else if (inProjection && xml.name() == QLatin1String("grid")) {
                bool ok = false;
                const int value = xml.readElementText().trimmed().toInt(&ok);
                grid = ok ? value : 0;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("projection")) {
            inProjection = false;
        }
    }
    if (xml.hasError() || !root) {
        grid = 0;
        return -1;
    }
    return 0;
}
