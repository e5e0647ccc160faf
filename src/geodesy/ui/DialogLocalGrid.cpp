/*
 * Edits six numbers of a coordinate system record as text. LocalGridField ties a field index to a
 * member of the record, and ShowValues and OnOK use it in opposite directions, from record to text
 * and from text to record. The record is owned by the caller and must outlive the dialog.
 * OnCalculate lets a second dialog fill the same record and then shows the result.
 */
#include "geodesy/ui/DialogLocalGrid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cwchar>

#include "geodesy/CoordSys.h"
#include "geodesy/ui/DialogImages.h"
#include "geodesy/ui/DialogLocalGridCalc.h"

namespace {

// Index 0 to 5 follows the order of the labels in the constructor; change both together, or values
// land under the wrong label. The index is not checked, and the pointer is valid as long as the
// record is.
double* LocalGridField(CCoordSys& r, int i)
{
    double* fields[6] = {&r.localOriginX,      &r.localOriginY,      &r.localTranslationX,
                         &r.localTranslationY, &r.localAxisRotation, &r.localScaleFactor};
    return fields[i];
}

} // namespace

CDialogLocalGrid::CDialogLocalGrid(CCoordSys* record, QWidget* parent) : QDialog(parent), m_record(record)
{
    setWindowTitle(QStringLiteral("Local / Construction Grid Parameters (optional)"));
    setObjectName(QStringLiteral("CDialogLocalGrid"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const std::pair<int, const char*> fields[6] = {{1077, "Origin X:"},     {1125, "Origin Y:"},
                                                   {1078, "Translation X:"}, {1320, "Translation Y:"},
                                                   {1058, "Axis Rotation:"}, {1013, "Scale Factor:"}};
    for (int i = 0; i < 6; ++i) {
        m_fields[i] = new QLineEdit(QStringLiteral("0.000"), this);
        m_fields[i]->setObjectName(QString::number(fields[i].first));
        grid->addWidget(new QLabel(QString::fromLatin1(fields[i].second), this), i, 0);
        grid->addWidget(m_fields[i], i, 1);
    }
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* clear = new QPushButton(DialogButtonImage(526), QStringLiteral("Clear Fields"), this);
    clear->setObjectName(QStringLiteral("1437"));
    auto* calculate = new QPushButton(DialogButtonImage(374), QStringLiteral("Calculate..."), this);
    calculate->setObjectName(QStringLiteral("1141"));
    auto* ok = new QPushButton(DialogButtonImage(351), QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(DialogButtonImage(350), QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    buttons->addWidget(clear);
    buttons->addWidget(calculate);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(clear, &QPushButton::clicked, this, &CDialogLocalGrid::OnClear);
    connect(calculate, &QPushButton::clicked, this, &CDialogLocalGrid::OnCalculate);
    connect(ok, &QPushButton::clicked, this, &CDialogLocalGrid::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // With a null record this returns at once and the "0.000" texts remain.
    ShowValues();
}

CDialogLocalGrid::~CDialogLocalGrid() = default;

void CDialogLocalGrid::ShowValues()
{
    if (!m_record)
        return;
    // The first four values get three decimals, rotation and scale eight. A scale of 0.99960012
    // would read 1.000 with three, and OnOK stores what the text says.
    for (int i = 0; i < 6; ++i)
        m_fields[i]->setText(QString::asprintf(i < 4 ? "%.3lf" : "%.8lf", *LocalGridField(*m_record, i)));
}

// Changes the texts alone; the record keeps its values until OnOK.
void CDialogLocalGrid::OnClear()
{
    for (QLineEdit* e : m_fields)
        e->setText(QStringLiteral("0.000"));
}

void CDialogLocalGrid::OnCalculate()
{
    if (!m_record)
        return;
    CDialogLocalGridCalc dialog(m_record, this);
    // The other dialog writes its result straight into the record, so the texts are reloaded from
    // there. Edits typed here but not yet confirmed are replaced.
    if (dialog.exec() == QDialog::Accepted)
        ShowValues();
}

void CDialogLocalGrid::OnOK()
{
    // wcstod stops at the first character that does not fit: "12.5abc" gives 12.5, and an empty or
    // non-numeric text gives 0. With a null record nothing is written and the dialog still closes
    // as accepted.
    if (m_record)
        for (int i = 0; i < 6; ++i)
            *LocalGridField(*m_record, i) = std::wcstod(m_fields[i]->text().toStdWString().c_str(), nullptr);
    accept();
}
