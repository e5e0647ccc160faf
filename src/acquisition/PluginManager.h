#pragma once
// A scan of the program root's Plugins folder: every usable plug-in library, sorted by name.
#include <QString>
#include <vector>

class CPlugin;

class CPluginManager {
public:
    // Scans <program root>/Plugins for "*.so" libraries.
    CPluginManager();
    virtual ~CPluginManager();

    CPluginManager(const CPluginManager&) = delete;
    CPluginManager& operator=(const CPluginManager&) = delete;

    // The folder the plug-ins are loaded from, with a final "/".
    static QString PluginFolder();

    // The first scanned plug-in with exactly this name, or null. Owned by the manager.
    CPlugin* FindPlugin(const QString& name) const;

    // A new instance of the named plug-in, sharing the scanned library's plug-in object; owned
    // by the caller and independent of the manager's life. Null for an unknown name or a
    // failed load.
    CPlugin* CreatePlugin(const QString& name) const;

    const std::vector<CPlugin*>& Plugins() const { return m_plugins; }

private:
    std::vector<CPlugin*> m_plugins;
};
