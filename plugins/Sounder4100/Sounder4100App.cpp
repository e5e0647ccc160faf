/*
 * Supplies what is particular to this sounder and leaves the rest to CSounderApp: the profile with
 * its annotation framing, the dialogue groups, and Decode, which hands each line to
 * DecodeSounder4100.
 */
#include "Sounder4100/Sounder4100App.h"

#include "framework/sounder/MultiFormatDecoders.h"
#include "framework/sounder/ui/SounderDialog.h"

namespace {

// Runs while the global theApp is being constructed, so it must not depend on globals of other
// source files.
CSounderApp::Profile MakeProfile()
{
    CSounderApp::Profile p;
    p.name = QStringLiteral("ELAC Sounder4100 Echosounder Plugin");
    p.description = QStringLiteral("Plugin for ELAC Sounder4100 Echosounder");
    p.annotations = true;
    p.frame = bvsounder::AnnotationFrame::EventMark;
    return p;
}

CSounder4100App theApp;

QList<CSounderDialog::Group> DialogGroups()
{
    return {
        {QStringLiteral("Device"), {CSounderDialog::Latency()}},
    };
}

// Copies nothing: the view is valid only while the line exists unchanged.
std::string_view View(const QByteArray& line)
{
    return std::string_view(line.constData(), static_cast<std::size_t>(line.size()));
}

} // namespace

CSounder4100App::CSounder4100App()
    : CSounderApp(QStringLiteral("Sounder4100"), MakeProfile())
{
}

bvsounder::SounderReading CSounder4100App::Decode(const QByteArray& line)
{
    return bvsounder::DecodeSounder4100(View(line));
}

BV_SOUNDER_EXPORT_ANNOTATE()
BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("Elac Sounder4100 Echosounder Configuration"), DialogGroups())
