#pragma once
// The autopilot plug-in's configuration dialog: the link (with the incoming and outgoing ports of
// a UDP link) and the button that chooses the decoded messages (parameter "Messages").
#include "framework/ui/DialogConfig.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CDialogAutopilotConfig : public CDialogConfig {
public:
    explicit CDialogAutopilotConfig(QWidget* parent = nullptr);

    // The address of the plug-in's manual page.
    static QString ManualAddress();

    QPushButton* messagesButton = nullptr;
    QLineEdit* outgoingEdit = nullptr;
    QLabel* outgoingLabel = nullptr;
    QLabel* manualLink = nullptr;

    // Runs the message list over the "Messages" value of the dialog's record (as the button does).
    void SelectMessages();

protected:
    void LoadSettings() override;
    void SaveSettings() override;
    bool OnInitDialog() override;

private:
    void UpdatePortRows();
};
