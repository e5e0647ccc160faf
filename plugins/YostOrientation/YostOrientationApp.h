#pragma once
// The orientation sensor plug-in: pitch and roll read from the sensor about twenty times a
// second and posted as motion records; the sensor's LED shows the plug-in's state.
#include <QString>
#include <cstdint>

#include "YostOrientation/ThreeSpaceApi.h"
#include "framework/PluginApp.h"

class CYostOrientationApp : public CPluginApp {
public:
    CYostOrientationApp();

    QString GetPluginName() const override;
    QString GetPluginDesc() const override;
    int GetPluginType() const override;

    // Sets the LED to colour 0 (red), 1 (green) or 2 (blue).
    void SetLedColour(int colour);
    // One reading: the tared Euler angles as a motion record. False when the sensor reported
    // an error.
    bool ReadOnce();

    CThreeSpaceApi api;
    std::uint32_t deviceId = 0;
    bool toggle = false;
    static constexpr float kColours[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

protected:
    void OnStart() override;
    void Process() override;
    void OnStop() override;
};
