#pragma once
// "Enter Value": asks for one value as text, with a label, a caption and a unit chosen by the
// caller. The caller sets the members, runs exec() and reads valueText after OK; the text is taken
// as typed (the caller parses it). Cancel leaves valueText as it was.
#include <QDialog>
#include <QString>
#include <cstdint>

class CUnitConverter;
class QLabel;
class QLineEdit;

class CDialogValue : public QDialog {
public:
    explicit CDialogValue(QWidget* parent = nullptr);

    QString valueText = QStringLiteral("<Enter Value>");
    QString labelText = QStringLiteral("Value:");
    QString caption = QStringLiteral("Modify Value");
    std::int32_t unitCode = 9001;
    // The unit's short name; it stays as set when the unit table has no unit of that code.
    QString unitText;

    // The unit table; the application's when not set.
    void SetUnitConverter(CUnitConverter* units) { m_units = units; }

    // Fills the controls from the members (called when the dialog shows).
    void OnInitDialog();

    QLineEdit* ValueEdit() const { return m_value; }
    QLabel* UnitLabel() const { return m_unit; }
    QLabel* Label() const { return m_label; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    CUnitConverter* m_units = nullptr;
    QLineEdit* m_value;
    QLabel* m_label;
    QLabel* m_unit;
    bool m_initialised = false;
};
