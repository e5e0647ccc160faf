#pragma once
// The numeric format of a text file: the user picks a region and sees how its locale writes
// numbers (decimal symbol, digit grouping, negative numbers); the result is the locale's name in
// the form language-country ("en-US", "de-DE"), which the importers turn into a QLocale to read
// numbers. The dialog changes no setting itself.
#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QLocale;

class CDialogNumericFormat : public QDialog {
public:
    enum {
        IDC_REGION = 1015, IDC_LOCALE_ID = 1418, IDC_EXAMPLE = 1532, IDC_DECIMAL = 1694, IDC_GROUP_SYMBOL = 1695,
        IDC_GROUPING = 1696, IDC_NEGATIVE_SIGN = 1697, IDC_NEGATIVE_FORMAT = 1698,
    };

    explicit CDialogNumericFormat(QWidget* parent = nullptr);
    // After OK: the Locale-ID shown (empty when no region was selected).
    QString localeName;

    // How a locale groups digits, as "3;0" (groups of three), "3;2;0" (three, then twos) or "0"
    // (no grouping), and the sample the dialog shows for it with that grouping symbol.
    static QString GroupingText(const QLocale& locale);
    static QString GroupingSample(const QString& grouping, QChar symbol);
    // The negative number pattern of a locale (0 "(1.1)", 1 "-1.1", 2 "- 1.1", 3 "1.1-", 4
    // "1.1 -"; -1 for any other) and its sample with that decimal symbol (empty for -1).
    static int NegativeMode(const QLocale& locale);
    static QString NegativeSample(int mode, QChar decimal);

    void OnSelectRegion();

protected:
    void accept() override;

private:
    QComboBox* m_region;
    QLineEdit* m_localeId;
    QLineEdit* m_example;
    QLineEdit* m_decimal;
    QLineEdit* m_groupSymbol;
    QLineEdit* m_grouping;
    QLineEdit* m_negativeSign;
    QLineEdit* m_negativeFormat;
};
