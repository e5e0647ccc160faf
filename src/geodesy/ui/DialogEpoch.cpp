/*
 * Keeps a read-only text field in step with the day selected in a calendar. Each selection change
 * goes through UpdateEpoch to EpochText. GetEpochText returns the field's text, so a caller
 * receives the rounded value as displayed, not a number held elsewhere.
 */
#include "geodesy/ui/DialogEpoch.h"

#include <QCalendarWidget>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "geodesy/ui/DialogImages.h"

CDialogEpoch::CDialogEpoch(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Calculate Epoch"));
    setObjectName(QStringLiteral("CDialogEpoch"));
    auto* layout = new QVBoxLayout(this);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("1665"));
    m_calendar->setSelectedDate(QDate::currentDate());
    layout->addWidget(m_calendar);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Epoch:"), this));
    m_epoch = new QLineEdit(this);
    m_epoch->setObjectName(QStringLiteral("1078"));
    m_epoch->setReadOnly(true);
    row->addWidget(m_epoch, 1);
    layout->addLayout(row);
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
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, &CDialogEpoch::UpdateEpoch);
    // The date was selected before the signal was connected, so without this call the field would
    // stay empty until another day is picked.
    UpdateEpoch();
}

CDialogEpoch::~CDialogEpoch() = default;

// 1 January 2020 gives 2020 + 0.5 / 365.25 = 2020.0014. Day 366 of that year gives 2021.0007,
// still below 1 January 2021 at 2021.0014.
QString CDialogEpoch::EpochText(const QDate& date)
{
    // An invalid date puts -1 in both places: -1 + (-1.5 / 365.25) is shown as -1.0041.
    const int year = date.isValid() ? date.year() : -1;
    const int day = date.isValid() ? date.dayOfYear() : -1;
    return QString::asprintf("%.4lf", year + (day - 0.5) / 365.25);
}

void CDialogEpoch::UpdateEpoch()
{
    m_epoch->setText(EpochText(m_calendar->selectedDate()));
}

QString CDialogEpoch::GetEpochText() const
{
    return m_epoch->text();
}
