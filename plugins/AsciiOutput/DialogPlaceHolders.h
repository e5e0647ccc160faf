#pragma once
// "Select Placeholder": the placeholders of the ASCII output with their descriptions. OK or a
// double click on a row gives the row's placeholder; OK with no row chosen keeps the dialog open.
#include <QDialog>
#include <QString>

class QTableWidget;

class CDialogPlaceHolders : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD_PLACEHOLDERS = 1007, IDC_LIST = 1007 };
    explicit CDialogPlaceHolders(QWidget* parent = nullptr);

    QString placeholder;   // the choice, once accepted
    QTableWidget* list = nullptr;

protected:
    void accept() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SizeColumns();
};
