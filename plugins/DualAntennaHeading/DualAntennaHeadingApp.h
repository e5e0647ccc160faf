#pragma once
// The two-antenna heading plug-in: GNSS receiver A (primary antenna: position, status, speed)
// and receiver B (secondary antenna) each on a link of its own; whenever both have a new fix of
// the same moment, the true heading from A to B is posted.
#include <QString>
#include <memory>

#include "DualAntennaHeading/HeadingSolver.h"
#include "foundation/DeviceConfig.h"
#include "framework/PluginApp.h"

class CMFCSerial;
class CTcp;
class CUdp;

// The settings of the plug-in as read from a parameter string (defaults for absent keys).
struct DualAntennaSettings {
    long connection[2] = {0, 0};   // 0 serial, 1 network
    long socketType[2] = {1, 1};   // 0 TCP, 1 UDP
    long port[2] = {1, 2};
    long speed[2] = {115200, 115200};
    long format[2] = {0, 0};
    QString host[2];
    long hostPort[2] = {0, 0};
    long smoothing = 1;            // clamped into 1..45
    long minQuality = 5;
    double offset = 0.0;

    static DualAntennaSettings Read(const QString& parameters);
};

class CDualAntennaHeadingApp : public CPluginApp {
public:
    CDualAntennaHeadingApp();
    ~CDualAntennaHeadingApp() override;

    QString GetPluginName() const override;
    QString GetPluginDesc() const override;
    int GetPluginType() const override;

    void LoadSettings();
    // 0 when the receiver's link is open, -1 otherwise (antenna 0 = A, 1 = B).
    int OpenConnectionAB(int antenna);
    void CloseConnectionAB(int antenna);

    // One line or datagram of a receiver (antenna 0 = A, 1 = B): traced, posted (A only) and
    // decoded. Public for the tests, which feed lines without links.
    void HandleText(int antenna, const QByteArray& text, double received);
    // The heading step after both receivers were read.
    void HeadingStep();

    CHeadingSolver solver;
    DualAntennaSettings settings;
    CDeviceConfig link[2];
    std::unique_ptr<CMFCSerial> serialAB[2];
    std::unique_ptr<CTcp> tcpAB[2];
    std::unique_ptr<CUdp> udpAB[2];
    double receiveTime = 0.0;

protected:
    void OnStart() override;
    void Process() override;
    void OnStop() override;

private:
    // Reads one unit from a receiver; false when nothing was read.
    bool ReadFrom(int antenna, QByteArray& text, int waitMs);
};
