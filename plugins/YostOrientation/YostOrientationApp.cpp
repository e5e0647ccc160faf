/*
 * Finds the sensor on a serial port, tares it, then turns its Euler angles into motion records
 * until the plug-in stops. OnStart must have set deviceId before Process can read: zero means no
 * device, and both Process and OnStop test for it. Each Process call makes one reading through
 * ReadOnce and then waits. ConfigurePlugin stands apart from this and edits only the latency in
 * the stored settings.
 */
#include "YostOrientation/YostOrientationApp.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cwchar>

#include "YostOrientation/ThreeSpaceProtocol.h"
#include "acquisition/RawDataMotion.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "framework/PluginExports.h"
#include "platform/SerialPorts.h"

namespace {

CYostOrientationApp theApp;
const QString kGeneralYost = QStringLiteral("General");
constexpr float kRadiansToDegrees = 57.295776f;

} // namespace

// Storage for the table initialised in the class; before C++17 the run-time indexing in
// SetLedColour needs it.
constexpr float CYostOrientationApp::kColours[3][3];

CYostOrientationApp::CYostOrientationApp()
    : CPluginApp(QStringLiteral("3-SpaceSensor"))
{
}

QString CYostOrientationApp::GetPluginName() const
{
    return QStringLiteral("Yost Labs 3-Space Sensor plugin for Bathovista");
}

QString CYostOrientationApp::GetPluginDesc() const
{
    return QStringLiteral("Yost Labs 3-Space Sensor plugin for Bathovista");
}

int CYostOrientationApp::GetPluginType() const
{
    return 0x4;
}

void CYostOrientationApp::SetLedColour(int colour)
{
    // A colour outside 0..2 falls back to row 0, red, so the table is not read past its end.
    const float* c = kColours[colour < 0 || colour > 2 ? 0 : colour];
    api.Command(deviceId, threespace::CMD_SET_LED_COLOR, threespace::FloatsToBytes({c[0], c[1], c[2]}), nullptr);
}

void CYostOrientationApp::OnStart()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneralYost, "Plugin started.");
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneralYost, "Searching for 3-Space Sensor device...");
    // The port the sensor was found on last time is tried first, then every port present.
    CDeviceConfig record;
    GetConfig(record);
    QList<int> ports;
    // A stored number outside the valid port range is not tried, and the search goes on with the
    // ports present.
    if (record.serialPort >= bvplatform::kSerialPortFirst && record.serialPort <= bvplatform::kSerialPortLast)
        ports << record.serialPort;
    QList<CThreeSpaceApi::Found> found = api.FindSensors(ports);
    if (found.isEmpty()) {
        QList<int> others = bvplatform::AvailableSerialPorts();
        // The stored port has just been tried without success, so it is not probed a second time.
        others.removeAll(record.serialPort);
        found = api.FindSensors(others);
    }
    if (found.isEmpty()) {
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneralYost, "No 3-Space Sensor device connected or autodetection failed!");
        SetState(PLUGIN_STATE_FAILED);
        return;
    }
    // With several sensors connected, the first one found is used.
    const CThreeSpaceApi::Found& sensor = found.front();
    const int port = ComPortNumber(sensor.portName);
    record.serialPort = port;
    // The port is stored before the connection is made, so it is remembered for the next start
    // even when CreateDevice fails below.
    PutConfig(record);
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneralYost, "The 3-Space Sensor (%s) is connected to serial port: [COM%d].",
             sensor.name.constData(), port);

    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneralYost, "Connecting Sensor....");
    deviceId = api.CreateDevice(sensor.portName, 115200);
    if (deviceId == CThreeSpaceApi::kInvalidId) {
        // The API's invalid id is turned into 0, the value Process and OnStop take as no device.
        deviceId = 0;
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneralYost, "Failed to connect sensor on serial port: [COM%d]", port);
        SetState(PLUGIN_STATE_FAILED);
        return;
    }
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneralYost, "Connection established.");
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneralYost, "Configuring Sensor....");
    // Gyroscope and compass are switched off and the accelerometer on, which leaves gravity as the
    // reference. That is enough for pitch and roll, the only angles posted.
    api.Command(deviceId, threespace::CMD_SET_GYROSCOPE_ENABLED, QByteArray(1, '\0'), nullptr);
    api.Command(deviceId, threespace::CMD_SET_COMPASS_ENABLED, QByteArray(1, '\0'), nullptr);
    api.Command(deviceId, threespace::CMD_SET_ACCELEROMETER_ENABLED, QByteArray(1, '\1'), nullptr);

    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneralYost, "Taring Sensor...");
    // Blue marks the taring phase, and green below marks the end of it.
    SetLedColour(2);
    if (WaitForStop(1000))
        return;
    // Later angles are relative to the orientation held at this moment, so the sensor has to be in
    // its reference position, and still, when the plug-in starts.
    api.Command(deviceId, threespace::CMD_TARE_WITH_CURRENT_ORIENTATION, QByteArray(), nullptr);
    if (WaitForStop(1000))
        return;
    SetLedColour(1);
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, kGeneralYost, "Plugin is running successfully on serial port [COM%d].", port);
}

bool CYostOrientationApp::ReadOnce()
{
    QByteArray answer;
    long code = api.Command(deviceId, threespace::CMD_GET_TARED_ORIENTATION_EULER, QByteArray(), &answer);
    float angles[3] = {};
    // An answer that arrived without a transport error but does not hold three finite floats
    // becomes an error code too, so that a single branch below reports both kinds of failure.
    if (code == CThreeSpaceApi::TSS_NO_ERROR && !threespace::ParseEulerAnswer(answer, angles))
        code = CThreeSpaceApi::TSS_ERROR_BAD_ANSWER;
    QByteArray message;
    bool ok = false;
    if (code != CThreeSpaceApi::TSS_NO_ERROR) {
        message = QByteArray("Sensor reported error: ") + QByteArray::number(static_cast<qlonglong>(code)) + " (" +
                  CThreeSpaceApi::ErrorName(code) + ")";
    } else {
        // The record carries the clock time shifted by the configured latency, while the log line
        // below uses the plain time.
        const double t = GetTimeSeconds() + LatencySeconds();
        // The sensor answers in radians and the record takes degrees: 0.5 becomes about 28.6.
        const float x = angles[0] * kRadiansToDegrees;
        const float y = angles[1] * kRadiansToDegrees;
        const float z = angles[2] * kRadiansToDegrees;
        message = QString::asprintf("Euler Angles Measured: X = %.1f Y = %.1f Z = %.1f", x, y, z).toLatin1();
        // The LED alternates between red and blue with each good reading, red first as toggle
        // starts false. It replaces the green set by OnStart, and it stays as it is while readings
        // fail.
        toggle = !toggle;
        SetLedColour(toggle ? 0 : 2);
        auto* motion = new CRawDataMotion();
        // X becomes pitch and Z becomes roll; Y appears only in the monitor text.
        motion->pitch = x;
        motion->roll = z;
        motion->heave = 0.0;
        PostRecord(motion, t, 0x6);
        ok = true;
    }
    // The text is written only while the monitor is open, for good readings and errors alike; an
    // error posts no record.
    if (IsMonitorOpen())
        WriteLogText(GetTimeSeconds(), LOG_RAW, RawCategory(), QString::fromLatin1(message));
    return ok;
}

void CYostOrientationApp::Process()
{
    if (deviceId == 0) {
        // After a failed start there is nothing to read; the wait keeps repeated calls from
        // spinning.
        WaitForStop(500);
        return;
    }
    ReadOnce();
    // The pause comes on top of the time the commands take, so the rate stays below twenty
    // readings a second.
    WaitForStop(50);
}

void CYostOrientationApp::OnStop()
{
    if (deviceId != 0) {
        // The LED command needs the device open, so it goes before CloseDevice.
        SetLedColour(0);
        api.CloseDevice(deviceId);
        deviceId = 0;
    }
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneralYost, "Plugin stopped.");
}

// ConfigurePlugin: the latency, on the plug-in's own settings (the port is found by itself).
extern "C" __attribute__((visibility("default"))) int ConfigurePlugin()
{
    CPluginApp* app = CPluginApp::ForExport();
    // Widgets need a QApplication; a host with only a QCoreApplication gets -1 and no dialog.
    if (!app || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return -1;
    CDeviceConfig record;
    // The whole record is loaded first, so that storing the new latency keeps the other settings,
    // the detected port among them.
    app->GetConfig(record);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Yost Labs 3-Space Sensor Plugin"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Latency:")));
    auto* latency = new QLineEdit(QString::number(record.latency));
    latency->setObjectName(QStringLiteral("latency"));
    row->addWidget(latency);
    row->addWidget(new QLabel(QStringLiteral("ms")));
    layout->addLayout(row);
    auto* note = new QLabel(QStringLiteral("The sensor's serial port is detected automatically by the Yost Labs 3-Space Sensor API."));
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Cancel leaves the stored settings untouched.
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    const std::wstring text = latency->text().toStdWString();
    // Parsing stops at the first character that is not a digit: "12ms" gives 12, and text without
    // a leading number gives 0.
    const long value = std::wcstol(text.c_str(), nullptr, 10);
    // A long can be wider than the 32-bit field, so the value is clamped before the cast:
    // 3000000000 is stored as 2147483647 and does not wrap to a negative latency.
    record.latency = static_cast<std::int32_t>(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
    app->PutConfig(record);
    return 0;
}
