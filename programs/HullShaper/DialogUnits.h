#pragma once
// "Select Design Units": the length units of the catalogue; OK (or a double click) makes the
// selected one the design unit and offers to convert every coordinate.
#include <QDialog>

class CHullShaperApp;
class QListWidget;

class CDialogUnits : public QDialog {
    Q_OBJECT
public:
    explicit CDialogUnits(CHullShaperApp& app, QWidget* parent = nullptr);
    void accept() override;

private:
    CHullShaperApp& m_app;
    QListWidget* m_list;
    int32_t m_openedWith;
};
