#pragma once
// The boundary picker: the project's boundaries in list order with check boxes. The caller sets
// the names to tick (";"-separated); after OK they are the ticked names, each followed by ";".
#include <QDialog>

class CAreas;
class QListWidget;

class CDialogSelectBoundaries : public QDialog {
public:
    explicit CDialogSelectBoundaries(CAreas* areas, QWidget* parent = nullptr);
    QString names;

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;

private:
    CAreas* m_areas;
    QListWidget* m_list;
};
