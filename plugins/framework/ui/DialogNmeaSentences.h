#pragma once
// The sentence selection dialog of the NMEA 0183 plug-ins: one checked row per sentence kind of
// the plug-in's table whose bit is in the mask; OK gives the sum of the bits of the checked rows.
#include <QDialog>
#include <cstdint>
#include <span>

class QPushButton;
class QTreeWidget;

// One row of the sentence table.
struct NmeaSentenceRow {
    std::uint32_t bit;
    const char* code;
    const char* description;
};

class CDialogNmeaSentences : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 15001, IDC_LIST = 1374, IDC_SELECT_ALL = 1332, IDC_SELECT_NONE = 1174 };
    CDialogNmeaSentences(std::uint32_t mask, std::span<const NmeaSentenceRow> rows, QWidget* parent = nullptr);

    std::uint32_t mask;
    QTreeWidget* list = nullptr;
    QPushButton* selectAll = nullptr;
    QPushButton* selectNone = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;

protected:
    void accept() override;
    void resizeEvent(QResizeEvent* event) override;
};
