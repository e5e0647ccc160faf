#pragma once
// The CEE HydroSystems single-beam sounder: detects the model, reads the stored settings into
// the table shared with the control panel, sends the panel's changes as acknowledged
// 8-character commands, and decodes the depth output in the configured format.
#include "framework/sounder/CeehydroProtocol.h"
#include "framework/sounder/ControlledSounderApp.h"

class CDialogControl;

class CCeehydroSounderApp : public CControlledSounderApp {
public:
    CCeehydroSounderApp();
    ~CCeehydroSounderApp() override;
    int GetPluginType() const override;

    bvsounder::cee::Deadlines deadlines;

protected:
    void OnStart() override;
    void Process() override;
    void OnStop() override;
    void OnCreateWindow() override;
    void OnDestroyWindow() override;

private:
    void ApplyHandedOver();

    long m_protocol = 5;
    long m_model = 0;
    CDialogControl* m_panel = nullptr;   // user-interface thread only
};
