// Yaw, pitch and roll cut from the places the user gave them in the line; the field
// definitions are read when the link opens.
#include "framework/linesensor/LineSensorApp.h"
#include "framework/linesensor/ui/LineSensorDialog.h"

namespace {

class CMotionInputApp : public CLineSensorApp {
public:
    CMotionInputApp()
        : CLineSensorApp(QStringLiteral("MotionInput"),
                         {QStringLiteral("Bathovista Generic Motion Sensor Plugin"),
                          QStringLiteral("Bathovista Generic Motion Sensor Plugin"), PLUGIN_TYPE_MOTION | PLUGIN_TYPE_HEADING})
    {
    }

protected:
    void ReadSessionSettings() override
    {
        m_yaw = ParameterField(QStringLiteral("Y"));
        m_pitch = ParameterField(QStringLiteral("P"));
        m_roll = ParameterField(QStringLiteral("R"));
        const bvlinesensor::FieldLayout* fields[] = {&m_yaw, &m_pitch, &m_roll};
        const char* names[] = {"Y", "P", "R"};
        for (int i = 0; i < 3; ++i)
            Trace(QString::asprintf("Offset  (%s)  = %ld", names[i], fields[i]->offset));
        for (int i = 0; i < 3; ++i)
            Trace(QString::asprintf("Length  (%s)  = %ld", names[i], fields[i]->length));
        for (int i = 0; i < 3; ++i)
            Trace(QString::asprintf("Scale   (%s)  = %.4f", names[i], fields[i]->scale));
        for (int i = 0; i < 3; ++i)
            Trace(QStringLiteral("Header  (%1)  = [%2]").arg(QLatin1String(names[i]), QString::fromLatin1(fields[i]->header)));
    }

    bvlinesensor::Reading Decode(std::string_view line) override
    {
        return bvlinesensor::DecodeMotionFields(line, m_yaw, m_pitch, m_roll);
    }

private:
    bvlinesensor::FieldLayout m_yaw, m_pitch, m_roll;
};

CMotionInputApp theApp;

CLineSensorDialog::Group FieldGroup(const QString& title, int first, const QString& suffix)
{
    const QString characters = QStringLiteral("characters");
    return {title,
            {CLineSensorDialog::Text(first, QStringLiteral("Header:"), QStringLiteral("header") + suffix),
             CLineSensorDialog::Number(first + 1, QStringLiteral("Offset"), QStringLiteral("offset") + suffix, characters),
             CLineSensorDialog::Number(first + 2, QStringLiteral("Length:"), QStringLiteral("length") + suffix, characters),
             CLineSensorDialog::Scale(first + 3, QStringLiteral("Scale:"), QStringLiteral("scale") + suffix)}};
}

QList<CLineSensorDialog::Group> MotionInputGroups()
{
    return {{QStringLiteral("Device"), {CLineSensorDialog::Latency()}},
            FieldGroup(QStringLiteral("Motion - YAW"), 1001, QStringLiteral("Y")),
            FieldGroup(QStringLiteral("Motion - PITCH"), 1006, QStringLiteral("P")),
            FieldGroup(QStringLiteral("Motion - ROLL"), 1011, QStringLiteral("R"))};
}

} // namespace

BV_LINESENSOR_EXPORT_CONFIGURE(1000, QStringLiteral("Generic Motion Sensor Plugin (Yaw-Pitch-Roll)"), MotionInputGroups())
