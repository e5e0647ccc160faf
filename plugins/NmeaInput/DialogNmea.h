#pragma once
// The configuration dialog of the NMEA 0183 input plug-in (link, sentence selection, latency)
// and its sentence selection dialog.
#include <QDialog>
#include <cstdint>

#include "framework/ui/DialogConfig.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;

// One row of the sentence table.
struct NmeaSentenceRow {
    std::uint32_t bit;
    const char* code;
    const char* description;
};
extern const NmeaSentenceRow kNmeaSentenceRows[20];

class CDialogNmeaSentences : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 15001, IDC_LIST = 1374, IDC_SELECT_ALL = 1332, IDC_SELECT_NONE = 1174 };
    CDialogNmeaSentences(std::uint32_t mask, QWidget* parent = nullptr);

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

class CDialogNmeaConfig : public CDialogConfig {
    Q_OBJECT
public:
    enum : int { IDD = 15000, IDC_SENTENCES = 15012, IDC_LATENCY = 15013 };
    explicit CDialogNmeaConfig(QWidget* parent = nullptr);

    QPushButton* sentencesButton = nullptr;
    QLineEdit* latencyEdit = nullptr;

    // Opens the sentence dialog over the mask of the dialog's copy of the settings; unless it
    // is cancelled the new mask is stored as "sentences".
    void OnSelectSentences();

protected:
    bool OnInitDialog() override;
    void LoadSettings() override;
    void SaveSettings() override;
    QString DeviceGroupTitle() const override;
};
