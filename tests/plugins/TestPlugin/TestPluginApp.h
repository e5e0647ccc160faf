#pragma once
// A device plug-in built only for the tests. Its device parameters choose what it does:
//   link=1        open the configured link in the start hook (fails: no link classes here)
//   records=N     worker thread 1 posts N depth records numbered 0..N-1, then idles
//   lines=1       worker thread 1 receives the lines fed through TestFeedLine
//   hang=1        worker thread 1 ignores the stop signal until TestRelease is called
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <mutex>

#include "framework/PluginApp.h"
#include "platform/SyncEvent.h"

class CTestPluginApp : public CPluginApp {
public:
    CTestPluginApp();

    QString GetPluginName() const override;
    int GetPluginType() const override;
    int GetPluginMask() const override;

    int WaitForData() override;
    int ReadLine(QString& line) override;

    void FeedLine(const QString& line);

    // Keeps every "General" entry as "<level>|<text>" before it goes to the trace file, where a
    // writer drops it when the trace lock is busy for 50 ms: the tests read the plug-in's
    // protocol here, whole and in order, whatever the machine's load.
    void WriteLogText(double time, int level, const QString& category, const QString& text) override;
    QStringList TakeGeneralEntries();

    std::mutex testLock;
    std::deque<QString> feed;
    QString lastCommand;
    QByteArray lastLine;
    int forwardCount = 0;
    int eventCount = 0;
    void* lastEvent = nullptr;
    bvplatform::CSyncEvent release{true, false};
    bvplatform::CSyncEvent hanging{true, false};

protected:
    void OnStart() override;
    void Process() override;
    void OnStop() override;
    void OnForward(const CGlobalData& snapshot) override;

private:
    bool m_linked = false;
    long m_toPost = 0;
    long m_posted = 0;
    bool m_lines = false;
    bool m_hang = false;
    std::mutex m_entriesLock;
    QStringList m_generalEntries;
};
