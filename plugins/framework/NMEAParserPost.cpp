// The plug-in side of the NMEA 0183 parser: records go to the host window.
#include "acquisition/NMEAParser.h"

#include "platform/Messages.h"

int CNMEAParser::ParseAndPost(const char* sentence, double time)
{
    std::vector<CRawData*> records;
    const int result = Parse(sentence, records, time);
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
