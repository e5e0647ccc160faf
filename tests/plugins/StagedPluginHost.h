#pragma once
// The suite-wide part of a test host of staged plug-ins: the program root at the staging folder,
// one plug-in manager, and each plug-in created once and kept until the suite ends.
#include <QString>

#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "platform/Clock.h"
#include "platform/PlatformPaths.h"

namespace bvtest {

// Starts a host: logs the start as the program does (when logStart), points the program root at
// the staging folder and makes the plug-in manager.
inline CPluginManager* StartStagedPluginHost(bool logStart = true)
{
    if (logStart)
        WriteLogText(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), QStringLiteral("[Survey] Test host started."));
    bvplatform::SetProgramRootOverride(QStringLiteral(BV_STAGE_DIR));
    return new CPluginManager;
}

// Ends a host: deletes every kept plug-in, then the manager.
template <class Plugins>
void EndStagedPluginHost(Plugins& plugins, CPluginManager*& manager)
{
    for (auto& p : plugins)
        delete p.second;
    plugins.clear();
    delete manager;
    manager = nullptr;
}

// The plug-in kept under key, created by name on first use.
template <class Plugins, class Key>
CPlugin* KeptPlugin(Plugins& plugins, CPluginManager& manager, const Key& key, const QString& name)
{
    auto it = plugins.find(key);
    if (it != plugins.end())
        return it->second;
    CPlugin* plugin = manager.CreatePlugin(name);
    plugins[key] = plugin;
    return plugin;
}

} // namespace bvtest
