/*
 * Computes and shows what lies between the two ends of a measuring line. SetFrom and SetTo only
 * store positions, so Recalculate must follow before the window shows them. Recalculate fills a
 * local array of twelve texts and copies it to the labels; kIds, m_texts and that array share one
 * order, which ties a control id to its label. reject and closeEvent both end in Dismiss, which
 * hides the window and so keeps its state for the next showing.
 */
#include "map/ui/DialogDistance.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

#include "acquisition/GlobalOptions.h"
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/HelperGeometry.h"
#include "foundation/HelperText.h"
#include "foundation/ui/WindowHelpers.h"
#include "geodesy/Cfg.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

const QString kDistanceSection = QStringLiteral("Distance");

// The control ids in the order of the text array.
constexpr int kIds[12] = {CDialogDistance::IDC_FROM_NORTHING, CDialogDistance::IDC_FROM_EASTING,
                          CDialogDistance::IDC_FROM_LATITUDE, CDialogDistance::IDC_FROM_LONGITUDE,
                          CDialogDistance::IDC_TO_NORTHING,   CDialogDistance::IDC_TO_EASTING,
                          CDialogDistance::IDC_TO_LATITUDE,   CDialogDistance::IDC_TO_LONGITUDE,
                          CDialogDistance::IDC_DISTANCE,      CDialogDistance::IDC_BEARING,
                          CDialogDistance::IDC_X_OFFSET,      CDialogDistance::IDC_Y_OFFSET};

int IndexOf(int id)
{
    // The ids run from 1084 to 1093 and then jump to 1220, so the index is searched and not
    // computed: 1220 gives 10.
    for (int i = 0; i < 12; ++i)
        if (kIds[i] == id)
            return i;
    return -1;
}

} // namespace

CDialogDistance::CDialogDistance(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Distance and Bearing"));
    setObjectName(QStringLiteral("CDialogDistance"));
    auto* layout = new QVBoxLayout(this);
    // Builds one group and enters its labels into m_texts from index first on. "To" starts at 4,
    // so its third row, the latitude, lands at 6, where kIds holds IDC_TO_LATITUDE.
    const auto group = [&](const QString& title, const QStringList& labels, int first) {
        auto* box = new QGroupBox(title);
        auto* grid = new QGridLayout(box);
        for (int i = 0; i < labels.size(); ++i) {
            grid->addWidget(new QLabel(labels[i]), i, 0);
            auto* text = new QLabel(QStringLiteral("N/A"));
            text->setObjectName(QString::number(kIds[first + i]));
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            text->setMinimumWidth(140);
            grid->addWidget(text, i, 1);
            m_texts[first + i] = text;
        }
        layout->addWidget(box);
    };
    const QStringList position = {QStringLiteral("Northing:"), QStringLiteral("Easting:"), QStringLiteral("Latitude:"),
                                  QStringLiteral("Longitude:")};
    group(QStringLiteral("From"), position, 0);
    group(QStringLiteral("To"), position, 4);
    group(QStringLiteral("Result"),
          {QStringLiteral("Distance:"), QStringLiteral("Bearing:"), QStringLiteral("X-Offset:"),
           QStringLiteral("Y-Offset:")},
          8);
}

void CDialogDistance::showEvent(QShowEvent* event)
{
    // Each showing after a Dismiss sends a new show event; the flag limits this set-up to the
    // first one.
    if (!m_initialised) {
        m_initialised = true;
        setWindowIcon(style()->standardIcon(QStyle::SP_ArrowRight));
        Recalculate();
        RestoreWindowPlacement(this, kDistanceSection, false);
    }
    QDialog::showEvent(event);
}

void CDialogDistance::SetFrom(double latitude, double longitude)
{
    fromLatitude = latitude;
    fromLongitude = longitude;
}

void CDialogDistance::SetTo(double latitude, double longitude)
{
    toLatitude = latitude;
    toLongitude = longitude;
}

void CDialogDistance::Recalculate()
{
    CSurveyApp* app = CSurveyApp::GetApp();
    if (!app || !app->cfg || !app->config)
        return;
    CCfg& cfg = *app->cfg;
    CUnitsSettings units;
    app->config->GetUnits(units);
    const std::int32_t unit = cfg.GetHorizontalUnits();
    QString unitName;
    cfg.GetUnitShortName(unit, unitName);

    // Indexes 0 to 3 belong to the start, 4 to 7 to the end and 8 to 11 to the result. Within a
    // position the order is northing, easting, latitude, longitude.
    QString texts[12];
    FormatLatitude(fromLatitude, units.displayFormat, texts[2]);
    FormatLongitude(fromLongitude, units.displayFormat, texts[3]);
    FormatLatitude(toLatitude, units.displayFormat, texts[6]);
    FormatLongitude(toLongitude, units.displayFormat, texts[7]);

    distance = VincentyDistance(fromLatitude, fromLongitude, toLatitude, toLongitude);
    bearing = GreatCircleBearing(fromLatitude, fromLongitude, toLatitude, toLongitude);
    // The distance member stays in metres; the conversion to the horizontal unit is for the text
    // alone.
    texts[8] = FormatText("%3.2f %s", cfg.MetresToHorizontalUnits(distance), qUtf8Printable(unitName));
    texts[9] = FormatText("%3.2f", bearing);

    // The grid texts are preset because they are computed only when the map has a projection. With
    // projection method 0 they stay "N/A" and the northing and easting members are not touched.
    for (int i : {0, 1, 4, 5})
        texts[i] = QStringLiteral("N/A");
    if (cfg.GetMapCoordSys().projectionMethod != 0) {
        cfg.WGS84ToMap(fromLatitude, fromLongitude, fromNorthing, fromEasting);
        cfg.WGS84ToMap(toLatitude, toLongitude, toNorthing, toEasting);
        texts[0] = FormatText("%3.2f", fromNorthing);
        texts[1] = FormatText("%3.2f", fromEasting);
        texts[4] = FormatText("%3.2f", toNorthing);
        texts[5] = FormatText("%3.2f", toEasting);
    }

    double east = 0.0, north = 0.0;
    GeodesicOffset(fromLatitude, fromLongitude, toLatitude, toLongitude, east, north);
    // The offsets are shown without their sign: an east part of -120 metres reads 120.00 when the
    // unit is metres. The direction has to be taken from the bearing.
    texts[10] = FormatText("%3.2f %s", cfg.MetresToHorizontalUnits(std::fabs(east)), qUtf8Printable(unitName));
    texts[11] = FormatText("%3.2f %s", cfg.MetresToHorizontalUnits(std::fabs(north)), qUtf8Printable(unitName));

    // The labels are written last, in one pass, when all twelve texts have been filled.
    for (int i = 0; i < 12; ++i)
        m_texts[i]->setText(texts[i]);
}

QString CDialogDistance::Text(int id) const
{
    const QLabel* label = Label(id);
    return label ? label->text() : QString();
}

QLabel* CDialogDistance::Label(int id) const
{
    // An unknown id gives a null label, which Text turns into an empty string; other callers have
    // to check for it.
    const int i = IndexOf(id);
    return i < 0 ? nullptr : m_texts[i];
}

void CDialogDistance::Dismiss()
{
    // The placement is saved under the section that showEvent restores from, and before the window
    // is hidden.
    SaveWindowPlacement(this, kDistanceSection);
    if (CSurveyApp* app = CSurveyApp::GetApp(); app && app->options)
        app->options->cursorTool = 8;
    hide();
}

void CDialogDistance::reject()
{
    // QDialog::reject is not called, so hiding is left to Dismiss and no rejected signal is sent.
    Dismiss();
}

void CDialogDistance::closeEvent(QCloseEvent* event)
{
    event->ignore();   // the view keeps the window for the next measurement
    // Because the event was ignored, Qt does not close the window, and Dismiss has to hide it.
    Dismiss();
}
