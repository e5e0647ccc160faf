#pragma once
// Picks one map datum of geo.db from a list that a typed text filters (by name or number).
#include <QDialog>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

class QLineEdit;
class QListWidget;

class CDialogChooseDatum : public QDialog {
public:
    // The datums as (number, name); current is selected when listed.
    CDialogChooseDatum(const std::vector<std::pair<std::int32_t, QString>>& datums, std::int32_t current,
                       QWidget* parent = nullptr);

    // The datum chosen by OK; 0 when none.
    std::int32_t GetSelectedDatum() const { return m_selected; }

    QLineEdit* FilterBox() const { return m_filter; }
    QListWidget* List() const { return m_list; }

private:
    void ApplyFilter(const QString& text);
    void OnOK();

    QLineEdit* m_filter = nullptr;
    QListWidget* m_list = nullptr;
    std::int32_t m_selected = 0;
};
