/*
 * Routes log entries, error reports and progress calls from lower layers to one process-wide
 * services object. The printf-style helpers turn their arguments into a finished text first, then
 * call whichever implementation is installed, or the built-in default. Log helpers also hand the
 * text to the innermost error catcher on the calling thread before writing it.
 */
#include "foundation/AppServices.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/Clock.h"
#include "foundation/HelperText.h"
#include "foundation/TraceLog.h"

namespace {

IAppServices g_defaultServices;
std::atomic<IAppServices*> g_services{nullptr};

QString VFormat(const char* format, va_list args)
{
    // Texts that reach files are formatted with the C locale, whatever the process locale is.
    return FormatTextC(format, args);
}

} // namespace

IAppServices::~IAppServices() = default;

void IAppServices::WriteLog(double time, int level, const QString& category, const QString& text)
{
    bvtrace::WriteTraceEntry(category, time, level, text);
}

void IAppServices::ReportError(int flags, int, const QString& text)
{
    // Milliseconds become fractional seconds, as WriteLog expects: 1500 gives 1.5.
    const double now = static_cast<double>(bvplatform::UtcNowMilliseconds()) / 1000.0;
    WriteLog(now, flags, QStringLiteral("General"), text);
}

void IAppServices::PostProgressLine(const QString&) {}
void IAppServices::PostProgressPercent(int) {}
void IAppServices::PostProgressEnd() {}
void IAppServices::NotifyMainFrame(unsigned, std::intptr_t) {}
void IAppServices::NotifyMainFrameText(unsigned, const QString&) {}
QString IAppServices::ActiveDocumentPath() const { return QString(); }

QString IAppServices::ActiveProjectFolder() const
{
    const QString document = ActiveDocumentPath();
    // Keeps everything through the last slash: "/data/job/a.xml" gives "/data/job/", which the
    // loop trims to "/data/job". Without a slash, lastIndexOf returns -1, so left(0) yields an
    // empty folder.
    QString folder = document.left(document.lastIndexOf(QLatin1Char('/')) + 1);
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

IAppServices& AppServices()
{
    IAppServices* s = g_services.load(std::memory_order_acquire);
    return s ? *s : g_defaultServices;
}

void SetAppServices(IAppServices* services)
{
    // Release pairs with the acquire in AppServices(), so a thread that sees the new pointer also
    // sees the object's construction. The object must outlive its use, since ownership stays with
    // the caller.
    g_services.store(services, std::memory_order_release);
}

namespace {
thread_local CLastLogError* t_lastLogError = nullptr;
} // namespace

CLastLogError::CLastLogError() : m_outer(t_lastLogError)
{
    t_lastLogError = this;
}

CLastLogError::~CLastLogError()
{
    // Restoring the outer catcher requires destruction in reverse order of creation, on the same
    // thread.
    t_lastLogError = m_outer;
}

void NoteLogError(int level, const QString& text)
{
    // Compares the whole level, not a bit: 1 is noted, 9 is not.
    if (level == LOG_ERROR && t_lastLogError)
        t_lastLogError->m_text = text;
}

void WriteLogF(double time, int level, const char* category, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const QString text = VFormat(format, args);
    va_end(args);
    NoteLogError(level, text);
    AppServices().WriteLog(time, level, QString::fromUtf8(category), text);
}

void WriteLogText(double time, int level, const QString& category, const QString& text)
{
    NoteLogError(level, text);
    AppServices().WriteLog(time, level, category, text);
}

QString FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    QString text = VFormat(format, args);
    va_end(args);
    return text;
}

void ReportErrorF(int flags, int code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const QString text = VFormat(format, args);
    va_end(args);
    AppServices().ReportError(flags, code, text);
}
