/*
 * Splits each line from the sounder into the records that DecodeLine found in it and posts them to
 * the host. The trace goes first, then the line takes one of two paths: a navigation sentence goes
 * through the NMEA parser and ends there, while any other line may give echo, depth and bottom
 * records. ReadSessionSettings prepares the parser, and the base class calls it once the link is
 * open, before lines are processed.
 */
#include "framework/sounder/LineRecordsApp.h"

#include "acquisition/NMEAParser.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataBottom.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataTrace.h"
#include "framework/sounder/EchoBlock.h"
#include "platform/Messages.h"

#include <string>
#include <vector>

CLineRecordsApp::CLineRecordsApp(const QString& shortName, const Profile& profile)
    : CSounderApp(shortName, profile), m_parser(std::make_unique<CNMEAParser>())
{
}

// Defined here because the header only forward-declares CNMEAParser, and unique_ptr needs the
// complete type to delete it.
CLineRecordsApp::~CLineRecordsApp() = default;

void CLineRecordsApp::ReadSessionSettings()
{
    m_parser->SetDeviceId(config.id);
    m_parser->SetLatency(0.0);
    m_parser->SetSentenceMask(0xFFFFFFFFu);
}

void CLineRecordsApp::HandleLine(const QByteArray& bytes, double time)
{
    const std::string_view line(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const bvsounder::LineRecords r = DecodeLine(line);
    if (r.trace) {
        auto* trace = new CRawDataTrace;
        trace->SetText(r.text.data(), r.text.size());
        PostRecord(trace, time, 0);
    }
    if (r.navigation) {
        // The parser's records go out as it stamped them, all but its own copy of the line:
        // the line is in the trace once.
        const std::string sentence(r.text);   // the parser wants a terminated sentence
        std::vector<CRawData*> records;
        const int result = m_parser->Parse(sentence.c_str(), records, time);
        const HWND window = hostWindow.load();
        for (CRawData* record : records) {
            // A record goes out only when parsing succeeded, a host window is known and the post
            // went through. The receiver then owns it, so the continue must skip the delete; in
            // every other case it is freed here.
            if (result != -1 && window && record->type != 0 && record->type != RAWDATA_TRACE) {
                record->word = static_cast<DWORD>(config.id);
                if (PostMessageW(window, WM_USER, UM_RAW_DATA, reinterpret_cast<LPARAM>(record)))
                    continue;
            }
            delete record;
        }
        return;
    }
    if (r.echoCount > 0) {
        // NewEchoRecord gives null for an empty block; the depths and bottom below are still
        // posted.
        if (CRawDataBin* echo = bvsounder::NewEchoRecord(bvsounder::UnabaraEchoBlock(line, r)))
            PostRecord(echo, time, 1);
    }
    for (int i = 0; i < r.depthCount; ++i) {
        auto* depth = new CRawDataDepth;
        depth->depthLo = r.depths[i].lo;
        depth->depthHi = r.depths[i].hi;
        PostRecord(depth, time, static_cast<std::uint16_t>(r.depths[i].flags));
    }
    if (r.bottom) {
        auto* bottom = new CRawDataBottom;
        for (int i = 0; i < 8; ++i)
            bottom->values[i] = r.bottomValues[i];
        PostRecord(bottom, time, static_cast<std::uint16_t>(r.bottomFlags));
    }
}
