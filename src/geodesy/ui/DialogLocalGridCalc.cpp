/*
 * Derives a shift, scale and rotation from two point pairs. The eight texts are restored from the
 * profile on construction; on OK, Calculate saves them again, parses them and writes six values
 * into the caller's record. Texts, profile keys and parsed numbers share one index order, four
 * values for point 1 followed by four for point 2. The record is left untouched unless the points
 * allow a result, and the dialog closes as accepted only in that case.
 */
#include "geodesy/ui/DialogLocalGridCalc.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <cwchar>

#include "geodesy/CoordSys.h"
#include "geodesy/ui/DialogImages.h"
#include "platform/Profile.h"

namespace {

const QString kLocalGridCalcSection = QStringLiteral("Preferences\\LocalGridCalc");
// The position in this list is the field index, so reordering it would load stored numbers into
// the wrong fields.
const char* const kLocalGridCalcKeys[8] = {"ProjX1", "ProjY1", "LocalX1", "LocalY1",
                                           "ProjX2", "ProjY2", "LocalX2", "LocalY2"};

} // namespace

CDialogLocalGridCalc::CDialogLocalGridCalc(CCoordSys* record, QWidget* parent) : QDialog(parent), m_record(record)
{
    setWindowTitle(QStringLiteral("Calculate Local Grid Parameters"));
    setObjectName(QStringLiteral("CDialogLocalGridCalc"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const char* headers[4] = {"Projected X", "Projected Y", "Local Grid X", "Local Grid Y"};
    for (int c = 0; c < 4; ++c)
        grid->addWidget(new QLabel(QString::fromLatin1(headers[c]), this), 0, c + 1);
    const int ids[8] = {1077, 1078, 1599, 1125, 1079, 1080, 1600, 1126};
    for (int p = 0; p < 2; ++p) {
        grid->addWidget(new QLabel(QStringLiteral("Reference Point %1").arg(p + 1), this), p + 1, 0);
        for (int c = 0; c < 4; ++c) {
            // A reference to the array slot, so the assignment below stores the new edit in
            // m_fields. Point p and column c map to p * 4 + c: the second point's Local Grid X is
            // 1 * 4 + 2 = 6.
            QLineEdit*& e = m_fields[p * 4 + c];
            e = new QLineEdit(QStringLiteral("0.000"), this);
            e->setObjectName(QString::number(ids[p * 4 + c]));
            grid->addWidget(e, p + 1, c + 1);
        }
    }
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(DialogButtonImage(351), QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(DialogButtonImage(350), QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CDialogLocalGridCalc::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    LoadPoints();
}

CDialogLocalGridCalc::~CDialogLocalGridCalc() = default;

void CDialogLocalGridCalc::LoadPoints()
{
    // The current text is the default, so a key that was never stored leaves "0.000" in its field.
    // The edits must exist before this runs.
    for (int i = 0; i < 8; ++i)
        m_fields[i]->setText(bvplatform::CProfile::GetString(kLocalGridCalcSection,
                                                             QString::fromLatin1(kLocalGridCalcKeys[i]),
                                                             m_fields[i]->text()));
}

bool CDialogLocalGridCalc::Calculate()
{
    double v[8];
    for (int i = 0; i < 8; ++i) {
        // Saved before the points are checked, so the typed texts are kept even when the
        // calculation is refused.
        bvplatform::CProfile::WriteString(kLocalGridCalcSection, QString::fromLatin1(kLocalGridCalcKeys[i]),
                                          m_fields[i]->text());
        v[i] = std::wcstod(m_fields[i]->text().toStdWString().c_str(), nullptr);
    }
    const double px1 = v[0], py1 = v[1], lx1 = v[2], ly1 = v[3];
    const double px2 = v[4], py2 = v[5], lx2 = v[6], ly2 = v[7];
    const double mapDistance = std::hypot(px1 - px2, py1 - py2);
    // Guards the division below and comes before the first write to the record. The negated
    // comparison also refuses NaN, which wcstod can return for a text such as "nan" and which "<=
    // 0.0" would let through.
    if (!(mapDistance > 0.0) || !m_record)
        return false;
    m_record->localOriginX = px1;
    m_record->localOriginY = py1;
    m_record->localTranslationX = lx1;
    m_record->localTranslationY = ly1;
    // Local distance over map distance. Map points (1000, 2000) and (1000, 2100) with local points
    // (0, 0) and (50, 0) give 50 / 100 = 0.5.
    m_record->localScaleFactor = std::hypot(lx1 - lx2, ly1 - ly2) / mapDistance;
    // Passing x before y to atan2 measures the angle from the Y axis towards X, as a bearing. The
    // same points give -90 - 180 = -270 degrees. The difference is not folded into one turn, so it
    // can lie anywhere from -360 to 360; -270 is the same direction as 90.
    m_record->localAxisRotation =
        std::atan2(lx1 - lx2, ly1 - ly2) * 57.29577951308232 - std::atan2(px1 - px2, py1 - py2) * 57.29577951308232;
    return true;
}

void CDialogLocalGridCalc::OnOK()
{
    // On failure the dialog stays open with the texts as typed, so a point can be corrected and OK
    // pressed again.
    if (!Calculate()) {
        // Two points at one map position give no scale and no direction.
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The two reference points must lie at different map positions."));
        return;
    }
    accept();
}
