#pragma once
// The NMEA 0183 checksum tool's window: appends the checksum field to a sentence typed without
// one, and checks the checksum of a sentence typed with one. The checksum is the exclusive OR of
// the characters between the leading "$" and the "*", as two upper-case hexadecimal digits.
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace starcheck {

// What a calculation or a check gives: the text for the Result field, and whether it is an error
// (an error is also shown in a message box).
struct SOutcome {
    bool error = false;
    QString text;
};

// "$<sentence>*XX" for a sentence without checksum field.
SOutcome Calculate(const QString& sentence);
// "Sentence Checksum = [0x..], Calculated Checksum = [0x..], Result = OK|ERROR".
SOutcome Check(const QString& sentence);

} // namespace starcheck

class CStarCheckDlg : public QDialog {
public:
    explicit CStarCheckDlg(QWidget* parent = nullptr);

    void OnCalculate();
    void OnCheck();

private:
    void Show(const starcheck::SOutcome& outcome);

    QLineEdit* m_toComplete = nullptr;   // 1000
    QLineEdit* m_toCheck = nullptr;      // 1002
    QLineEdit* m_result = nullptr;       // 1004
    QPushButton* m_calculate = nullptr;  // 1001
    QPushButton* m_check = nullptr;      // 1003
};
