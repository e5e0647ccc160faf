#pragma once
// The GNSS buoy plug-in: the buoy's lines (its time of day, then a sentence) become records
// stamped with that time; a status window shows the buoy's state and switches its recording.
#include <QString>
#include <memory>
#include <mutex>

#include "GnssBuoy/BuoyDecoder.h"
#include "acquisition/NMEAParser.h"
#include "acquisition/TimeStamping.h"
#include "framework/PluginApp.h"

class CDialogStatus;

class CGnssBuoyApp : public CPluginApp {
public:
    // Longest command sent to the buoy (characters).
    static constexpr int kMaxCommand = 70;

    CGnssBuoyApp();
    ~CGnssBuoyApp() override;

    QString GetPluginName() const override;
    QString GetPluginDesc() const override;
    QString GetPluginVersion() const override;
    int GetPluginType() const override;

    double GetLatencySeconds() const;
    double GetStampedNow() const;

    // Decodes one received line and posts its records (public for the tests).
    void HandleLine(const QString& line);

    BuoyStatus status;
    std::mutex statusLock;
    std::unique_ptr<CTimeStamping> timeBase;
    std::unique_ptr<CNMEAParser> parser;
    CDialogStatus* window = nullptr;

protected:
    void OnStart() override;
    void Process() override;
    void OnStop() override;
    void OnCreateWindow() override;
    void OnDestroyWindow() override;
};
