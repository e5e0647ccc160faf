#pragma once
// "Echosounder chart annotation settings": whether the program asks echosounders to print an
// annotation on their paper chart when an event is recorded, whether with a label, and the label's
// text with its placeholders. Edits the settings store's "annotation" section; OK stores it.
#include <QDialog>

class CConfiguration;
class QCheckBox;
class QLineEdit;
class QPushButton;

class CDialogAnnotation : public QDialog {
    Q_OBJECT
public:
    // config: the settings store; without one the controls keep their first values and OK stores
    // nothing.
    explicit CDialogAnnotation(CConfiguration* config, QWidget* parent = nullptr);

    void accept() override;
    // Check box 1164 follows 1193; the text and Add Placeholder follow both.
    void UpdateControls();
    void AddPlaceholder();

private:
    CConfiguration* m_config = nullptr;
    QCheckBox* m_enabled = nullptr;     // 1193
    QCheckBox* m_label = nullptr;       // 1164
    QLineEdit* m_text = nullptr;        // 1077
    QPushButton* m_add = nullptr;       // 1420
};
