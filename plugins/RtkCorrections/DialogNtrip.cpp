/*
 * Builds and runs the settings dialog of the NTRIP plug-in. OnInitDialog adds the caster and
 * position groups around the framework's own connection block, which it moves and retitles.
 * LoadSettings and SaveSettings carry the fields to and from the parameter string in
 * record.advancedOptions, except the password, which accept writes to the credentials file under
 * an owner made of host, port and user name. OnListStreams asks the caster for its stream list and
 * fills the combo box with it.
 */
#include "RtkCorrections/DialogNtrip.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "RtkCorrections/NTRIPClient.h"
#include "RtkCorrections/RtkCorrectionsApp.h"
#include "foundation/AppServices.h"
#include "foundation/Credentials.h"
#include "foundation/HelperText.h"
#include "framework/PluginHelpers.h"

BV_PLUGIN_EXPORT_CONFIGURE(CDialogNtripConfig)

namespace {

// The picture of the stream button: a list with an arrow fetching it.
QIcon StreamButtonPicture()
{
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined contents, so it is cleared before anything is painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 1.5));
    for (int y : {3, 7, 11})
        painter.drawLine(QPointF(1.5, y + 0.5), QPointF(8.5, y + 0.5));
    painter.setPen(QPen(QColor(0, 110, 190), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(12.5, 2.5), QPointF(12.5, 13.0));
    painter.drawLine(QPointF(9.5, 10.0), QPointF(12.5, 13.5));
    painter.drawLine(QPointF(15.5, 10.0), QPointF(12.5, 13.5));
    return QIcon(pixmap);
}

} // namespace

CDialogNtripConfig::CDialogNtripConfig(QWidget* parent) : CDialogConfig(parent, IDD_NTRIP)
{
    setWindowTitle(QStringLiteral("Bathovista NTRIP Plugin"));
}

// Coordinates are dialog units relative to the parent given. From top to bottom come the caster
// group, the receiver link, the position group and the button row. The base class initialisation
// runs last, when the fields exist.
bool CDialogNtripConfig::OnInitDialog()
{
    const QRect size = DialogRect(0, 0, 291, 301);
    setFixedSize(size.width(), size.height());

    auto label = [this](QWidget* parent, const QString& text, int x, int y, int w) {
        auto* l = new QLabel(text, parent);
        // Two pixels more above and below give the text room beyond its 8 units; growing both ways
        // keeps it centred on the same line.
        l->setGeometry(DialogRect(x, y, w, 8).adjusted(0, -2, 0, 2));
        return l;
    };
    auto edit = [this](QWidget* parent, const char* name, int x, int y, int w) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(DialogRect(x, y, w, 12));
        return e;
    };

    // The caster.
    auto* caster = new QGroupBox(QStringLiteral("NTRIP Caster Properties"), this);
    caster->setGeometry(DialogRect(7, 7, 277, 98));
    label(caster, QStringLiteral("Hostname:"), 8, 16, 70);
    hostNameEdit = edit(caster, "hostNameEdit", 83, 14, 184);
    label(caster, QStringLiteral("Port:"), 8, 32, 70);
    hostPortEdit = edit(caster, "hostPortEdit", 83, 30, 60);
    label(caster, QStringLiteral("Username:"), 8, 48, 70);
    userNameEdit = edit(caster, "userNameEdit", 83, 46, 184);
    label(caster, QStringLiteral("Password:"), 8, 64, 70);
    passwordEdit = edit(caster, "passwordEdit", 83, 62, 184);
    passwordEdit->setEchoMode(QLineEdit::Password);
    label(caster, QStringLiteral("Stream:"), 8, 80, 70);
    streamList = new QComboBox(caster);
    streamList->setObjectName(QStringLiteral("streamList"));
    streamList->setEditable(true);
    // The mount point can be typed without listing the streams first; pressing Enter then does not
    // add the typed text to the list.
    streamList->setInsertPolicy(QComboBox::NoInsert);
    streamList->setGeometry(DialogRect(83, 78, 164, 12));
    streamButton = new QPushButton(caster);
    streamButton->setObjectName(QStringLiteral("streamButton"));
    streamButton->setIcon(StreamButtonPicture());
    streamButton->setToolTip(QStringLiteral("List the streams of the caster"));
    streamButton->setGeometry(DialogRect(251, 77, 16, 14));
    // Buttons in a QDialog are auto-default, so Enter in a field could otherwise start a stream
    // request.
    streamButton->setAutoDefault(false);
    connect(streamButton, &QPushButton::clicked, this, &CDialogNtripConfig::OnListStreams);

    // The receiver link: the framework's connection block, moved into its group; no protocol.
    const int top = 111;
    // Only direct children are visited, so widgets inside the caster group stay as placed. The
    // position group is created after this loop; made earlier, it would be hidden along with the
    // framework's other groups.
    for (QGroupBox* group : findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (group == caster)
            continue;
        if (group->title() == QStringLiteral("Connection")) {
            group->setTitle(QStringLiteral("RTCM Output Properties"));
            group->setGeometry(DialogRect(7, top, 277, 80));
        } else {
            group->hide();
        }
    }
    for (QLabel* l : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (l->text() == QStringLiteral("Connection Type:"))
            l->setGeometry(DialogRect(15, top + 18, 70, 8).adjusted(0, -2, 0, 2));
        else if (l->text() == QStringLiteral("Protocol:"))
            l->hide();
    }
    if (protocolList)
        protocolList->hide();
    // Puts a framework control into the right-hand column at row y. It keeps its own height and is
    // centred on the 12-unit row: a control 24 pixels high on a row of 20 starts 2 pixels above
    // it.
    auto moveRow = [this](int id, int y) {
        if (QWidget* w = GetDlgItem(id)) {
            QRect g = w->geometry();
            const QRect target = DialogRect(90, y, 180, 12);
            g.moveTop(target.top() - (g.height() - target.height()) / 2);
            // setLeft holds the right edge and so changes the width; setWidth therefore has to
            // come after it.
            g.setLeft(target.left());
            g.setWidth(target.width());
            w->setGeometry(g);
        }
    };
    moveRow(IDC_CONNECTION, top + 16);
    const int ids[3][2] = {{IDC_LABEL1, IDC_ROW1}, {IDC_LABEL2, IDC_ROW2}, {IDC_LABEL3, IDC_ROW3}};
    for (int i = 0; i < 3; ++i) {
        // Rows start at 143, 158 and 173 units. The last one ends at 185, inside the group, whose
        // lower edge is at 191.
        const int y = top + 32 + 15 * i;
        if (QWidget* l = GetDlgItem(ids[i][0]))
            l->setGeometry(DialogRect(15, y + 2, 73, 8).adjusted(0, -2, 0, 2));
        moveRow(ids[i][1], y);
    }

    // The position sent to the caster.
    auto* vrs = new QGroupBox(QStringLiteral("VRS (Virtual Refrerence System) Properties"), this);
    vrs->setGeometry(DialogRect(7, 197, 277, 76));
    sendPositionCheck = new QCheckBox(QStringLiteral("Send position data to NTRIP caster"), vrs);
    sendPositionCheck->setObjectName(QStringLiteral("sendPositionCheck"));
    sendPositionCheck->setGeometry(DialogRect(8, 14, 200, 10));
    overrideCheck = new QCheckBox(QStringLiteral("Override GPS position:"), vrs);
    overrideCheck->setObjectName(QStringLiteral("overrideCheck"));
    overrideCheck->setGeometry(DialogRect(8, 28, 200, 10));
    label(vrs, QStringLiteral("Initial Longitude:"), 20, 44, 62);
    longitudeEdit = edit(vrs, "longitudeEdit", 83, 42, 90);
    label(vrs, QStringLiteral("(decimal degrees)"), 178, 44, 80);
    label(vrs, QStringLiteral("Initial Latitude:"), 20, 59, 62);
    latitudeEdit = edit(vrs, "latitudeEdit", 83, 57, 90);
    label(vrs, QStringLiteral("(decimal degrees)"), 178, 59, 80);

    // The stream button belongs to the caster group and is not found here. The dialog's own
    // buttons drop to the bottom row and shift right by the same amount, which keeps their
    // spacing.
    for (QPushButton* button : findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        QRect g = button->geometry();
        g.moveTop(DialogRect(0, 280, 0, 0).top());
        g.moveLeft(g.left() + DialogRect(59, 0, 0, 0).left());
        button->setGeometry(g);
    }
    // Qt's default tab order follows creation; this chain fixes the path through the caster fields
    // explicitly.
    setTabOrder(hostNameEdit, hostPortEdit);
    setTabOrder(hostPortEdit, userNameEdit);
    setTabOrder(userNameEdit, passwordEdit);
    setTabOrder(passwordEdit, streamList);
    setTabOrder(streamList, streamButton);
    return CDialogConfig::OnInitDialog();
}

void CDialogNtripConfig::LoadSettings()
{
    CDialogConfig::LoadSettings();
    // OnInitDialog creates the fields together, so this one pointer tells whether there is
    // anything to fill yet.
    if (!hostNameEdit)
        return;
    const QString& p = record.advancedOptions;
    // A scratch string reused by the lookups below; each result goes into its widget before the
    // next lookup overwrites it.
    QString value;
    // Port, host and user name have to be in their fields before the password is looked up,
    // because its owner is built from their texts.
    hostPortEdit->setText(GetParameter(p, value, QStringLiteral("HostPort")));
    hostNameEdit->setText(GetParameter(p, value, QStringLiteral("HostName")));
    userNameEdit->setText(GetParameter(p, value, QStringLiteral("UserName")));
    // The password lives in the credentials file; a parameter left by an older version is
    // taken over from there on the next OK.
    QString password = CCredentials().Get(
        CasterPasswordOwner(hostNameEdit->text(), hostPortEdit->text(), userNameEdit->text()));
    // The parameter string is consulted only when the credentials file holds no password for this
    // account.
    if (password.isEmpty())
        GetParameter(p, password, QStringLiteral("PassWord"));
    passwordEdit->setText(password);
    streamList->setEditText(GetParameter(p, value, QStringLiteral("MountPnt")));
    longitudeEdit->setText(GetParameter(p, value, QStringLiteral("Longitude")));
    latitudeEdit->setText(GetParameter(p, value, QStringLiteral("Latitude")));
    sendPositionCheck->setChecked(GetParameterInt(p, QStringLiteral("Initialize"), 0) != 0);
    overrideCheck->setChecked(GetParameterInt(p, QStringLiteral("Manual"), 0) != 0);
}

namespace {

// The parameter string without the entry of a key.
QString WithoutKey(const QString& parameters, const QString& key)
{
    QStringList kept;
    for (const QString& entry : parameters.split(QLatin1Char(';'))) {
        if (entry.section(QLatin1Char('='), 0, 0).trimmed() != key)
            kept.append(entry);
    }
    return kept.join(QLatin1Char(';'));
}

} // namespace

// Writes the same keys that LoadSettings reads, so a key renamed in one has to be renamed in the
// other.
void CDialogNtripConfig::SaveSettings()
{
    CDialogConfig::SaveSettings();
    if (!hostNameEdit)
        return;
    QString& p = record.advancedOptions;
    SetParameter(p, QStringLiteral("HostPort"), hostPortEdit->text());
    SetParameter(p, QStringLiteral("HostName"), hostNameEdit->text());
    SetParameter(p, QStringLiteral("UserName"), userNameEdit->text());
    // Takes out a password entry that older settings may still carry; none is written back to the
    // parameter string.
    p = WithoutKey(p, QStringLiteral("PassWord"));
    SetParameter(p, QStringLiteral("MountPnt"), streamList->currentText());
    SetParameter(p, QStringLiteral("Longitude"), longitudeEdit->text());
    SetParameter(p, QStringLiteral("Latitude"), latitudeEdit->text());
    // Check boxes are stored as 1 or 0; LoadSettings takes any non-zero number as checked.
    SetParameter(p, QStringLiteral("Initialize"), QString::asprintf("%ld", sendPositionCheck->isChecked() ? 1L : 0L));
    SetParameter(p, QStringLiteral("Manual"), QString::asprintf("%ld", overrideCheck->isChecked() ? 1L : 0L));
}

void CDialogNtripConfig::accept()
{
    // The password is kept apart from the settings, under the caster account it belongs to.
    CCredentials credentials;
    const QString owner = CasterPasswordOwner(hostNameEdit->text(), hostPortEdit->text(), userNameEdit->text());
    // The file is written only if the password differs from the stored one. A non-zero result from
    // Set is logged with the file's path, without the password.
    if (credentials.Get(owner) != passwordEdit->text() && credentials.Set(owner, passwordEdit->text()) != 0)
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[NTRIP] Failed to write the credentials file %s.",
                  qUtf8Printable(credentials.Path()));
    CDialogConfig::accept();
}

// Uses the host and port as they stand in the fields, before anything is saved. The request runs
// inside this click handler, so the dialog waits for it under a wait cursor.
void CDialogNtripConfig::OnListStreams()
{
    const QString host = hostNameEdit->text();
    const QString portText = hostPortEdit->text();
    if (host.isEmpty() || portText.isEmpty())
        return;
    NTRIPClient client;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    client.Initialize();
    client.hostName = WideToAnsi(host);
    const long port = std::strtol(portText.trimmed().toLatin1().constData(), nullptr, 10);
    // Text that is not a number, or a port out of range, becomes 0. Without the check the cast
    // would wrap: 70000 would turn into port 4464.
    client.port = port > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
    // If the request fails, the old list and any typed mount point stay as they were.
    if (client.GetSourceTable()) {
        streamList->setUpdatesEnabled(false);
        streamList->clear();
        for (const QByteArray& mountPoint : client.sourceTable)
            streamList->addItem(AnsiToUnicode(mountPoint));
        streamList->model()->sort(0);
        // Selected after sorting, so the field shows the first name in order, not the first one
        // the caster sent. This replaces a mount point typed before.
        streamList->setCurrentIndex(0);
        streamList->setUpdatesEnabled(true);
    }
    // Override cursors are stacked, so each set needs its restore; a return added above would
    // leave the wait cursor on.
    QApplication::restoreOverrideCursor();
}
