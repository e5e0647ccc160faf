#pragma once
// The application object of the sounders whose lines give several records (SounderLines.h):
// the trace record, an echo-sample block, one or two depth records, a bottom record, and
// navigation sentences handed to the NMEA parser, whose records are posted as it made them. A plug-in derives from it and supplies DecodeLine.
#include <memory>

#include "framework/sounder/SounderApp.h"
#include "framework/sounder/SounderLines.h"

class CNMEAParser;

class CLineRecordsApp : public CSounderApp {
public:
    CLineRecordsApp(const QString& shortName, const Profile& profile);
    ~CLineRecordsApp() override;

protected:
    virtual bvsounder::LineRecords DecodeLine(std::string_view line) = 0;
    void HandleLine(const QByteArray& line, double time) override;
    // Binds the NMEA parser to the device (latency 0, every sentence kind).
    void ReadSessionSettings() override;

private:
    std::unique_ptr<CNMEAParser> m_parser;
};
