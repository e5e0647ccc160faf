#pragma once
// The boundary picker: the project's boundaries in list order with check boxes. The caller sets
// the names to tick (";"-separated, matched exactly); after OK they are the ticked names, each
// followed by ";" (empty when none is ticked). Cancel leaves them as they were given.
#include <QDialog>

class CAreas;
class CConfiguration;
class QListWidget;

class CDialogSelectBoundaries : public QDialog {
public:
    enum { IDD = 784 };
    // configuration: decides whether descriptions are shown beside the names (shown without one).
    explicit CDialogSelectBoundaries(CAreas* areas, QWidget* parent = nullptr, CConfiguration* configuration = nullptr);
    QString names;

    QListWidget* List() const { return m_list; }
    void SelectAll();
    void SelectNone();
    void SelectVisible();

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;

private:
    CAreas* m_areas;
    bool m_descriptions = true;
    QListWidget* m_list;
};
