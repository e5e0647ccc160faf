#pragma once
// The Airmar controller: detects the sounder's model, reads each channel's settings into the
// table shared with the control panel, sends the panel's changes as set commands, and decodes
// the sounder's depth sentences (DBT, DPT, XDR).
#include <memory>

#include "framework/sounder/AirmarProtocol.h"
#include "framework/sounder/ControlledSounderApp.h"

class CNMEAParser;
class CDialogControl;

class CAirmarCommanderApp : public CControlledSounderApp {
public:
    CAirmarCommanderApp();
    ~CAirmarCommanderApp() override;
    int GetPluginType() const override;

    // Deadlines of the dialogue (shortened by tests).
    bvsounder::airmar::Deadlines deadlines;

protected:
    void OnStart() override;
    void Process() override;
    void OnStop() override;
    void OnCreateWindow() override;
    void OnDestroyWindow() override;

private:
    void ApplyHandedOver();

    std::unique_ptr<CNMEAParser> m_parser;
    CDialogControl* m_panel = nullptr;   // user-interface thread only
};
