#pragma once
// The configuration dialog of the NMEA 0183 output: the link settings only.
#include "framework/ui/DialogConfig.h"

class CDialogSentenceOutput : public CDialogConfig {
    Q_OBJECT
public:
    explicit CDialogSentenceOutput(QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
};
