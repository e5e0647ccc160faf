#pragma once
// The application object shared by the sensors that send one text line per measurement. A
// plug-in derives from it, names itself and supplies its line decoder (LineSensorDecoders.h);
// this class starts and stops the link with the usual trace texts, reads one line per pass,
// traces it while the communications monitor is open (as text, never as a format), and posts
// the decoder's trace and records stamped with the line's time.
#include <QByteArray>
#include <QString>
#include <string_view>

#include "framework/PluginApp.h"
#include "framework/PluginExports.h"
#include "framework/linesensor/LineSensorDecoders.h"

class CLineSensorApp : public CPluginApp {
public:
    struct Profile {
        QString name;          // get_Name
        QString description;   // get_Desc
        int type = 0;          // get_Type
    };

    CLineSensorApp(const QString& shortName, const Profile& profile);

    QString GetPluginName() const override;
    QString GetPluginDesc() const override;
    int GetPluginType() const override;
    int GetPluginMask() const override;
    // The sensor channel bits of a dredging plug-in.
    void SetPluginMask(int mask) { m_mask = mask; }

    // Keys of the session's parameter string: the text (default when absent or empty), a
    // whole number in a base and a decimal number (default when absent, empty or no number).
    QString ParameterText(const QString& key, const QString& defaultValue = QString()) const;
    long ParameterNumber(const QString& key, int base, long defaultValue) const;
    double ParameterDouble(const QString& key, double defaultValue) const;
    // A field definition stored under "<header|offset|length|scale><suffix>".
    bvlinesensor::FieldLayout ParameterField(const QString& suffix) const;

protected:
    // The plug-in's decoding of one line (as received, in the ANSI code page, without CR/LF).
    virtual bvlinesensor::Reading Decode(std::string_view line) = 0;
    // Settings kept for the whole session, read (and traced) once the link is open.
    virtual void ReadSessionSettings() {}

    void OnStart() override;
    void Process() override;
    void OnStop() override;

    // Posts the trace and records of one decoded line, all with the same time.
    void PostReading(const QByteArray& line, const bvlinesensor::Reading& reading, double time);
    void Trace(const QString& text);   // level 4 under "General"

private:
    Profile m_profile;
    int m_mask = 0;
};
