#include "framework/sounder/LineRecordsApp.h"

#include "acquisition/NMEAParser.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataBottom.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataTrace.h"
#include "framework/sounder/EchoBlock.h"

CLineRecordsApp::CLineRecordsApp(const QString& shortName, const Profile& profile)
    : CSounderApp(shortName, profile), m_parser(std::make_unique<CNMEAParser>())
{
}

CLineRecordsApp::~CLineRecordsApp() = default;

void CLineRecordsApp::ReadSessionSettings()
{
    m_parser->SetWindow(hostWindow.load());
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
        // The parser wants a terminated sentence.
        const std::string sentence(r.text);
        m_parser->SetWindow(hostWindow.load());
        m_parser->ParseAndPost(sentence.c_str(), time);
        return;
    }
    if (r.echoCount > 0) {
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
