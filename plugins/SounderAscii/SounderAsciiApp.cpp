// Any echosounder that sends its depths in fixed character columns of a text line.
#include <QByteArray>

#include "framework/PluginHelpers.h"
#include "framework/sounder/LineRecordsApp.h"
#include "framework/sounder/ui/SounderDialog.h"

namespace {

// Reads two channels, "Lo" and "Hi", that differ only in the suffix of their setting names; Column
// serves both.
class CSounderAsciiApp : public CLineRecordsApp {
public:
    CSounderAsciiApp() : CLineRecordsApp(QStringLiteral("SounderAscii"), MakeProfile()) {}

protected:
    // The settings are read for every line: a changed configuration applies from the next one.
    bvsounder::LineRecords DecodeLine(std::string_view line) override
    {
        // These own the header text that the two columns merely point to, so they have to live
        // until DecodeSounderAscii returns.
        QByteArray headerLo;
        QByteArray headerHi;
        const bvsounder::AsciiColumn lo = Column(QStringLiteral("Lo"), headerLo);
        const bvsounder::AsciiColumn hi = Column(QStringLiteral("Hi"), headerHi);
        return bvsounder::DecodeSounderAscii(line, lo, hi);
    }

private:
    // Static because its result is an argument to the base class constructor, when this object
    // does not exist yet.
    static Profile MakeProfile()
    {
        Profile p;
        p.name = QStringLiteral("Bathovista Generic Echosounder Plugin");
        p.description = p.name;
        return p;
    }

    // Appends the channel to each setting name: "Lo" reads enableLo, headerLo, offsetLo, lengthLo
    // and scaleLo. The caller provides the header storage because the returned column holds only a
    // view of it.
    bvsounder::AsciiColumn Column(const QString& channel, QByteArray& header) const
    {
        bvsounder::AsciiColumn c;
        // Only the value 1 switches the channel on; a missing setting gives 0 and leaves it off.
        c.enabled = ParameterNumber(QStringLiteral("enable") + channel, 10, 0) == 1;
        QString text;
        GetParameter(Parameters(), text, QStringLiteral("header") + channel);
        header = WideToAnsi(text);
        c.header = std::string_view(header.constData(), static_cast<std::size_t>(header.size()));
        c.offset = ParameterNumber(QStringLiteral("offset") + channel, 10, 0);
        c.length = ParameterNumber(QStringLiteral("length") + channel, 10, 0);
        QString scale;
        GetParameter(Parameters(), scale, QStringLiteral("scale") + channel);
        const QByteArray bytes = scale.trimmed().toLatin1();
        // An empty scale keeps 1.0, while text that does not start with a number gives 0.0. So "
        // 0.01 " is trimmed and gives 0.01, and "abc" gives 0.0.
        double value = 1.0;
        if (!bytes.isEmpty() && !bvsounder::LeadingNumber(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), value))
            value = 0.0;
        c.scale = value;
        return c;
    }
};

CSounderAsciiApp theApp;

// Works on a copy of the control and ties it to the value 1, the same value Column tests for.
CSounderDialog::Control Enabled(const CSounderDialog::Control& edit, const QString& enable)
{
    CSounderDialog::Control c = edit;
    c.enabledBy = enable;
    c.enabledValues = {1};
    return c;
}

QList<CSounderDialog::Control> ChannelControls(const QString& channel, int firstId, const QString& checkText)
{
    using D = CSounderDialog;
    const QString enable = QStringLiteral("enable") + channel;
    D::Control check = D::Check(firstId, checkText, enable, 10);
    // Column reads this setting in base 10.
    check.decimal = true;
    D::Control scale = D::EditField(QStringLiteral("Scale:"), QStringLiteral("scale") + channel, D::Control::Number);
    scale.showFormat = "%.4lf";
    // Matches the 1.0 that Column uses when no scale is stored.
    scale.defaultNumber = 1.0;
    return {check,
            Enabled(D::EditField(QStringLiteral("Header:"), QStringLiteral("header") + channel, D::Control::Text), enable),
            Enabled(D::EditField(QStringLiteral("Offset"), QStringLiteral("offset") + channel, D::Control::Integer,
                                 QStringLiteral("characters")), enable),
            Enabled(D::EditField(QStringLiteral("Length:"), QStringLiteral("length") + channel, D::Control::Integer,
                                 QStringLiteral("characters")), enable),
            Enabled(scale, enable)};
}

QList<CSounderDialog::Group> DialogGroups()
{
    // "Hi" and "Lo" become part of the setting names and must stay equal to the strings DecodeLine
    // passes to Column.
    return {{QStringLiteral("Device"), {CSounderDialog::Latency()}},
            {QStringLiteral("Echosounder Hi Frequency"), ChannelControls(QStringLiteral("Hi"), 1000, QStringLiteral("Use Hi Frequency"))},
            {QStringLiteral("Echosounder Lo Frequency"), ChannelControls(QStringLiteral("Lo"), 1005, QStringLiteral("Use Lo Frequency"))}};
}

} // namespace

BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("Generic Echosounder Plugin"), DialogGroups())
