/*
 * Collects an address, sends it to a geocoding server and shows the position found, either as
 * latitude and longitude or in the current map grid. FindAddress reads the widgets and starts a
 * worker thread; the worker posts its reply to the window's thread, where OnReply joins it, logs
 * the answer and stores the position. A joinable m_worker marks a search in progress, from the
 * start until OnReply or the destructor joins it. Widgets and the position are touched on the
 * window's thread alone. The inputs are kept in the profile between uses.
 */
#include "geodesy/ui/DialogFindAddress.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/HelperFiles.h"
#include "foundation/ui/FailureBox.h"
#include "foundation/HelperText.h"
#include "foundation/SystemSettings.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "geodesy/Geocoder.h"
#include "geodesy/ui/CountryFlags.h"
#include "geodesy/ui/DialogImages.h"
#include "platform/Profile.h"

using bvplatform::CProfile;

namespace {

const QString kGeoCodingSection = QStringLiteral("GeoCoding");

} // namespace

// The sample address is only a starting value: LoadSettings, called near the end, replaces it with
// what the profile holds. The country list has to be filled before that call, because the saved
// country is looked up in it.
CDialogFindAddress::CDialogFindAddress(QWidget* parent, CCfg* cfg, CConfiguration* configuration)
    : QDialog(parent), m_cfg(cfg), m_configuration(configuration)
{
    setObjectName(QStringLiteral("CDialogFindAddress"));
    setWindowTitle(QStringLiteral("Find Address"));
    auto* top = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("Convert street addresses to geographic coordinates (geocoding).\nIn order to "
                                           "use this function, you must have a working internet connection."));
    hint->setWordWrap(true);
    top->addWidget(hint);

    auto* group = new QGroupBox(QStringLiteral("Address"));
    auto* grid = new QGridLayout(group);
    // Returns the widget with its own pointer type, so that creating, naming and assigning fit in
    // one expression.
    auto named = [](auto* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    m_address = named(new QLineEdit(QStringLiteral("1600 Pennsylvania Ave")), 1077);
    m_zip = named(new QLineEdit(QStringLiteral("20006")), 1078);
    m_city = named(new QLineEdit(QStringLiteral("Washington")), 1383);
    m_country = named(new QComboBox, 1212);
    m_country->setIconSize(QSize(16, 11));
    grid->addWidget(new QLabel(QStringLiteral("Address:")), 0, 0);
    grid->addWidget(m_address, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Zip code:")), 1, 0);
    grid->addWidget(m_zip, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("City:")), 2, 0);
    grid->addWidget(m_city, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Country:")), 3, 0);
    grid->addWidget(m_country, 3, 1);
    top->addWidget(group);

    auto* result = new QGroupBox(QStringLiteral("Position"));
    auto* rgrid = new QGridLayout(result);
    m_firstLabel = named(new QLabel(QStringLiteral("Latitude:")), 1099);
    m_secondLabel = named(new QLabel(QStringLiteral("Longitude:")), 1100);
    m_first = named(new QLineEdit, 1022);
    m_second = named(new QLineEdit, 1023);
    m_first->setReadOnly(true);
    m_second->setReadOnly(true);
    m_projection = named(new QCheckBox(QStringLiteral("Show position in Easting / Northing coordinates")), 1098);
    rgrid->addWidget(m_firstLabel, 0, 0);
    rgrid->addWidget(m_first, 0, 1);
    rgrid->addWidget(m_secondLabel, 1, 0);
    rgrid->addWidget(m_second, 1, 1);
    rgrid->addWidget(m_projection, 2, 0, 1, 2);
    top->addWidget(result);

    auto* row = new QHBoxLayout;
    m_find = named(new QPushButton(DialogButtonImage(366), QStringLiteral("Find...")), 1376);
    m_log = named(new QPushButton(DialogButtonImage(523), QStringLiteral("Show Log...")), 1375);
    auto* ok = named(new QPushButton(DialogButtonImage(351), QStringLiteral("OK")), 1);
    auto* cancel = named(new QPushButton(DialogButtonImage(350), QStringLiteral("Cancel")), 2);
    // Push buttons in a dialog are auto-default unless told otherwise; switching this off keeps
    // Enter in an address field on OK.
    m_find->setAutoDefault(false);
    m_log->setAutoDefault(false);
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    row->addWidget(m_find);
    row->addWidget(m_log);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    top->addLayout(row);

    connect(m_find, &QPushButton::clicked, this, &CDialogFindAddress::FindAddress);
    connect(m_log, &QPushButton::clicked, this, &CDialogFindAddress::ShowLog);
    // clicked is emitted for user action only, so the setChecked in LoadSettings does not write
    // the settings back while they are still being read.
    connect(m_projection, &QCheckBox::clicked, this, [this] {
        SaveSettings();
        ShowResult();
    });
    connect(ok, &QPushButton::clicked, this, &CDialogFindAddress::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_logPath = GetTempFolder();
    if (!m_logPath.endsWith(QLatin1Char('/')))
        m_logPath += QLatin1Char('/');
    // The folder is created up front so that the log can be written even if the Temp folder does
    // not exist yet.
    QDir().mkpath(m_logPath);
    m_logPath += QStringLiteral("geocode.log");

    // The IS NULL test is needed: in SQL, NULL <> 1245 is not true, so countries without a parent
    // would otherwise drop out of the list.
    if (m_cfg)
        ForEachCountryWithFlag(*m_cfg,
                               "SELECT numId, strCountry FROM tblCountries WHERE numParent IS NULL OR numParent <> 1245 "
                               "ORDER BY strCountry",
                               [this](const QIcon& flag, const QString& name, int id) { m_country->addItem(flag, name, id); });
    if (m_country->count() > 0)
        m_country->setCurrentIndex(0);
    LoadSettings();
    ShowResult();
}

// Closing the window during a search cancels the request and waits for the worker, since
// destroying a joinable std::thread ends the program. OnReply will not run for this search, so the
// busy cursor is taken back here.
CDialogFindAddress::~CDialogFindAddress()
{
    if (!m_worker.joinable())
        return;
    m_cancel->store(true);
    m_worker.join();
    QApplication::restoreOverrideCursor();
}

// With an empty country list nothing is loaded and the sample address stays. Each text entry
// defaults to the field's present content, so a missing entry changes nothing.
void CDialogFindAddress::LoadSettings()
{
    if (m_country->count() == 0)
        return;
    m_projection->setChecked(CProfile::GetInt(kGeoCodingSection, QStringLiteral("Projection"), 0) != 0);
    m_address->setText(CProfile::GetString(kGeoCodingSection, QStringLiteral("Address"), m_address->text()));
    m_city->setText(CProfile::GetString(kGeoCodingSection, QStringLiteral("City"), m_city->text()));
    m_zip->setText(CProfile::GetString(kGeoCodingSection, QStringLiteral("ZipCode"), m_zip->text()));
    const QString country = CProfile::GetString(kGeoCodingSection, QStringLiteral("Country"));
    // The country is saved by name, not by id, so it is found again only if the spelling is
    // identical; otherwise the first entry stays selected.
    const int index = m_country->findText(country, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!country.isEmpty() && index >= 0)
        m_country->setCurrentIndex(index);
}

// Runs on OK and also on each click of the projection box, so Cancel does not take back what such
// a click has stored.
void CDialogFindAddress::SaveSettings()
{
    CProfile::WriteInt(kGeoCodingSection, QStringLiteral("Projection"), m_projection->isChecked() ? 1 : 0);
    CProfile::WriteString(kGeoCodingSection, QStringLiteral("Country"), m_country->currentText());
    CProfile::WriteString(kGeoCodingSection, QStringLiteral("Address"), m_address->text());
    CProfile::WriteString(kGeoCodingSection, QStringLiteral("City"), m_city->text());
    CProfile::WriteString(kGeoCodingSection, QStringLiteral("ZipCode"), m_zip->text());
}

// Formats the stored WGS84 position anew each time, so switching the display needs no new search.
// Without a geodesy service or configuration the fields are left as they are.
void CDialogFindAddress::ShowResult()
{
    if (!m_cfg || !m_configuration)
        return;
    if (m_projection->isChecked()) {
        m_firstLabel->setText(QStringLiteral("Northing:"));
        m_secondLabel->setText(QStringLiteral("Easting:"));
        double northing = 0.0, easting = 0.0;
        // With no projection method set, the conversion is not attempted; in that case, and when
        // it fails, both coordinates show 0.000.
        if (m_cfg->GetMapCoordSys().projectionMethod == 0 || m_cfg->WGS84ToMap(m_latitude, m_longitude, northing, easting) != 0)
            northing = easting = 0.0;
        m_first->setText(QString::asprintf("%.3lf", northing));
        m_second->setText(QString::asprintf("%.3lf", easting));
        return;
    }
    m_firstLabel->setText(QStringLiteral("Latitude:"));
    m_secondLabel->setText(QStringLiteral("Longitude:"));
    CUnitsSettings units;
    m_configuration->GetUnits(units);
    QString lat, lon;
    FormatLatitude(m_latitude, units.displayFormat, lat);
    FormatLongitude(m_longitude, units.displayFormat, lon);
    m_first->setText(lat);
    m_second->setText(lon);
}

void CDialogFindAddress::FindAddress()
{
    // One search at a time: assigning a new thread to a joinable std::thread would end the
    // program.
    if (m_worker.joinable())
        return;
    const QString query = BuildGeocodeQuery(m_address->text(), m_city->text(), m_zip->text(), m_country->currentText());
    const QString url =
        BuildGeocodeUrl(CProfile::GetString(kGeoCodingSection, QStringLiteral("Server"), DefaultGeocodeServer()), query);
    // Logged before the request is sent, so the log shows it even when no answer arrives.
    AppendToLogFile(m_logPath, "HTTP REQUEST:\r\n\r\n%s", qUtf8Printable(url));
    CProxySettings proxy;
    if (m_configuration) {
        CSystemSettings system;
        m_configuration->GetSystem(system);
        proxy.use = system.proxyServerUse != 0;
        proxy.auth = system.proxyServerAuth != 0;
        proxy.server = system.proxyServer;
        proxy.account = system.proxyServerAccount;
        proxy.password = system.proxyServerPassword;
    }
    m_find->setEnabled(false);
    m_log->setEnabled(false);
    // Override cursors form a stack, so this call needs exactly one restore: in OnReply, or in the
    // destructor if the window closes first.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Each search gets its own flag, shared between the dialog and the worker.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    QPointer<CDialogFindAddress> self(this);
    // The worker gets copies of the address and proxy settings, so it never reads a widget or the
    // profile.
    m_worker = std::thread([self, url, proxy, cancel = m_cancel] {
        CHttpReply reply = HttpGet(url, proxy, cancel.get());
        // A cancelled search posts nothing; the destructor that set the flag is waiting in join.
        if (cancel->load())
            return;
        // Queued on the application object, the call runs on the window's thread. The reply may
        // still be in the queue when the dialog is destroyed; self is then null and the reply is
        // dropped.
        QMetaObject::invokeMethod(qApp, [self, reply = std::move(reply)] {
            if (self)
                self->OnReply(reply);
        }, Qt::QueuedConnection);
    });
}

void CDialogFindAddress::OnReply(const CHttpReply& reply)
{
    // Posting the reply is the worker's last step, so this join hardly waits. It also makes
    // m_worker ready for the next search.
    if (m_worker.joinable())
        m_worker.join();
    QApplication::restoreOverrideCursor();
    m_find->setEnabled(true);
    m_log->setEnabled(true);
    if (!reply.transferred)
        AppendToLogFile(m_logPath, "HTTP ERROR: [%s]", qUtf8Printable(reply.error));
    AppendToLogFile(m_logPath, "HTTP STATUS CODE: [%ld]", reply.status);
    if (!reply.statusText.isEmpty())
        AppendToLogFile(m_logPath, "HTTP STATUS TEXT: [%s]", qUtf8Printable(reply.statusText));
    // Only a complete answer with status 200 is read.
    if (!reply.transferred || reply.status != 200)
        return;
    AppendToLogFile(m_logPath, "HTTP RESPONSE:\r\n\r\n%s", reply.body.constData());
    // Parsing works on copies, and the members change only after it succeeds, so a failed search
    // leaves the last position and its display in place.
    double lat = m_latitude, lon = m_longitude;
    QString latText, lonText;
    const int rc = ParseGeocodeAnswer(reply.body, lat, lon, latText, lonText);
    // The extracted texts are logged before the result code is checked, so the log also shows what
    // was found in an answer that was rejected.
    if (!lonText.isEmpty())
        AppendToLogFile(m_logPath, "PARSING LONGITUDE: [%s]", qUtf8Printable(lonText));
    if (!latText.isEmpty())
        AppendToLogFile(m_logPath, "PARSING LATITUDE:  [%s]", qUtf8Printable(latText));
    if (rc != 0)
        return;
    m_latitude = lat;
    m_longitude = lon;
    ShowResult();
}

void CDialogFindAddress::ShowLog()
{
    ShowTextFile(this, m_logPath, QStringLiteral("Geocoding"));
}

// Overrides the dialog's own accept so that the inputs are stored before the window closes.
void CDialogFindAddress::accept()
{
    SaveSettings();
    QDialog::accept();
}
