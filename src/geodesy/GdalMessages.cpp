#include "geodesy/GdalMessages.h"

#include <chrono>
#include <cpl_error.h>
#include <gdal.h>
#include <mutex>

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

namespace {

// A damaged file can make a driver complain once per record: at most this many messages go to
// the log in one window of time, and within it a message the same as the one before is not
// repeated.
constexpr int kMessagesPerWindow = 50;
constexpr std::chrono::seconds kWindow(10);

std::mutex g_lock;
std::string g_previous;
int g_inWindow = 0;
std::chrono::steady_clock::time_point g_windowStart;

// Called by GDAL on the thread that met the problem, from any thread.
void CPL_STDCALL LogGdalMessage(CPLErr level, CPLErrorNum, const char* message)
{
    if (level != CE_Warning && level != CE_Failure && level != CE_Fatal)
        return;
    const std::string text = message ? message : "";
    bool tellDropping = false;
    {
        std::lock_guard guard(g_lock);
        const auto now = std::chrono::steady_clock::now();
        if (g_inWindow == 0 || now - g_windowStart >= kWindow) {
            g_windowStart = now;
            g_inWindow = 0;
            g_previous.clear();
        }
        if (text == g_previous)
            return;
        g_previous = text;
        if (++g_inWindow > kMessagesPerWindow + 1)
            return;
        tellDropping = g_inWindow == kMessagesPerWindow + 1;
    }
    if (tellDropping) {
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "General", "[GDAL] Further messages are left out of the log for %d seconds.",
                  static_cast<int>(kWindow.count()));
        return;
    }
    WriteLogF(GetTimeSeconds(), level == CE_Warning ? LOG_WARNING : LOG_ERROR, "General", "[GDAL] %s", text.c_str());
}

} // namespace

void RegisterGdal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        GDALAllRegister();
        CPLSetErrorHandler(LogGdalMessage);
    });
}

void ClearLastGdalError()
{
    CPLErrorReset();
}

QString LastGdalError()
{
    if (CPLGetLastErrorType() == CE_None)
        return QString();
    return QString::fromUtf8(CPLGetLastErrorMsg()).trimmed();
}
