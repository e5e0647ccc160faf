/*
 * Fills and reads the settings dialog for two product lines, chosen by the series400 flag given to
 * the constructor. The flag selects the protocol table, the default protocol and the titles, and
 * only without it is a mode list created. Settings move from the record into the lists in
 * LoadSettings and back in SaveSettings, matched by the number stored with each list item, not by
 * its position or text.
 */
#include "Korvosound/family/DialogKorvosoundConfig.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include "framework/PluginHelpers.h"

namespace {

// Selects the item whose data equal the value, else the first item.
void SelectOrFirst(QComboBox* list, int value)
{
    if (!list)
        return;
    // findData gives -1 for a value that is not in the list. The first item then stands in, and an
    // empty list stays without a selection.
    const int index = list->findData(value);
    list->setCurrentIndex(index >= 0 ? index : (list->count() > 0 ? 0 : -1));
}

// Gives 0 both for a missing list and for one without a selection, so a caller to whom 0 would
// matter has to test the index itself, as SaveSettings does for the port.
int Selected(QComboBox* list)
{
    return list && list->currentIndex() >= 0 ? list->currentData().toInt() : 0;
}

} // namespace

CDialogKorvosoundConfig::CDialogKorvosoundConfig(QWidget* parent, bool series400)
    : CDialogConfig(parent), m_series400(series400)
{
    setWindowTitle(series400 ? QStringLiteral("Korvosound Config") : QStringLiteral("Korvosound Configuration"));
    // The 400 series leaves modeList null, which is why the later methods test it before use.
    if (!series400) {
        // Room for the mode group below the protocol.
        const QRect size = DialogRect(0, 0, 233, 209);
        setFixedSize(size.width(), size.height());
        auto* group = new QGroupBox(QStringLiteral("Echosounder Mode"), this);
        group->setGeometry(DialogRect(7, 138, 218, 35));
        auto* label = new QLabel(QStringLiteral("Mode:"), this);
        label->setGeometry(DialogRect(13, 154, 40, 8).adjusted(0, -2, 0, 2));
        modeList = new QComboBox(this);
        modeList->setObjectName(QStringLiteral("modeList"));
        modeList->setGeometry(DialogRect(90, 152, 120, 12).adjusted(0, -2, 0, 2));
        // Only the vertical position changes: the buttons move to 188, below the mode group, which
        // ends at 138 + 35 = 173.
        for (int id : {IDC_OK, IDC_CANCEL})
            if (QWidget* button = GetDlgItem(id))
                button->move(button->x(), DialogRect(0, 188, 0, 0).top());
    }
}

QString CDialogKorvosoundConfig::DeviceGroupTitle() const
{
    return m_series400 ? QStringLiteral("Select communication protocol") : QStringLiteral("Select type and protocol");
}

// The numbers are stored as the device's protocol and mean different things in the two tables: 2
// is the echosounder output of the 400 series but NMEA0183 in the other table. Keep existing
// numbers when adding entries, or saved devices change their format.
QList<QPair<QString, int>> CDialogKorvosoundConfig::ProtocolEntries() const
{
    if (m_series400)
        return {{QStringLiteral("EU400 (Echosounder)"), 2},
                {QStringLiteral("EU400 (Simple Altimeter)"), 1},
                {QStringLiteral("EU400 (NMEA0183)"), 3},
                {QStringLiteral("EU400 (Echosounder - 200 Samples)"), 4},
                {QStringLiteral("EU400 (Echosounder - 500 Samples)"), 5},
                {QStringLiteral("EU400 (Echosounder - 1000 Samples)"), 6}};
    return {{QStringLiteral("EU400 (ASCII, 10BITS)"), 0},   {QStringLiteral("EU400 (Simple Altimeter)"), 1},
            {QStringLiteral("EU400 (NMEA0183)"), 2},        {QStringLiteral("D24 (BIN, 8BITS)"), 4},
            {QStringLiteral("D24 (BIN, 12BITS)"), 5},       {QStringLiteral("D24 (ASCII, 10BITS)"), 6},
            {QStringLiteral("D24 (ASCII, 12BITS)"), 7},     {QStringLiteral("D24 (Simple Altimeter)"), 8},
            {QStringLiteral("D24 (NMEA0183)"), 9}};
}

int CDialogKorvosoundConfig::DefaultProtocol() const
{
    // Each default is the first entry of its table, the same one SelectOrFirst falls back to.
    return m_series400 ? 2 : 0;
}

void CDialogKorvosoundConfig::FillSpeedList()
{
    for (int speed : {115200, 230400, 460800, 921600, 3000000})
        speedList->addItem(QString::number(speed), speed);
}

void CDialogKorvosoundConfig::InitControls()
{
    CDialogConfig::InitControls();
    // Serial only.
    connectionList->clear();
    // The value 0 must stay, since CKorvosoundApp::IsOpen accepts the command link only for
    // connection 0.
    connectionList->addItem(QStringLiteral("Serial"), 0);
    connectionList->setCurrentIndex(0);
    if (modeList) {
        modeList->clear();
        modeList->addItem(QStringLiteral("Single Frequency (Low)"), 0);
        modeList->addItem(QStringLiteral("Single Frequency (High)"), 1);
        modeList->addItem(QStringLiteral("Dual Frequency"), 2);
        modeList->setCurrentIndex(0);
    }
}

void CDialogKorvosoundConfig::LoadSettings()
{
    CDialogConfig::LoadSettings();
    // Selected again after the base class because the lists here hold other entries: a stored
    // connection 1, for example, is not in the list and shows as Serial.
    SelectOrFirst(connectionList, record.connection);
    SelectOrFirst(portList, record.serialPort);
    SelectOrFirst(speedList, record.serialSpeed);
    SelectOrFirst(formatList, record.serialFormat);
    SelectOrFirst(socketTypeList, record.socketType);
    SelectOrFirst(protocolList, record.protocol);
    if (modeList)
        SelectOrFirst(modeList, static_cast<int>(GetParameterInt(record.advancedOptions, QStringLiteral("Mode"), 0)));
}

void CDialogKorvosoundConfig::SaveSettings()
{
    record.connection = Selected(connectionList);
    // Without a selected port the stored one is kept; Selected would return 0 and overwrite it.
    if (portList->currentIndex() >= 0)
        record.serialPort = Selected(portList);
    record.serialSpeed = Selected(speedList);
    record.serialFormat = Selected(formatList);
    record.socketType = Selected(socketTypeList);
    record.protocol = Selected(protocolList);
    if (modeList)
        SetParameter(record.advancedOptions, QStringLiteral("Mode"), QString::asprintf("%ld", static_cast<long>(Selected(modeList))));
}
