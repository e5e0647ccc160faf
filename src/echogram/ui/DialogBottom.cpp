/*
 * Shows the bottom measurements of one sounding in two read-only groups, high and low frequency. A
 * fixed table ties each edit control to a flag, a number format and a record member, and the
 * constructor walks it to create the fields.
 */
#include "echogram/ui/DialogBottom.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

#include "geodesy/ui/DialogImages.h"
#include "project/Soundings.h"

// The order matters: four high-frequency entries, then the low-frequency ones in the same
// sequence, matching the constructor's labels. Both groups share their flags, so 0x1000 governs
// both bottom loss values. A format must suit its member, as the compiler cannot check it.
const std::array<CDialogBottom::Value, 8>& CDialogBottom::Values()
{
    static const std::array<Value, 8> values = {{
        {1077, 0x1000, "%.1lf", &CSoundingRecord::bottomLossHi},
        {1078, 0x2000, "%.1lf", &CSoundingRecord::reflectivityHi},
        {1590, 0x4000, "%.1lf", &CSoundingRecord::porosityHi},
        {1125, 0x8000, "%.2lf", &CSoundingRecord::densityHi},
        {1079, 0x1000, "%.1lf", &CSoundingRecord::bottomLossLo},
        {1080, 0x2000, "%.1lf", &CSoundingRecord::reflectivityLo},
        {1180, 0x4000, "%.1lf", &CSoundingRecord::porosityLo},
        {1126, 0x8000, "%.2lf", &CSoundingRecord::densityLo},
    }};
    return values;
}

QString CDialogBottom::Text(const CSoundingRecord* record, const Value& value)
{
    // With flags 0x3000, bottom loss and reflectivity are shown while porosity and density read
    // N/A in both groups.
    if (!record || !(record->flags & value.flag))
        return QStringLiteral("N/A");
    // Roomy enough for the largest double, which has 309 digits before the point.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, value.format, record->*value.member);
    return QString::fromLatin1(buffer);
}

// The record is read during construction and not kept, so later changes to it do not appear.
CDialogBottom::CDialogBottom(const CSoundingRecord* record, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDialogBottom"));
    setWindowTitle(QStringLiteral("Sub Bottom Measurements"));
    const char* names[4] = {"Bottom Loss:", "Reflectivity:", "Porosity:", "Density:"};
    auto* layout = new QVBoxLayout(this);
    for (int group = 0; group < 2; ++group) {
        auto* box = new QGroupBox(group == 0 ? QStringLiteral("Hi Frequency Measurements")
                                             : QStringLiteral("Lo Frequency Measurements"),
                                  this);
        auto* grid = new QGridLayout(box);
        for (int i = 0; i < 4; ++i) {
            // Group 1, row 2 gives 6, the low-frequency porosity, beside the label names[2].
            const size_t k = static_cast<size_t>(group * 4 + i);
            const Value& v = Values()[k];
            auto* edit = new QLineEdit(Text(record, v), box);
            edit->setObjectName(QString::number(v.control));
            edit->setReadOnly(true);
            auto* label = new QLabel(QLatin1String(names[i]), box);
            label->setBuddy(edit);
            grid->addWidget(label, i, 0);
            grid->addWidget(edit, i, 1);
            m_edits[k] = edit;
        }
        layout->addWidget(box);
    }
    auto* close = new QPushButton(DialogButtonImage(351), QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("1"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
}
