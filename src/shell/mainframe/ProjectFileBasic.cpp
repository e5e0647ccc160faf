/*
 * Carries the map's grid id between the application's configuration and a small XML project file.
 * Load lets ParseGrid judge the whole file before it changes the configuration, so a rejected file
 * leaves the map system as it was. Save writes the present system's grid and units into otherwise
 * fixed text.
 */
#include "shell/mainframe/ProjectFileBasic.h"

#include <QFile>
#include <QSaveFile>

#include "geodesy/Cfg.h"

int CProjectFileBasic::Load(const QString& path)
{
    if (!m_app || !m_app->cfg)
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    int grid = 0;
    if (ParseGrid(file.readAll(), grid) != 0)
        return -1;
    // Starts from the current system, so its units stay; only the grid id comes from the file.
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
    QSaveFile file(path);
    // Returning before commit discards the temporary file, so the old project stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return -1;
    return file.commit() ? 0 : -1;
}
