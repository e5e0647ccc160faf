#pragma once
// The application object of the echosounders that send datagrams to UDP ports of their own
// (rather than lines over the framework's link): their texts, their parameters, datagram
// reception with the stop and wake signals, the raw trace while the monitor is open, and the
// note of datagrams refused because their counts claim more than they hold.
#include <QString>
#include <cstdint>
#include <vector>

#include "framework/PluginApp.h"

class CUdp;

class CDatagramSounderApp : public CPluginApp {
public:
    struct Texts {
        QString name;          // get_Name
        QString description;   // get_Desc
        int type = 0;          // get_Type
    };

    CDatagramSounderApp(const QString& shortName, const Texts& texts);

    QString GetPluginName() const override;
    QString GetPluginDesc() const override;
    int GetPluginType() const override;

    // A key of the parameter string read as a number in the given base; the default when the
    // key is absent, empty or not a number.
    long ParameterNumber(const QString& key, int base, long defaultValue) const;
    QString ParameterText(const QString& key) const;

protected:
    // Waits up to waitMs for a datagram on the socket (or the stop signal, and the wake signal
    // when asked) and receives it into a zeroed buffer of at most max bytes. Returns the size, or
    // -1 when nothing was received.
    int ReceiveDatagram(CUdp& socket, std::vector<std::uint8_t>& buffer, std::size_t max, int waitMs, bool wake);

    // Device text to the raw category while the monitor is open (passed as text, never a format).
    void TraceRaw(double time, const QString& text);

    // A datagram whose counts claim more than its bytes hold was dropped: one trace line per
    // source and minute, with the number dropped since the last line.
    struct DropNote {
        double lastLine = -1e300;
        long dropped = 0;
    };
    void NoteDropped(DropNote& note, const char* source, std::size_t size);

private:
    Texts m_texts;
};
