// Dredging angles, attitude and draft from the fields of a sentence the user describes.
#include "framework/linesensor/DredgeDecoders.h"
#include "framework/linesensor/LineSensorApp.h"
#include "framework/PluginHelpers.h"
#include "framework/linesensor/ui/LineSensorDialog.h"

namespace {

// Lets the user say which field of a sentence holds which quantity. ReadSessionSettings loads that
// layout into m_fields, and Decode applies it to each line, so the settings must be read before
// decoding starts.
class CDredgeSensorsApp : public CLineSensorApp {
public:
    CDredgeSensorsApp()
        : CLineSensorApp(QStringLiteral("DredgeSensors"), {QStringLiteral("Bathovista Generic Dredging plugin"),
                                                           QStringLiteral("Bathovista Generic Dredging plugin"), 0x8000})
    {
        SetPluginMask(0x555);
    }

protected:
    // Loads the whole layout in one go. Decode does not look at the stored parameters, so a change
    // made in the dialog takes effect only when this runs again.
    void ReadSessionSettings() override
    {
        // The parameter names here must stay equal to those in DredgeSensorsGroups, or the dialog
        // would edit values nobody reads.
        m_fields.angle1 = ParameterNumber(QStringLiteral("fieldAngle1"), 10, 0);
        m_fields.angle2 = ParameterNumber(QStringLiteral("fieldAngle2"), 10, 0);
        m_fields.angle3 = ParameterNumber(QStringLiteral("fieldAngle3"), 10, 0);
        m_fields.roll = ParameterNumber(QStringLiteral("fieldAngleR"), 10, 0);
        m_fields.pitch = ParameterNumber(QStringLiteral("fieldAngleP"), 10, 0);
        m_fields.draft = ParameterNumber(QStringLiteral("fieldDraft"), 10, 0);
        // The number is a choice from the dialog's list, not a character code: 1 is comma, 2 tab,
        // 3 space, 4 pipe and 5 semicolon. The default 1 is also the dialog's default.
        m_fields.separator = ParameterNumber(QStringLiteral("fieldSeparator"), 10, 1);
        const QString header = ParameterText(QStringLiteral("header"));
        // Lines reach Decode as bytes, so the header is converted to narrow text once here and not
        // for every line.
        m_fields.header = WideToAnsi(header).toStdString();
        Trace(QStringLiteral("Plugin settings loaded: [HD: %1, A1: %2, A2: %3, A3: %4, AR: %5, AP: %6, DF: %7")
                  .arg(header)
                  .arg(m_fields.angle1)
                  .arg(m_fields.angle2)
                  .arg(m_fields.angle3)
                  .arg(m_fields.roll)
                  .arg(m_fields.pitch)
                  .arg(m_fields.draft));
    }
    bvlinesensor::Reading Decode(std::string_view line) override
    {
        return bvlinesensor::DecodeDredgeSentence(line, m_fields);
    }

private:
    bvlinesensor::DredgeFields m_fields;   // read at start, used by the worker only
};

CDredgeSensorsApp theApp;

// Describes the dialog as two groups: how a sentence is recognized and split, and which field
// number feeds each quantity. A new quantity needs an entry here, a read in ReadSessionSettings
// and a member in the decoder's field structure.
QList<CLineSensorDialog::Group> DredgeSensorsGroups()
{
    const QString none;
    return {{QStringLiteral("Parser"),
             {CLineSensorDialog::Text(2001, QStringLiteral("Header:"), QStringLiteral("header")),
              CLineSensorDialog::List(2002, QStringLiteral("Field Separator:"), QStringLiteral("fieldSeparator"),
                                      {{QStringLiteral("Comma"), 1}, {QStringLiteral("Tab"), 2}, {QStringLiteral("Space"), 3},
                                       {QStringLiteral("Pipe"), 4}, {QStringLiteral("SemiColon"), 5}}, 1)}},
            {QStringLiteral("Field Assignments"),
             {CLineSensorDialog::Number(2003, QStringLiteral("Angle #1 (Boom):"), QStringLiteral("fieldAngle1"), none),
              CLineSensorDialog::Number(2004, QStringLiteral("Angle #2 (Stick):"), QStringLiteral("fieldAngle2"), none),
              CLineSensorDialog::Number(2005, QStringLiteral("Angle #3 (Bucket):"), QStringLiteral("fieldAngle3"), none),
              CLineSensorDialog::Number(2006, QStringLiteral("Angle Roll:"), QStringLiteral("fieldAngleR"), none),
              CLineSensorDialog::Number(2007, QStringLiteral("Angle Pitch:"), QStringLiteral("fieldAngleP"), none),
              CLineSensorDialog::Number(2008, QStringLiteral("Draft (Meter):"), QStringLiteral("fieldDraft"), none)}}};
}

} // namespace

BV_LINESENSOR_EXPORT_CONFIGURE(2000, QStringLiteral("Generic Dredging Plugin"), DredgeSensorsGroups())
