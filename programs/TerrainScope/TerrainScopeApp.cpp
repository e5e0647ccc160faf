// The matrix viewer's application object.
#include "TerrainScopeApp.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "map/ColorSets.h"
#include "platform/PlatformPaths.h"

namespace {
// Makes the application object reachable from anywhere and binds its settings and colour sets to
// their files. The constructor registers the object and the destructor withdraws it. Loading and
// saving first see to the file or folder, then hand over to the stores; failures come back as a
// result or a sentence, and showing them is left to the caller.
CTerrainScopeApp* g_terrainScopeApp = nullptr;
}

CTerrainScopeApp* TheTerrainScopeApp()
{
    return g_terrainScopeApp;
}

CTerrainScopeApp::CTerrainScopeApp()
    : m_config(std::make_unique<CConfiguration>(CConfiguration::Variant::MatrixViewer)),
      m_colorSets(std::make_unique<CColorSets>())
{
    g_terrainScopeApp = this;
}

CTerrainScopeApp::~CTerrainScopeApp()
{
    // An older object going away must not withdraw a newer one that has registered since.
    if (g_terrainScopeApp == this)
        g_terrainScopeApp = nullptr;
}

bool CTerrainScopeApp::LoadSettings()
{
    // The factory settings are installed on first use; the toolbar and the preferences save into
    // the same folder.
    QDir().mkpath(GetConfigFolder());
    // Has to run before Load, so that a first start already has a file to read.
    bvplatform::EnsureDataFile(QStringLiteral("Config/mviewer.xml"));
    return m_config->Load() == 0;
}

QString CTerrainScopeApp::ColorSetsPath()
{
    return GetColorsFolder() + QStringLiteral("terrainscope.xml");
}

QString CTerrainScopeApp::ShadersFolder()
{
    for (const char* name : {"shader.vs", "shader.fs", "north_indicator.vs", "north_indicator.fs"})
        bvplatform::EnsureDataFile(QStringLiteral("Shaders/") + QLatin1String(name));
    return bvplatform::CommonDataFolder() + QStringLiteral("/Shaders/");
}

QString CTerrainScopeApp::LoadColorSets()
{
    // Before the first save there is no file yet: no sets, nothing to tell.
    if (!QFileInfo::exists(ColorSetsPath())) {
        m_colorSets->RemoveAll();
        return QString();
    }
    return m_colorSets->Load(ColorSetsPath()) == 0 ? QString() : m_colorSets->LoadError();
}

int CTerrainScopeApp::SaveColorSets()
{
    QDir().mkpath(GetColorsFolder());
    return m_colorSets->Save(ColorSetsPath());
}

QString CTerrainScopeApp::SaveColorSetsError() const
{
    return m_colorSets->SaveError();
}

CColorSet* CTerrainScopeApp::GetActiveColorSet()
{
    if (m_colorSets->GetCount() == 0)
        return nullptr;
    // Not a pure query: the first set stays selected in the store after the call.
    if (!m_colorSets->GetSelected())
        m_colorSets->Select(m_colorSets->GetAt(0));
    return m_colorSets->GetSelected();
}

void CTerrainScopeApp::WriteLog(int level, const char* category, const QString& text)
{
    // The log takes seconds with a fraction, so 1500 ms is passed as 1.5.
    WriteLogText(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0, level, QString::fromLatin1(category),
                 text);
}
