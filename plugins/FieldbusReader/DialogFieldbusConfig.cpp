/*
 * Lets the user set up the sensor rows and keeps them as text parameters in
 * record.advancedOptions, next to the connection settings handled by the base dialog. The
 * constructor rearranges the base controls and adds the rows; LoadSettings fills them from the
 * keys Dev, Reg, Siz, Scl and Msk with the row number appended, and SaveSettings writes the same
 * keys back. The plug-in reads these keys when it starts, so names, number bases and defaults must
 * agree on both sides.
 */
#include "FieldbusReader/DialogFieldbusConfig.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <cstdlib>

#include "framework/PluginHelpers.h"

namespace {

// The bit travels as the list item's data and is stored in decimal under Msk, so V3 is saved as
// 256. Items can be reordered without harming stored settings, but a changed bit would no longer
// match them.
struct FieldbusChannelItem {
    const char* text;
    int bit;
};
// The channel lists' items in the order shown.
const FieldbusChannelItem kFieldbusChannels[] = {
    {"N/A", 0},      {"V1", 0x0001}, {"V2", 0x0010}, {"V3", 0x0100}, {"H1", 0x0002},
    {"H2", 0x0020},  {"H3", 0x0200}, {"Y", 0x4000},  {"P", 0x0004},  {"R", 0x0040},
};

// strtol stops at the first character it can't use, so "1Fh" in base 16 reads as 0x1F, while "zz"
// moves end nowhere and yields the default. Empty text is handled apart because end would stay
// null.
long FieldbusText(const QString& text, int base, long defaultValue, bool* ok = nullptr)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    char* end = nullptr;
    const long value = bytes.isEmpty() ? 0 : std::strtol(bytes.constData(), &end, base);
    const bool read = !bytes.isEmpty() && end != bytes.constData();
    if (ok)
        *ok = read;
    return read ? value : defaultValue;
}

long FieldbusStored(const QString& parameters, const QString& key, int base, long defaultValue)
{
    QString text;
    GetParameter(parameters, text, key);
    return FieldbusText(text, base, defaultValue);
}

// Two digits are the minimum, not the limit: 2 becomes "02" and 0x1234 stays "1234".
QString FieldbusHex(long value)
{
    return QString::asprintf("%02X", static_cast<unsigned>(value));
}

} // namespace

CDialogFieldbusConfig::CDialogFieldbusConfig(QWidget* parent) : CDialogConfig(parent, IDD_FIELDBUS_CONFIG)
{
    setWindowTitle(QStringLiteral("Modbus-RTU plugin for Bathovista Dredging"));
    // The framework's protocol group gives way to the sensor rows.
    for (QGroupBox* group : findChildren<QGroupBox*>())
        if (group->title() != QStringLiteral("Connection"))
            group->hide();
    // The label next to the list is found by its caption, so a different caption in the base
    // dialog would leave it visible.
    protocolList->hide();
    for (QLabel* label : findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Protocol:"))
            label->hide();

    // This group must be made after the loop that hides groups not titled "Connection", or it
    // would be hidden as well.
    auto* sensors = new QGroupBox(QStringLiteral("Sensors and Modbus configuration"), this);
    sensors->setGeometry(DialogRect(7, 99, 218, 88));
    // Index 0 is the channel list and 1 to 4 are the edits, which is why the edit loop below uses
    // c + 1.
    const int columns[5] = {13, 68, 108, 148, 183};
    const int widths[5] = {50, 35, 35, 30, 36};
    const char* const titles[5] = {"Sensor:", "Device:", "Register:", "Count:", "Scale:"};
    for (int c = 0; c < 5; ++c) {
        auto* title = new QLabel(QString::fromLatin1(titles[c]), this);
        title->setGeometry(DialogRect(columns[c], 111, widths[c], 8).adjusted(0, -2, 0, 2));
    }
    for (int r = 0; r < kRows; ++r) {
        // The rows start at 123, 138, 153 and 168; the last ends at 180, inside the group box,
        // whose bottom is at 187.
        const int y = 123 + r * 15;
        const QString n = QString::number(r + 1);
        sensorList[r] = new QComboBox(this);
        sensorList[r]->setObjectName(QStringLiteral("sensor") + n);
        for (const FieldbusChannelItem& item : kFieldbusChannels)
            sensorList[r]->addItem(QString::fromLatin1(item.text), item.bit);
        sensorList[r]->setGeometry(DialogRect(columns[0], y, widths[0], 12));
        // Each entry points to a member array, so assigning edits[c][r] fills the member itself.
        QLineEdit** edits[4] = {deviceEdit, registerEdit, countEdit, scaleEdit};
        const char* const names[4] = {"device", "register", "count", "scale"};
        for (int c = 0; c < 4; ++c) {
            edits[c][r] = new QLineEdit(this);
            edits[c][r]->setObjectName(QString::fromLatin1(names[c]) + n);
            edits[c][r]->setGeometry(DialogRect(columns[c + 1], y, widths[c + 1], 12));
        }
    }

    auto* note = new QLabel(QStringLiteral("Please note that Modbus-RTU uses E-8-1 as serial port setting. Enter all "
                                           "values as hexadecimal, except for scale."),
                            this);
    note->setObjectName(QStringLiteral("note"));
    note->setWordWrap(true);
    note->setGeometry(DialogRect(9, 191, 216, 18));
    auto* link = new QLabel(this);
    link->setObjectName(QStringLiteral("helpLink"));
    link->setText(QStringLiteral("<a href=\"%1\">Click here to learn more on using Modbus enabled devices</a>").arg(HelpAddress()));
    link->setOpenExternalLinks(true);
    link->setToolTip(HelpAddress());
    link->setGeometry(DialogRect(9, 211, 216, 10));

    if (QWidget* ok = GetDlgItem(IDC_OK))
        ok->setGeometry(DialogRect(125, 227, 50, 14));
    if (QWidget* cancel = GetDlgItem(IDC_CANCEL))
        cancel->setGeometry(DialogRect(175, 227, 50, 14));
    const QRect size = DialogRect(0, 0, 232, 248);
    setFixedSize(size.width(), size.height());
}

QString CDialogFieldbusConfig::HelpAddress()
{
    return QStringLiteral("https://www.tervaloquine.com/manual/modbus-rtu");
}

// The 4 is also the serialFormat set in the plug-in's constructor; the two must stay equal.
void CDialogFieldbusConfig::FillFormatList()
{
    CDialogConfig::FillFormatList();
    formatList->addItem(QStringLiteral("E-8-1"), 4);
}

// The defaults (7F, 02, 02, 100 and no channel) are the ones LoadChannels uses, so the dialog
// shows what the plug-in would run with when a key is absent.
void CDialogFieldbusConfig::LoadSettings()
{
    CDialogConfig::LoadSettings();
    const QString& parameters = record.advancedOptions;
    for (int r = 0; r < kRows; ++r) {
        const QString n = QString::number(r + 1);
        deviceEdit[r]->setText(FieldbusHex(FieldbusStored(parameters, QStringLiteral("Dev") + n, 16, 0x7F)));
        registerEdit[r]->setText(FieldbusHex(FieldbusStored(parameters, QStringLiteral("Reg") + n, 16, 0x02)));
        countEdit[r]->setText(FieldbusHex(FieldbusStored(parameters, QStringLiteral("Siz") + n, 16, 0x02)));
        scaleEdit[r]->setText(QString::asprintf("%ld", FieldbusStored(parameters, QStringLiteral("Scl") + n, 10, 100)));
        const int found = sensorList[r]->findData(static_cast<int>(FieldbusStored(parameters, QStringLiteral("Msk") + n, 10, 0)));
        // A stored bit that is not in the list falls back to the first item, N/A.
        sensorList[r]->setCurrentIndex(found >= 0 ? found : 0);
    }
}

// Here unreadable or emptied fields become 0, not the defaults of LoadSettings: a cleared device
// field is stored as "00". The text is also normalised, so "1f" is saved as "1F".
void CDialogFieldbusConfig::SaveSettings()
{
    CDialogConfig::SaveSettings();
    QString& parameters = record.advancedOptions;
    for (int r = 0; r < kRows; ++r) {
        const QString n = QString::number(r + 1);
        SetParameter(parameters, QStringLiteral("Dev") + n, FieldbusHex(FieldbusText(deviceEdit[r]->text(), 16, 0)));
        SetParameter(parameters, QStringLiteral("Reg") + n, FieldbusHex(FieldbusText(registerEdit[r]->text(), 16, 0)));
        SetParameter(parameters, QStringLiteral("Siz") + n, FieldbusHex(FieldbusText(countEdit[r]->text(), 16, 0)));
        SetParameter(parameters, QStringLiteral("Scl") + n, QString::asprintf("%ld", FieldbusText(scaleEdit[r]->text(), 10, 0)));
        const int bit = sensorList[r]->currentIndex() >= 0 ? sensorList[r]->currentData().toInt() : 0;
        SetParameter(parameters, QStringLiteral("Msk") + n, QString::asprintf("%ld", static_cast<long>(bit)));
    }
}

// Stops at the first bad row and leaves the dialog open with that scale selected. Scales are read
// as whole numbers, so "0.5" and "abc" both read as 0 and are refused too, while "2.5" passes and
// counts as 2.
void CDialogFieldbusConfig::accept()
{
    for (int r = 0; r < kRows; ++r) {
        // A row not in use asks nothing: its scale does not matter.
        if (sensorList[r]->currentData().toInt() == 0 || FieldbusText(scaleEdit[r]->text(), 10, 0) != 0)
            continue;
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The scale of sensor %1 must not be 0: every value is divided by it.").arg(r + 1));
        scaleEdit[r]->setFocus();
        scaleEdit[r]->selectAll();
        return;
    }
    CDialogConfig::accept();
}
