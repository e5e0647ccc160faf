// Loading a drawing into a map layer: the reading itself is in FileDxf.cpp, which needs no layer.
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "map/Layer.h"
#include "map/readers/FileDxf.h"

int CFileDxf::Load(const QString& path, CLayer* layer)
{
    if (!layer)
        return -1;
    m_target = layer;
    if (LoadShapes(path, layer->shapes) != 0) {
        // Why the drawing could not be read, as the log has it, for the user.
        if (!m_failure.isEmpty())
            layer->loadError = QStringLiteral("It cannot be read as a drawing: %1.").arg(m_failure);
        return -1;
    }
    layer->ComputeExtents();
    WriteLogText(GetTimeSeconds(), LOG_INFO, QStringLiteral("Processing"),
                 FormatText("[DXF] Detected drawing extends: [%.3lf,%.3lf,%.3lf,%.3lf].", layer->minX, layer->minY,
                            layer->maxX, layer->maxY));
    WriteLogText(GetTimeSeconds(), LOG_SUCCESS, QStringLiteral("General"),
                 FormatText("[DXF] Successfully loaded the selected AutoCAD DXF file: [ %s]. Please see the 'Processing' "
                            "tab for details.",
                            qUtf8Printable(path)));
    return 0;
}
