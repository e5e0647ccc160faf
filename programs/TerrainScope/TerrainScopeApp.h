#pragma once
// The matrix viewer's application object: its settings store (only the viewer's section, kept in
// mviewer.xml), its colour sets (terrainscope.xml), the value range of every matrix layer last
// read, and the trace log. One instance lives for the whole run; TheTerrainScopeApp() finds it.
#include <QString>
#include <memory>

class CColorSet;
class CColorSets;
class CConfiguration;
class CTerrainScopeView;

class CTerrainScopeApp {
public:
    CTerrainScopeApp();
    ~CTerrainScopeApp();
    CTerrainScopeApp(const CTerrainScopeApp&) = delete;
    CTerrainScopeApp& operator=(const CTerrainScopeApp&) = delete;

    // Loads the settings (the factory file is installed on first use; then the file, else the
    // backup; false when both fail and the defaults stay) and the colour sets (silently none when
    // unreadable).
    bool LoadSettings();
    // Reads the colour sets kept for the program; empty, or the sentence to tell (file, line,
    // column and reason) when a file there cannot be read (the sets held stay as they were).
    QString LoadColorSets();
    // 0, or -1 with the sentence to tell in SaveColorSetsError().
    int SaveColorSets();
    QString SaveColorSetsError() const;

    // The selected colour set; when none is selected the first set becomes it. Null without sets.
    CColorSet* GetActiveColorSet();
    CColorSets* ColorSets() const { return m_colorSets.get(); }
    CConfiguration* Config() const { return m_config.get(); }

    // Appends an entry to the trace file of the category ("General" or "Processing").
    void WriteLog(int level, const char* category, const QString& text);

    double layerMin[4] = {0.0, 0.0, 0.0, 0.0};
    double layerMax[4] = {0.0, 0.0, 0.0, 0.0};
    CTerrainScopeView* view = nullptr;

    static QString ColorSetsPath();
    // The shader files' folder, with a final "/"; the factory copies are installed on first use.
    static QString ShadersFolder();

private:
    std::unique_ptr<CConfiguration> m_config;
    std::unique_ptr<CColorSets> m_colorSets;
};

// The running application object, or null.
CTerrainScopeApp* TheTerrainScopeApp();
