#pragma once
// Services of the application object that lower layers call: the trace log, error reports,
// progress and notifications to windows. The shell installs its own implementation; until then
// (and in libraries, plug-ins, companion programs and tests) a default one writes the trace log.
#include <QString>
#include <cstdint>

// Trace levels.
enum : int {
    LOG_ERROR = 1,
    LOG_WARNING = 2,
    LOG_INFO = 4,
    LOG_SUCCESS = 32,
    LOG_RAW = 64,
};

// Main-frame and progress-window notification codes.
enum : unsigned {
    UM_PROGRESS_PERCENT = 1044,
    UM_PROGRESS_READY = 1045,   // main window: "Ready", progress bar removed
    UM_PROGRESS_LINE = 1046,
    UM_PROGRESS_END = 1047,     // progress window: the work has ended
    UM_STATUS_NOTICE = 1049,    // main window: a notice kept readable past "Ready" for a few seconds
    UM_REFRESH_PROJECT = 1054,
    UM_REDRAW_MAP = 1124,
};

class IAppServices {
public:
    virtual ~IAppServices();

    // Appends one entry to the trace file of the category. Time is UTC seconds since 1970.
    virtual void WriteLog(double time, int level, const QString& category, const QString& text);

    // Shows the text to the user when flags has bit 8 set (where a window exists) and always
    // writes it to the "General" category with the flags as the level.
    virtual void ReportError(int flags, int code, const QString& text);

    // A line, a percentage or the end mark for the progress window; dropped when none is open.
    virtual void PostProgressLine(const QString& text);
    virtual void PostProgressPercent(int percent);
    virtual void PostProgressEnd();

    // A notification to the main window (UM_REFRESH_PROJECT, UM_REDRAW_MAP, UM_PROGRESS_PERCENT).
    virtual void NotifyMainFrame(unsigned code, std::intptr_t value);
    // A status text for the main window (UM_PROGRESS_LINE, UM_STATUS_NOTICE): posted as a heap copy of its UTF-8 that
    // the window frees; dropped when there is no main window.
    virtual void NotifyMainFrameText(unsigned code, const QString& text);

    // Path of the open project file; empty when none.
    virtual QString ActiveDocumentPath() const;
    // The folder the open project writes (without a final "/"); by default the folder of
    // ActiveDocumentPath(). Empty when no project is open.
    virtual QString ActiveProjectFolder() const;
};

// The services in force. Never null.
IAppServices& AppServices();

// Installs an implementation (not owned); null restores the default.
void SetAppServices(IAppServices* services);

// Writes a trace entry, formatting printf-style with the C locale. Narrow strings are passed as
// UTF-8 ("%s" with qUtf8Printable); device text is passed as an argument, never as the format.
void WriteLogF(double time, int level, const char* category, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The same with a ready text.
void WriteLogText(double time, int level, const QString& category, const QString& text);

// While it lives, notes the last error entry (LOG_ERROR) written on the thread that made it, so
// that a caller can tell a failure in its window as the log tells it: a reader logs the error that
// ends its read after those of the records it read past, so the last one is why the file was
// refused. One made while another lives notes for itself; the outer one notes on after it.
class CLastLogError {
public:
    CLastLogError();
    ~CLastLogError();
    CLastLogError(const CLastLogError&) = delete;
    CLastLogError& operator=(const CLastLogError&) = delete;
    // The entry's text as written (with its tag); empty when none was written.
    const QString& Text() const { return m_text; }

private:
    friend void NoteLogError(int level, const QString& text);
    CLastLogError* m_outer;
    QString m_text;
};

// Formats printf-style into a QString (UTF-8 arguments for "%s").
QString FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reports an error printf-style through the services.
void ReportErrorF(int flags, int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
