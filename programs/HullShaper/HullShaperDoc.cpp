/*
 * Takes the document name for the window title from the stored path.
 */
#include "HullShaper/HullShaperDoc.h"

#include <QFileInfo>

QString CHullShaperDoc::GetTitle() const
{
    return m_path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(m_path).fileName();
}
