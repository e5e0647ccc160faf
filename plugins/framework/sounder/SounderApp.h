#pragma once
// The application object shared by the line-based echosounder plug-ins. A plug-in derives from
// it, names itself, and supplies its line decoder (SounderDecoders.h) and, when the sounder takes
// annotations, its annotation frame. Everything else is done here once for all of them:
// start and stop of the link with the trace texts, one line per pass read off the link, the
// line traced while the communications monitor is open, the trace, depth and motion records of
// the line stamped and posted, and queued annotations sent to the sounder.
//
// A line that the read time-out cuts short is dropped whole: its first part is never decoded,
// and neither is the rest that arrives afterwards up to the next CR or LF (a cut "10.50" must
// not post its tail "0.50" as a depth).
#include <QByteArray>
#include <QString>
#include <deque>
#include <string>
#include <vector>

#include "framework/PluginApp.h"
#include "framework/PluginExports.h"
#include "framework/sounder/SounderDecoders.h"

class CSounderApp : public CPluginApp {
public:
    // Texts and habits in which the sounders differ.
    struct Profile {
        QString name;                        // get_Name
        QString description;                 // get_Desc
        int readTimeoutMs = 500;             // serial: the line must go on within this time
        int tcpLineBytes = 2048;             // TCP: longest line (the rest of a longer one is dropped)
        bool annotations = false;            // takes annotations (exports Annotate)
        bvsounder::AnnotationFrame frame = bvsounder::AnnotationFrame::SimradMid;
        const char* failedText = "Failed to open or initialize connection.";
        const char* runningText = "Plugin is running successfully.";
        const char* stoppedText = "Plugin stopped.";
        bool stopStampWithLatency = false;   // the stop entry carries the record time
        bool monitorWithoutLatency = false;  // monitor entries carry the current time
        int shortestLine = 1;                // shorter lines are not the device's: no trace at all
        bool trimRight = false;              // blanks ending a line are not part of it
        bool monitorByteCount = false;       // monitor entries read "[Received <n> Bytes] <line>"
        int type = PLUGIN_TYPE_DEPTH;        // get_Type
    };

    CSounderApp(const QString& shortName, const Profile& profile);

    QString GetPluginName() const override;
    QString GetPluginDesc() const override;
    int GetPluginType() const override;

    // Annotate: queues the text for the sounder and wakes worker thread 1. Every queued text is
    // sent once, in the order they came. Returns 0.
    int QueueAnnotation(const QString& text);

    // The parameter string of the running session (or of the settings, when stopped).
    QString Parameters() const;
    // A key of the parameter string read as a number in the given base; the default when the
    // key is absent, empty or not a number.
    long ParameterNumber(const QString& key, int base, long defaultValue) const;

    // Reads one line; -1 when none (time-out, an empty line, the dropped parts of a cut line).
    int ReadLine(QString& line) override;

protected:
    // The plug-in's decoding of one line (as received, in the ANSI code page).
    virtual bvsounder::SounderReading Decode(const QByteArray& line) { (void)line; return {}; }
    // Everything done with a received line: by default its Decode reading posted.
    virtual void HandleLine(const QByteArray& line, double time) { PostReading(line, Decode(line), time); }
    // What the communications monitor's trace shows of a received line.
    virtual QString MonitorText(const QString& line) const
    {
        return m_profile.monitorByteCount
                   ? QString::asprintf("[Received %ld Bytes] ", static_cast<long>(line.size())) + line
                   : line;
    }
    // Settings kept for the whole session, read after the link opened.
    virtual void ReadSessionSettings() {}

    void OnStart() override;
    void Process() override;
    void OnStop() override;

    // Posts the records of one decoded line, all with the same time.
    void PostReading(const QByteArray& line, const bvsounder::SounderReading& reading, double time);
    // Sends every queued annotation, oldest first.
    void SendAnnotations();

    Profile m_profile;

private:
    std::deque<QString> m_annotations;   // guarded by the framework's lock
    std::deque<QString> m_datagramLines; // lines of a UDP datagram not processed yet
    std::vector<char> m_tcpBuffer;        // one line read off a TCP link
    bool m_skipToLineEnd = false;        // the rest of a cut line is still to come
    int m_droppedLines = 0;
};

// Annotate(text) of a sounder plug-in: the text joins the queue of texts for the sounder.
#define BV_SOUNDER_EXPORT_ANNOTATE()                                                             \
    BV_PLUGIN_EXPORT int Annotate(QString text)                                                  \
    {                                                                                            \
        auto* app = static_cast<CSounderApp*>(CPluginApp::ForExport());                          \
        return app ? app->QueueAnnotation(text) : -1;                                            \
    }
