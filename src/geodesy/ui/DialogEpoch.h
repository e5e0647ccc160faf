#pragma once
// "Calculate Epoch": a calendar date as a decimal-year epoch. Every day counts at its midday and
// every year has 365.25 days: epoch = year + (day of year - 0.5) / 365.25, shown with four decimals.
#include <QDialog>
#include <QString>

class QCalendarWidget;
class QDate;
class QLineEdit;

class CDialogEpoch : public QDialog {
public:
    explicit CDialogEpoch(QWidget* parent = nullptr);
    ~CDialogEpoch() override;

    // After OK: the epoch text.
    QString GetEpochText() const;
    // The epoch of a date as it is shown ("-1.0000"-like values for a date that is not valid).
    static QString EpochText(const QDate& date);

    QCalendarWidget* Calendar() const { return m_calendar; }
    void UpdateEpoch();

private:
    QCalendarWidget* m_calendar = nullptr;
    QLineEdit* m_epoch = nullptr;
};
