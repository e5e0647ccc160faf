#pragma once
// The SPECTRE plug-ins' configuration dialog: the framework's link dialog with "Network" for the
// socket links, no protocol list, and for UDP the incoming port (bound for receiving) and the
// outgoing port (the destination of everything sent).
#include "framework/ui/DialogConfig.h"

class QLabel;
class QLineEdit;

class CDialogSpectreConfig : public CDialogConfig {
public:
    explicit CDialogSpectreConfig(QWidget* parent = nullptr);

    QLineEdit* outgoingEdit = nullptr;
    QLabel* outgoingLabel = nullptr;

protected:
    void LoadSettings() override;
    void SaveSettings() override;
    bool OnInitDialog() override;

private:
    void UpdatePortRows();
};
