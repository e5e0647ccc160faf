/*
 * Turns the settings of a batch run into what a conversion thread needs: the separators, parsed
 * coordinates and converted points. PrepareBatchRun has to succeed first, as ConvertPoint relies
 * on the systems it loads.
 */
#include "PositionDesk/WzdSettings.h"
#include "PositionDesk/PositionDeskApp.h"
#include "foundation/FieldSeparator.h"

QString SWzdSettings::GetSeparator() const
{
    return separatorChoice == 0 ? detectedSeparator : batchtext::SeparatorOfChoice(separatorChoice);
}

QString SWzdSettings::GetSplit() const
{
    // An explicit choice wins over the detected TAB runs: with choice 5 the result is
    // GetSeparator(), even while detectedTabRuns is still set.
    return separatorChoice == 0 && detectedTabRuns ? QString(QChar(fieldseparator::kTabRuns)) : GetSeparator();
}

double SWzdSettings::ParseCoordinate(const QString& text, bool* ok) const
{
    const QByteArray bytes = text.toLatin1();
    bool read = false;
    const double value = batchtext::ParseCoordinateText(std::string_view(bytes.constData(), bytes.size()), format, read);
    if (ok)
        *ok = read;
    return value;
}


bool SBatchRun::ConvertPoint(double& x, double& y, double& height) const
{
    return app.Convert(x, y, height, settings.sourceDatum, settings.sourceGrid, settings.destinationDatum,
                       settings.destinationGrid, false) == 0;
}

void SBatchRun::Progress(int percent, int& last) const
{
    // The caller keeps last between calls: with last at 40, the values 41, 41, 42 give two
    // reports.
    if (percent != last) {
        last = percent;
        if (progress)
            progress(percent);
    }
}

bool PrepareBatchRun(CPositionDeskApp& app, const SWzdSettings& settings)
{
    double x = 0.0, y = 0.0, h = 0.0;
    return app.Convert(x, y, h, settings.sourceDatum, settings.sourceGrid, settings.destinationDatum,
                       settings.destinationGrid, true) != 1;
}
