/*
 * Loads the plug-in libraries of the program's plug-in folder, asks each for its name and finds
 * them by that name. The constructor does the whole scan, so a library added later is not seen.
 * FindPlugin lends out a scanned object, which dies with the manager, while CreatePlugin loads the
 * same file into a new object for the caller to delete.
 */
#include "acquisition/PluginManager.h"

#include <QDir>
#include <algorithm>

#include "acquisition/Plugin.h"
#include "platform/PlatformPaths.h"

namespace {

QString NameOf(CPlugin* plugin)
{
    QString name;
    plugin->GetName(&name);
    return name;
}

// A scanned file name is a bare name inside the plug-in folder.
bool IsBareFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String("..");
}

} // namespace

QString CPluginManager::PluginFolder()
{
    return bvplatform::ProgramRoot() + QStringLiteral("/Plugins/");
}

CPluginManager::CPluginManager()
{
    const QString folder = PluginFolder();
    // The order by file name decides between libraries that report the same name: the stable sort
    // below keeps it, so FindPlugin returns the one whose file comes first.
    const QStringList entries =
        QDir(folder).entryList({QStringLiteral("*.so")}, QDir::Files | QDir::Readable, QDir::Name);
    std::vector<std::pair<QString, CPlugin*>> found;
    for (const QString& entry : entries) {
        auto* plugin = new CPlugin;
        if (plugin->Load(folder + entry) != 0) {
            delete plugin;
            continue;
        }
        // Load stored the full path. CreatePlugin puts the folder in front itself and refuses a
        // name with a '/', so the bare name has to replace it.
        plugin->SetFileName(entry);
        found.emplace_back(NameOf(plugin), plugin);
    }
    // QString compares code unit by code unit.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_plugins.reserve(found.size());
    for (auto& f : found)
        m_plugins.push_back(f.second);
}

CPluginManager::~CPluginManager()
{
    for (CPlugin* plugin : m_plugins)
        delete plugin;
}

CPlugin* CPluginManager::FindPlugin(const QString& name) const
{
    for (CPlugin* plugin : m_plugins) {
        // The name is asked of the plug-in at every search, not kept from the scan.
        if (NameOf(plugin) == name)
            return plugin;
    }
    return nullptr;
}

CPlugin* CPluginManager::CreatePlugin(const QString& name) const
{
    CPlugin* scanned = FindPlugin(name);
    if (!scanned)
        return nullptr;
    QString file;
    scanned->GetFileName(&file);
    // SetFileName is open to anyone who holds a scanned plug-in, so the name is checked again
    // before it becomes part of a path.
    if (!IsBareFileName(file))
        return nullptr;
    // Loading the same path again yields the library the scan loaded, with its plug-in object.
    auto* plugin = new CPlugin;
    if (plugin->Load(PluginFolder() + file) != 0) {
        delete plugin;
        return nullptr;
    }
    plugin->SetFileName(file);
    return plugin;
}
