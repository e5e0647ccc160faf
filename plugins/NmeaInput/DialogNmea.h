#pragma once
// The configuration dialog of the NMEA 0183 input plug-in (link, sentence selection, latency)
// and its sentence selection dialog.
#include <QDialog>
#include <cstdint>

#include "framework/ui/DialogConfig.h"
#include "framework/ui/DialogNmeaSentences.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;

extern const NmeaSentenceRow kNmeaSentenceRows[20];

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
