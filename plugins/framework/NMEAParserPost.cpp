// The plug-in side of the NMEA 0183 parser: records go to the host window.
#include "acquisition/NMEAParser.h"

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "framework/PluginApp.h"
#include "platform/Messages.h"

int CNMEAParser::ParseAndPost(const char* sentence, double time)
{
    std::vector<CRawData*> records;
    const int refused = refusedSentences;
    const int result = Parse(sentence, records, time);
    // A sentence refused for a field that does not read is told in the plug-in's log.
    if (refusedSentences != refused)
        if (CPluginApp* app = CPluginApp::GetApp())
            app->WriteLog(GetTimeSeconds(), LOG_WARNING, QStringLiteral("General"), "NMEA sentence refused (%s): %s",
                          lastRefusal.c_str(), sentence);
    for (CRawData* record : records) {
        if (result != -1 && window && record->type != 0) {
            record->word = static_cast<DWORD>(deviceId);
            if (PostMessageW(window, WM_USER, UM_RAW_DATA, reinterpret_cast<LPARAM>(record)))
                continue;
        }
        delete record;
    }
    return result != -1 ? 0 : -1;
}
