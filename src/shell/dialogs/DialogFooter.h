#pragma once
// "Map Footer Content": the footer drawn under a printed or exported map (five free lines that may
// hold placeholders, projection, units and a sounding date). Loads when opened, stores on OK.
#include <QDialog>
#include <array>

class CConfiguration;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class CDialogFooter : public QDialog {
public:
    explicit CDialogFooter(CConfiguration* config, QWidget* parent = nullptr);

    void accept() override;
    // "Add Placeholder..." of line n (0..4): the chosen placeholder goes behind the line's text.
    void AddPlaceholder(int line);

private:
    void EnableRule();

    CConfiguration* m_config;
    QCheckBox* m_enabled = nullptr;      // 1193
    QCheckBox* m_unitsH = nullptr;       // 1266
    QCheckBox* m_unitsV = nullptr;       // 1018
    QCheckBox* m_projection = nullptr;   // 1098
    QCheckBox* m_date = nullptr;         // 1164
    QDateEdit* m_picker = nullptr;       // 1238
    QLabel* m_dateLabel = nullptr;
    std::array<QLineEdit*, 5> m_lines{};       // 1077..1081
    std::array<QLabel*, 5> m_labels{};
    std::array<QPushButton*, 5> m_add{};       // 1420, 1443, 1421, 1444, 1446
};
