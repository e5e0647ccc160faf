/*
 * Edits the four reference points of the design in nine fields held in one array. The constructor
 * builds the fields group by group and fills them from gps, txd, mot and piv in the app; accept
 * reads them back by the same indexes and replaces all four points. Fields 0 to 5 are x and y
 * pairs, 6 to 8 are the pivot. Cancel writes nothing.
 */
#include "HullShaper/DialogOffsets.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "HullShaper/DesignerText.h"
#include "HullShaper/DialogRows.h"
#include "HullShaper/HullShaperApp.h"

namespace {
// Edit ids and unit label ids: GNSS X, Y; transducer X, Y; motion X, Y; pivot X, Y, Z.
const char* const kOffsetEdits[9] = {"1027", "1028", "1030", "1031", "1011", "1012", "1001", "1002", "1003"};
const char* const kOffsetLabels[9] = {"1004", "1005", "1010", "1013", "1014", "1015", "1006", "1007", "1008"};
} // namespace

CDialogOffsets::CDialogOffsets(CHullShaperApp& app, int kind, QWidget* parent) : QDialog(parent), m_app(app)
{
    setWindowTitle(QStringLiteral("Modify Offsets"));
    QString unit = QStringLiteral("Static");
    app.GetUnitShortName(unit);
    auto* layout = new QVBoxLayout(this);
    const char* const groups[4] = {"GNSS Antenna Offset", "Echo Sounder Transducer Offset", "Motion Sensor Offset",
                                   "Pivot Point Offset (Dredging Only)"};
    const char* const axes[3] = {"X:", "Y:", "Z:"};
    // e runs on across the groups: three groups of two and the pivot with three give 0 to 8,
    // matching the id tables.
    int e = 0;
    for (int g = 0; g < 4; ++g) {
        auto* box = new QGroupBox(QLatin1String(groups[g]));
        auto* form = new QFormLayout(box);
        for (int a = 0; a < (g == 3 ? 3 : 2); ++a, ++e) {
            m_edits[e] = hullshaper::NamedEdit(kOffsetEdits[e]);
            form->addRow(QLatin1String(axes[a]), hullshaper::UnitRow(m_edits[e], kOffsetLabels[e], unit));
        }
        layout->addWidget(box);
    }
    auto* info = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    info->addWidget(icon);
    auto* text = new QLabel(QStringLiteral("Use this dialog to set offset points manually. Please note that the pivot point offset is "
                                           "used for dredging only !"));
    text->setWordWrap(true);
    info->addWidget(text, 1);
    layout->addLayout(info);
    layout->addWidget(hullshaper::OkCancel(this));

    const CShapeVertex* points[3] = {&app.gps, &app.txd, &app.mot};
    for (int p = 0; p < 3; ++p) {
        // Point p has fields 2p and 2p + 1, so the motion sensor (p = 2) is in 4 and 5.
        m_edits[2 * p]->setText(hullshaper::DoubleToText("%.3lf", points[p]->x));
        m_edits[2 * p + 1]->setText(hullshaper::DoubleToText("%.3lf", points[p]->y));
    }
    m_edits[6]->setText(hullshaper::DoubleToText("%.3lf", app.piv.x));
    m_edits[7]->setText(hullshaper::DoubleToText("%.3lf", app.piv.y));
    m_edits[8]->setText(hullshaper::DoubleToText("%.3lf", app.piv.z));

    QLineEdit* focus = m_edits[0];
    // The kinds do not follow the field order: 14 goes to the pivot at 6 and 15 back to the motion
    // sensor at 4. Every other kind, 12 included, keeps the first field.
    if (kind == 13)
        focus = m_edits[2];
    else if (kind == 14)
        focus = m_edits[6];
    else if (kind == 15)
        focus = m_edits[4];
    focus->setFocus();
    focus->selectAll();
}

void CDialogOffsets::accept()
{
    // The order must be that of the constructor's points array, or the values land in the wrong
    // point.
    CShapeVertex* points[3] = {&m_app.gps, &m_app.txd, &m_app.mot};
    for (int p = 0; p < 3; ++p)
        *points[p] = CShapeVertex(hullshaper::TextToDouble(m_edits[2 * p]->text()), hullshaper::TextToDouble(m_edits[2 * p + 1]->text()),
                                  0.0);
    m_app.piv = CShapeVertex(hullshaper::TextToDouble(m_edits[6]->text()), hullshaper::TextToDouble(m_edits[7]->text()),
                             hullshaper::TextToDouble(m_edits[8]->text()));
    QDialog::accept();
}
