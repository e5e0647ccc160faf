/*
 * Holds the program's one context, created on first use. Asking for the current colour set can
 * itself change the list's selection.
 */
#include "map/MapContext.h"

#include "map/ColorSets.h"

CMapContext& MapContext()
{
    static CMapContext context;
    return context;
}

CColorSet* GetCurrentColorSet()
{
    CColorSets* sets = MapContext().colorSets;
    if (!sets)
        return nullptr;
    CColorSet* selected = sets->GetSelected();
    if (!selected) {
        sets->Select(sets->GetFirst());
        selected = sets->GetSelected();
    }
    return selected;
}
