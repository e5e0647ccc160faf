// A panel meter asked for its value: the request goes out, the reply line comes back, and the
// number it shows is posted as the dredging record's panel meter value.
#include <QByteArray>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include "acquisition/RawDataDredging.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "framework/PluginApp.h"
#include "framework/PluginExports.h"
#include "framework/linesensor/PolledReplies.h"
#include "framework/ui/DialogConfig.h"
#include "platform/Clock.h"

namespace {

const QString kPanelGeneral = QStringLiteral("General");
const QString kPanelName = QStringLiteral("PanelMeter PAX System Plugin #3 - Bubbler 2 (Optional)");

constexpr unsigned kPanelReplyPauseMs = 100;
constexpr int kPanelNetworkReplyMs = 1000;
constexpr int kPanelSerialFallbackMs = 500;
constexpr int kPanelLongestLine = 4096;
constexpr std::uint16_t kPanelMeterBit = 0x80;
constexpr int kPanelMeterSlot = 9;

class CPanelMeterApp : public CPluginApp {
public:
    CPanelMeterApp() : CPluginApp(QStringLiteral("PanelMeter3")) {}

    QString GetPluginName() const override { return kPanelName; }
    QString GetPluginDesc() const override { return kPanelName; }
    int GetPluginType() const override { return 0x8000; }
    int GetPluginMask() const override { return kPanelMeterBit; }

protected:
    void OnStart() override
    {
        m_pending.clear();
        StartDeviceLink();
    }
    void OnStop() override { StopDeviceLink(); }

    void Process() override
    {
        if (serial && tcp && udpLocal) {
            const std::string_view request = bvlinesensor::kPanelMeterRequest;
            WriteAll(request.data(), static_cast<int>(request.size()));
        }
        if (WaitForStop(kPanelReplyPauseMs))
            return;
        QByteArray line;
        if (!ReceiveLine(line))
            return;
        // The reply is data: traced as text, never as a format.
        if (IsMonitorOpen())
            WriteLogText(GetTimeSeconds(), LOG_RAW, RawCategory(), QString::fromLatin1(line));
        double value = 0.0;
        if (!bvlinesensor::PanelMeterValue(std::string_view(line.constData(), static_cast<std::size_t>(line.size())), value))
            return;
        auto* record = new CRawDataDredging;
        record->channels[kPanelMeterSlot] = value;
        record->word = static_cast<DWORD>(config.id);
        record->time = GetTimeSeconds();
        record->latency = 0.0;
        record->flags = kPanelMeterBit;
        const HWND window = hostWindow.load();
        if (!window || !PostMessageW(window, WM_USER, UM_RAW_DATA, reinterpret_cast<LPARAM>(record)))
            delete record;
    }

private:
    // Takes the first non-empty line of what has arrived.
    bool TakeLine(QByteArray& line)
    {
        for (;;) {
            qsizetype end = 0;
            while (end < m_pending.size() && m_pending[end] != '\r' && m_pending[end] != '\n')
                ++end;
            if (end == m_pending.size())
                return false;
            line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            if (!line.isEmpty())
                return true;
        }
    }

    // The reply line, read until its end comes or the reply time is up. A line that is cut by
    // the time is kept and completed by what comes next, never taken in halves.
    bool ReceiveLine(QByteArray& line)
    {
        const int timeout = config.connection != 0       ? kPanelNetworkReplyMs
                            : config.serialTimeout > 0 ? static_cast<int>(config.serialTimeout)
                                                       : kPanelSerialFallbackMs;
        const std::uint64_t deadline = bvplatform::TickCount64() + static_cast<std::uint64_t>(timeout);
        for (;;) {
            if (TakeLine(line))
                return true;
            if (bvplatform::TickCount64() >= deadline)
                return false;
            const int wait = WaitForData();
            if (wait == 1)
                return false;
            if (wait != 0)
                continue;
            char buffer[256];
            const int count = ReadBytes(buffer, static_cast<int>(sizeof buffer));
            if (count <= 0)
                continue;
            if (m_pending.size() + count > kPanelLongestLine)
                m_pending.clear();   // no line end in sight: not a reply
            m_pending.append(buffer, count);
            // A datagram is a whole reply.
            if (config.connection != 0 && config.socketType == 1)
                m_pending.append('\n');
        }
    }

    QByteArray m_pending;   // received bytes not yet taken as a line (worker thread 1 only)
};

CPanelMeterApp theApp;

class CDialogPanelMeterConfig : public CDialogConfig {
public:
    explicit CDialogPanelMeterConfig(QWidget* parent = nullptr) : CDialogConfig(parent, 1000)
    {
        setWindowTitle(QStringLiteral("PanelMeter PAX Configuration"));
        // Only the connection: the framework's protocol group is not used.
        for (QGroupBox* group : findChildren<QGroupBox*>())
            if (group->title() != QStringLiteral("Connection"))
                group->hide();
        protocolList->hide();
        for (QLabel* label : findChildren<QLabel*>())
            if (label->text() == QStringLiteral("Protocol:"))
                label->hide();
        if (QWidget* ok = GetDlgItem(IDC_OK))
            ok->setGeometry(DialogRect(125, 106, 50, 14));
        if (QWidget* cancel = GetDlgItem(IDC_CANCEL))
            cancel->setGeometry(DialogRect(175, 106, 50, 14));
        const QRect size = DialogRect(0, 0, 232, 127);
        setFixedSize(size.width(), size.height());
    }

protected:
    void FillFormatList() override
    {
        CDialogConfig::FillFormatList();
        formatList->addItem(QStringLiteral("O-7-1"), 5);
    }
};

} // namespace

BV_PLUGIN_EXPORT_GET_MASK()
BV_PLUGIN_EXPORT_CONFIGURE(CDialogPanelMeterConfig)
