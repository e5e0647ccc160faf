#include "app/Wiring.h"

#include <utility>
#include <vector>

namespace {

struct Entry {
    CWiring::Plug plug;
    CWiring::Plug unplug;
};

// Built on first use: the static CWiring objects of other files may be constructed before this
// file's statics.
std::vector<Entry>& Entries()
{
    static std::vector<Entry> entries;
    return entries;
}

} // namespace

CWiring::CWiring(Plug plug, Plug unplug)
{
    Entries().push_back({std::move(plug), std::move(unplug)});
}

void CWiring::PlugAll(CSurveyApp& app, CProjectObjects& objects)
{
    for (const Entry& e : Entries())
        if (e.plug)
            e.plug(app, objects);
}

void CWiring::UnplugAll(CSurveyApp& app, CProjectObjects& objects)
{
    for (auto it = Entries().rbegin(); it != Entries().rend(); ++it)
        if (it->unplug)
            it->unplug(app, objects);
}
