/*
 * Reads and writes a small XML project file whose grid number selects the map coordinate system.
 * Load parses the whole document before it touches the geodesy service, and Save writes out the
 * system that service currently holds. Both report 0 for success and -1 for failure.
 */
#include "shell/ProjectFileBasic.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>

#include "geodesy/Cfg.h"

int CProjectFileBasic::Load(const QString& path)
{
    if (!m_app || !m_app->cfg)
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QXmlStreamReader xml(&file);
    bool root = false, inProjection = false;
    int grid = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // The first element decides whether this is a project file at all; any other root name
            // ends the load with -1.
            if (!root) {
                if (xml.name() != QLatin1String("project"))
                    return -1;
                root = true;
            } else if (xml.name() == QLatin1String("projection")) {
                inProjection = true;
            } else if (inProjection && xml.name() == QLatin1String("grid")) {
                // Counts only inside a projection element. Text that is no number gives 0, the
                // same as a missing grid.
                grid = xml.readElementText().trimmed().toInt();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("projection")) {
            inProjection = false;
        }
    }
    // Checked before anything is applied, so a truncated or malformed file leaves the map system
    // as it was.
    if (xml.hasError() || !root)
        return -1;
    // Starts from the current system so that only the grid changes; grid 0 means none and resets
    // the system instead.
    CCoordSys system = m_app->cfg->GetMapCoordSys();
    system.gridId = grid;
    if (grid != 0)
        m_app->cfg->SetMapCoordSys(system);
    else
        m_app->cfg->ResetMapCoordSys();
    return 0;
}

int CProjectFileBasic::Save(const QString& path)
{
    if (!m_app || !m_app->cfg)
        return -1;
    const CCoordSys system = m_app->cfg->GetMapCoordSys();
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                      "<project build=\"9.4.32.1118\" version=\"9.4\">\n"
                      " <projection>\n";
    text += "  <grid>" + QByteArray::number(system.gridId) + "</grid>\n";
    text += "  <projectionId>" + QByteArray::number(system.gridId) + "</projectionId>\n";
    text += "  <projectionUnitsH>" + QByteArray::number(system.horizontalUnit) + "</projectionUnitsH>\n";
    text += "  <projectionUnitsV>" + QByteArray::number(system.verticalUnit) + "</projectionUnitsV>\n";
    text += " </projection>\n"
            " <folders>\n"
            "  <soundings>\n   <visible>1</visible>\n  </soundings>\n"
            "  <rawfiles>\n   <visible>1</visible>\n  </rawfiles>\n"
            " </folders>\n"
            "</project>\n";
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write keeps the previous project file intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return -1;
    return file.commit() ? 0 : -1;
}
