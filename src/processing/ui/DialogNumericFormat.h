#pragma once
// The numeric format of a text file: a choice of locales by name ("en-US", "de-DE", ...), each
// shown with how it writes a number.
#include <QDialog>

class QListWidget;

class CDialogNumericFormat : public QDialog {
public:
    explicit CDialogNumericFormat(QWidget* parent = nullptr);
    // In: the locale to select; out (after OK): the chosen one.
    QString localeName;

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;

private:
    QListWidget* m_list;
};
