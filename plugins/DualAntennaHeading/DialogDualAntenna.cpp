/*
 * Edits the settings of two GPS ports and the options they share, kept as named values in
 * record.advancedOptions, with the latency in a member of its own. The constructor only builds the
 * controls; exec loads them from the record just before the first showing, so the record must be
 * filled by then. Changing a connection type saves the controls and then switches the visible
 * rows, and OK saves once more before closing.
 */
#include "DualAntennaHeading/DialogDualAntenna.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <cstdlib>

#include "framework/PluginHelpers.h"
#include "framework/ui/DialogConfig.h"

namespace {

// The letters end the stored parameter names, so changing them would lose touch with settings
// already saved.
const char* const kSuffixes[2] = {"A", "B"};

// Converts dialog units into pixels from the font's size. With 52 letters 364 pixels wide the base
// width is (364 / 26 + 1) / 2 = 7, and with a height of 16 the 453 by 234 dialog becomes 792 by
// 468. Multiplying before dividing keeps the rounding loss below one pixel.
QRect DualDialogRect(const QWidget* w, int x, int y, int width, int height)
{
    const QFontMetrics fm(w->font());
    const int bx = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
    const int by = fm.height();
    return QRect(x * bx / 4, y * by / 8, width * bx / 4, height * by / 8);
}

// Key("Port", 1) gives "PortB".
QString Key(const char* name, int block)
{
    return QLatin1String(name) + QLatin1String(kSuffixes[block]);
}

// A value without an entry leaves the selection as it was.
void SelectData(QComboBox* list, long value)
{
    const int index = list->findData(static_cast<int>(value));
    if (index >= 0)
        list->setCurrentIndex(index);
}

// An empty list gives 0, as currentData would hold nothing useful.
long SelectedData(const QComboBox* list)
{
    return list->currentIndex() < 0 ? 0 : list->currentData().toInt();
}

// The typed text as a decimal number, 0 when it is none.
long TypedLong(const QLineEdit* edit)
{
    // The byte array is held in a variable because strtol reads through its pointer. Parsing stops
    // at the first character that does not fit, so "12ab" gives 12.
    const QByteArray text = edit->text().trimmed().toLatin1();
    return std::strtol(text.constData(), nullptr, 10);
}

} // namespace

CDialogDualAntennaConfig::CDialogDualAntennaConfig(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("GPS/RTK Heading Plugin Configuration"));
    const QRect size = DualDialogRect(this, 0, 0, 453, 234);
    // The controls sit at computed positions and no layout moves them, so the size is fixed.
    setFixedSize(size.size());
    BuildBlock(0, QStringLiteral("Primary GPS Port (A)"), 7);
    BuildBlock(1, QStringLiteral("Secondary GPS Port (B)"), 229);

    auto* advanced = new QGroupBox(QStringLiteral("Advanced"), this);
    advanced->setGeometry(DualDialogRect(this, 7, 96, 217, 66));
    const auto label = [this](QWidget* parent, const QString& text, QRect where) {
        auto* l = new QLabel(text, parent);
        l->setGeometry(where);
        return l;
    };
    label(advanced, QStringLiteral("Min Quality:"), DualDialogRect(this, 8, 14, 60, 10));
    minQuality = new QComboBox(advanced);
    minQuality->setObjectName(QStringLiteral("minQuality"));
    minQuality->setGeometry(DualDialogRect(this, 80, 12, 120, 12));
    // A sorted list: its entries in the order of their texts.
    const std::pair<const char*, int> qualities[] = {
        {"DGPS Fix", 2}, {"GPS Fix", 1}, {"No Fix", 0}, {"RTK Fixed", 5}, {"RTK Floating", 4}};
    // The number attached to an entry is what gets saved, so the order of the entries can change
    // without touching stored settings.
    for (const auto& q : qualities)
        minQuality->addItem(QLatin1String(q.first), q.second);
    label(advanced, QStringLiteral("Smoothing:"), DualDialogRect(this, 8, 30, 60, 10));
    smoothing = new QComboBox(advanced);
    smoothing->setObjectName(QStringLiteral("smoothing"));
    smoothing->setGeometry(DualDialogRect(this, 80, 28, 120, 12));
    smoothing->addItem(QStringLiteral("No Smoothing"), 1);
    // The stored value is the number in this table and not the level: Level 1 saves 2, Level 2
    // saves 10 and Level 9 saves 45.
    const int levels[] = {2, 10, 15, 20, 25, 30, 35, 40, 45};
    for (int i = 0; i < 9; ++i)
        smoothing->addItem(QStringLiteral("Level %1").arg(i + 1), levels[i]);
    label(advanced, QStringLiteral("Latency:"), DualDialogRect(this, 8, 46, 60, 10));
    latency = new QLineEdit(advanced);
    latency->setObjectName(QStringLiteral("latency"));
    latency->setGeometry(DualDialogRect(this, 80, 44, 60, 12));
    label(advanced, QStringLiteral("ms"), DualDialogRect(this, 144, 46, 20, 10));

    auto* offsetBox = new QGroupBox(QStringLiteral("Offset"), this);
    offsetBox->setGeometry(DualDialogRect(this, 229, 96, 217, 66));
    label(offsetBox, QStringLiteral("Heading Offset:"), DualDialogRect(this, 8, 14, 70, 10));
    offset = new QLineEdit(offsetBox);
    offset->setObjectName(QStringLiteral("offset"));
    offset->setGeometry(DualDialogRect(this, 80, 12, 60, 12));
    label(offsetBox, QStringLiteral("deg"), DualDialogRect(this, 144, 14, 20, 10));

    auto* noteBox = new QGroupBox(this);
    noteBox->setGeometry(DualDialogRect(this, 7, 166, 439, 40));
    auto* icon = new QLabel(noteBox);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(24, 24));
    icon->setGeometry(DualDialogRect(this, 6, 10, 20, 20));
    auto* note = label(noteBox,
                       QStringLiteral("NOTE: When data smoothing has been enabled, depending on the setting, it can take up "
                                      "to 45 seconds until a valid heading is calculated and reported to the software!"),
                       DualDialogRect(this, 30, 8, 400, 28));
    note->setWordWrap(true);

    auto* ok = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setGeometry(DualDialogRect(this, 335, 212, 54, 16));
    ok->setDefault(true);
    auto* cancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setGeometry(DualDialogRect(this, 392, 212, 54, 16));
    connect(ok, &QPushButton::clicked, this, &CDialogDualAntennaConfig::accept);
    connect(cancel, &QPushButton::clicked, this, &CDialogDualAntennaConfig::reject);
}

// Serial and network controls lie on top of each other in the same three rows: port and socket
// type, speed and host, format and host port. UpdateConnectionControls shows one set at a time.
void CDialogDualAntennaConfig::BuildBlock(int index, const QString& title, int x)
{
    Block& b = blocks[index];
    auto* group = new QGroupBox(title, this);
    group->setGeometry(DualDialogRect(this, x, 7, 217, 85));
    auto* caption = new QLabel(QStringLiteral("Connection Type:"), group);
    caption->setGeometry(DualDialogRect(this, 8, 14, 70, 10));
    b.connection = new QComboBox(group);
    b.connection->setObjectName(Key("connection", index));
    b.connection->setGeometry(DualDialogRect(this, 80, 12, 120, 12));
    b.connection->addItem(QStringLiteral("Serial"), 0);
    b.connection->addItem(QStringLiteral("TCP/IP"), 1);
    // The labels stay empty here because their texts depend on the connection type.
    for (int row = 0; row < 3; ++row) {
        b.labels[row] = new QLabel(group);
        b.labels[row]->setGeometry(DualDialogRect(this, 8, 32 + row * 16, 70, 10));
    }
    const auto combo = [&](const char* name, int row) {
        auto* c = new QComboBox(group);
        c->setObjectName(Key(name, index));
        c->setGeometry(DualDialogRect(this, 80, 30 + row * 16, 120, 12));
        return c;
    };
    b.port = combo("port", 0);
    CDialogConfig::FillComPortCombo(b.port);
    b.speed = combo("speed", 1);
    for (int speed : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        b.speed->addItem(QString::number(speed), speed);
    b.format = combo("format", 2);
    const char* const formats[] = {"N-8-1", "E-7-1", "N-8-2", "E-7-2"};
    for (int i = 0; i < 4; ++i)
        b.format->addItem(QLatin1String(formats[i]), i);
    b.socketType = combo("socketType", 0);
    b.socketType->addItem(QStringLiteral("TCP"), 0);
    b.socketType->addItem(QStringLiteral("UDP"), 1);
    b.host = new QLineEdit(group);
    b.host->setObjectName(Key("host", index));
    b.host->setGeometry(DualDialogRect(this, 80, 46, 120, 12));
    b.hostPort = new QLineEdit(group);
    b.hostPort->setObjectName(Key("hostPort", index));
    b.hostPort->setGeometry(DualDialogRect(this, 80, 62, 120, 12));
    // activated is emitted for a user's choice and not for setCurrentIndex, so LoadSettings does
    // not trigger a save while the controls are half filled.
    connect(b.connection, &QComboBox::activated, this, &CDialogDualAntennaConfig::OnConnectionChanged);
}

// Loads only once, so showing the dialog again keeps what the controls hold. LoadSettings sets the
// same flag, so a load done earlier is not repeated.
int CDialogDualAntennaConfig::exec()
{
    if (!m_loaded) {
        m_loaded = true;
        LoadSettings();
        UpdateConnectionControls();
    }
    return QDialog::exec();
}

void CDialogDualAntennaConfig::LoadSettings()
{
    m_loaded = true;
    const QString& p = record.advancedOptions;
    for (int i = 0; i < 2; ++i) {
        Block& b = blocks[i];
        // Without stored values a block starts as serial, on port 1 for A and port 2 for B, at
        // 115200 with format N-8-1; the socket type starts as UDP.
        SelectData(b.connection, GetParameterInt(p, Key("Connection", i), 0));
        SelectData(b.socketType, GetParameterInt(p, Key("SocketType", i), 1));
        // A port that is not present now stays the setting: it gets an entry of its own.
        const long port = GetParameterInt(p, Key("Port", i), i + 1);
        if (b.port->findData(static_cast<int>(port)) < 0)
            b.port->addItem(QStringLiteral("Serial COM%1").arg(port), static_cast<int>(port));
        SelectData(b.port, port);
        SelectData(b.speed, GetParameterInt(p, Key("Speed", i), 115200));
        SelectData(b.format, GetParameterInt(p, Key("Format", i), 0));
        QString host;
        b.host->setText(GetParameter(p, host, Key("Host", i)));
        b.hostPort->setText(QString::asprintf("%ld", GetParameterInt(p, Key("HostPort", i), 0)));
    }
    // The defaults are 5, RTK Fixed, and 1, No Smoothing.
    SelectData(minQuality, GetParameterInt(p, QStringLiteral("MinQuality"), 5));
    SelectData(smoothing, GetParameterInt(p, QStringLiteral("Smoothing"), 1));
    offset->setText(QString::asprintf("%.1f", GetParameterDouble(p, QStringLiteral("Offset"), 0.0)));
    latency->setText(QString::asprintf("%ld", static_cast<long>(record.latency)));
}

// Writes hidden controls as well, so the serial settings survive a switch to TCP/IP and the
// network settings a switch back.
void CDialogDualAntennaConfig::SaveSettings()
{
    QString& p = record.advancedOptions;
    const auto set = [&](const QString& key, long value) { SetParameter(p, key, QString::asprintf("%ld", value)); };
    for (const char* name : {"Connection", "SocketType", "Port", "Speed", "Format"}) {
        for (int i = 0; i < 2; ++i) {
            const Block& b = blocks[i];
            const QString n = QLatin1String(name);
            // The format list is the fall-through case, so a name added to the loop needs a branch
            // of its own.
            QComboBox* list = n == QLatin1String("Connection") ? b.connection
                              : n == QLatin1String("SocketType") ? b.socketType
                              : n == QLatin1String("Port")       ? b.port
                              : n == QLatin1String("Speed")      ? b.speed
                                                                 : b.format;
            set(Key(name, i), SelectedData(list));
        }
    }
    for (int i = 0; i < 2; ++i)
        SetParameter(p, Key("Host", i), blocks[i].host->text());
    for (int i = 0; i < 2; ++i)
        set(Key("HostPort", i), TypedLong(blocks[i].hostPort));
    set(QStringLiteral("MinQuality"), SelectedData(minQuality));
    set(QStringLiteral("Smoothing"), SelectedData(smoothing));
    const QByteArray offsetText = offset->text().trimmed().toLatin1();
    // Text that is no number is saved as 0.000, and 1.5 as 1.500.
    SetParameter(p, QStringLiteral("Offset"), QString::asprintf("%.3f", std::strtod(offsetText.constData(), nullptr)));
    const long typed = TypedLong(latency);
    // long can be wider than the 32-bit latency, so the number is limited before the cast:
    // 3000000000 becomes 2147483647.
    record.latency = static_cast<std::int32_t>(typed < INT32_MIN ? INT32_MIN : typed > INT32_MAX ? INT32_MAX : typed);
}

// Takes the connection type from the record and not from the list, so a new choice must be saved
// before this runs.
void CDialogDualAntennaConfig::UpdateConnectionControls()
{
    for (int i = 0; i < 2; ++i) {
        Block& b = blocks[i];
        // 0 means serial; other numbers show the network rows.
        const bool serial = GetParameterInt(record.advancedOptions, Key("Connection", i), 0) == 0;
        b.port->setVisible(serial);
        b.speed->setVisible(serial);
        b.format->setVisible(serial);
        b.socketType->setVisible(!serial);
        b.host->setVisible(!serial);
        b.hostPort->setVisible(!serial);
        // The texts follow the row order in which BuildBlock stacks the controls.
        const char* const serialTexts[3] = {"Serial Port:", "Serial Speed:", "Serial Format:"};
        const char* const networkTexts[3] = {"Socket Type:", "Host IP:", "Host IP Port:"};
        for (int row = 0; row < 3; ++row)
            b.labels[row]->setText(QLatin1String(serial ? serialTexts[row] : networkTexts[row]));
    }
}

// Saving comes first because the update reads the record. The record therefore holds the current
// entries even before OK is pressed.
void CDialogDualAntennaConfig::OnConnectionChanged()
{
    SaveSettings();
    UpdateConnectionControls();
}

void CDialogDualAntennaConfig::accept()
{
    // Must precede QDialog::accept, which ends exec, so the caller finds the record up to date.
    SaveSettings();
    QDialog::accept();
}
