/*
 * Shows the catalogue's cells in a list and has the ticked ones downloaded and opened as map
 * layers. The constructor builds the widgets, hands the proxy to the worker thread, starts it and
 * loads the catalogues; each change of the search text filters the catalogue and refills the list.
 * Rows, worker queue and the local list of ticked cells share plain pointers to records that stay
 * in the catalogue. For that reason a download ends by waiting until the worker has let go of the
 * records, and only then are their results read.
 */
#include "enc/ui/DialogDownloadEnc.h"

#include <QApplication>
#include <QFileInfo>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QThread>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "foundation/SystemSettings.h"
#include "geodesy/Cfg.h"
#include "map/Layer.h"
#include "shell/dialogs/DialogProgress.h"
#include "shell/mainframe/AppCommands.h"
#include "shell/mainframe/SurveyApp.h"

// LoadCatalogues walks the whole array in this order; a further name here also needs the larger
// bound in the header.
const char* const CDialogDownloadEnc::kCatalogueFiles[2] = {"IENCU37ProductsCatalog.xml", "ENCProdCat.xml"};

namespace {

// Gives a widget its numeric id as object name, so 1607 becomes "1607" and the widget can be
// looked up with findChild.
QString EncId(int id)
{
    return QString::number(id);
}

} // namespace

CDialogDownloadEnc::CDialogDownloadEnc(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Electronic Navigational Chart Downloader"));
    auto* layout = new QVBoxLayout(this);

    m_search = new QLineEdit(this);
    m_search->setObjectName(EncId(1607));
    m_search->setPlaceholderText(QStringLiteral("<Enter a river name, area or chart number to start searching...>"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(EncId(1414));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Description")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(m_list, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(EncId(1666));
    layout->addWidget(m_status);

    auto* group = new QGroupBox(this);
    auto* groupLayout = new QHBoxLayout(group);
    auto* icon = new QLabel(group);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    groupLayout->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* about = new QLabel(QStringLiteral("The S57 ENC downloader allows you to download Electronic Navigational Charts "
                                            "and add them directly to your project.\nAn internet connection is required "
                                            "and at this moment only ENC's from the United States can be downloaded."),
                             group);
    about->setWordWrap(true);
    texts->addWidget(about);
    // The two parts are joined without a separator, so the program root has to end in one.
    const QString page = GetProgramRoot() + QStringLiteral("Help/DownloadEnc.html");
    const QString url = QUrl::fromLocalFile(page).toString();
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                .arg(url.toHtmlEscaped(),
                                     QStringLiteral("Click here to read more about downloading electronic navigational "
                                                    "charts in Bathovista.")),
                            group);
    link->setObjectName(EncId(1378));
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    link->setToolTip(url);
    // QLabel does not open external links by itself unless told to, so the click is passed on to
    // the desktop here.
    connect(link, &QLabel::linkActivated, link, [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); });
    texts->addWidget(link);
    groupLayout->addLayout(texts, 1);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    m_download = new QPushButton(QStringLiteral("Download Cells..."), this);
    m_download->setObjectName(EncId(1443));
    // With auto-default off, this button does not take over the default role when it gets the
    // focus; Close keeps it.
    m_download->setAutoDefault(false);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("IDOK"));
    m_close->setDefault(true);
    buttons->addWidget(m_download);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    connect(m_search, &QLineEdit::textChanged, this, [this]() { OnSearchChange(); });
    connect(m_download, &QPushButton::clicked, this, [this]() { OnDownloadCells(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    resize(680, 520);
    // A child widget that has not been laid out yet reports a width of about 100 pixels, so such a
    // value is replaced by an estimate. With a scroll bar of 20 pixels this gives 660 - 20 = 640,
    // and the name column gets 160.
    const int width = m_list->viewport()->width() > 100 ? m_list->viewport()->width()
                                                         : 660 - m_list->verticalScrollBar()->sizeHint().width();
    m_list->setColumnWidth(0, width / 4);

    // The proxy is handed over before the thread starts, so the worker cannot read it half
    // written. It is read once per dialog; without an application or configuration the worker
    // keeps its default settings.
    if (CSurveyApp* app = CSurveyApp::GetApp(); app && app->config) {
        CSystemSettings system;
        app->config->GetSystem(system);
        CProxySettings proxy;
        proxy.use = system.proxyServerUse != 0;
        proxy.auth = system.proxyServerAuth != 0;
        proxy.server = system.proxyServer;
        proxy.account = system.proxyServerAccount;
        proxy.password = system.proxyServerPassword;
        m_thread.SetProxy(proxy);
    }
    m_thread.Start(0);
    LoadCatalogues();
}

// Stop runs before the members are destroyed. m_thread is declared after m_catalogue and therefore
// goes first, so the records its queue points to outlast it.
CDialogDownloadEnc::~CDialogDownloadEnc()
{
    m_thread.Stop(5000);
}

// Both files go into one catalogue, which is sorted once after the last load. FillList has to come
// at the end, because the rows keep pointers to the records and must follow their order.
void CDialogDownloadEnc::LoadCatalogues()
{
    m_catalogue.Clear();
    const QString folder = AppendBackslash(GetConfigFolder());
    for (const char* file : kCatalogueFiles) {
        const QString path = folder + QLatin1String(file);
        // A catalogue that is not there is no error worth a message.
        if (QFileInfo::exists(path))
            m_catalogue.Load(path);
    }
    m_catalogue.SortByDescription();
    m_status->setText(QStringLiteral("S-57 ENC Catalogue(s) parsed, %1 ENC(s) found.").arg(m_catalogue.GetCellCount()));
    FillList();
}

// Makes all rows anew from the records marked as matching. Every row starts unticked, so ticks set
// before a new search are not carried over. The catalogue keeps the position of the walk itself,
// so nothing inside the loop may start another one.
void CDialogDownloadEnc::FillList()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    QList<QTreeWidgetItem*> rows;
    for (CEncCatalogCell* cell = m_catalogue.GetFirstCell(); cell; cell = m_catalogue.GetNextCell()) {
        if (!cell->match)
            continue;
        auto* row = new QTreeWidgetItem({cell->name, cell->description});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Unchecked);
        // The record travels as void*, which QVariant holds without a registered type;
        // OnDownloadCells must ask for exactly this type to get it back.
        row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(cell)));
        rows.append(row);
    }
    // The rows belong to nobody until this call hands them to the tree; adding them in one go
    // avoids an update per row.
    m_list->addTopLevelItems(rows);
    m_list->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

void CDialogDownloadEnc::OnSearchChange()
{
    // The filter has to be applied first, since FillList goes by the match mark of each record.
    m_catalogue.SetFilter(m_search->text());
    FillList();
}

void CDialogDownloadEnc::OnDownloadCells()
{
    if (m_list->topLevelItemCount() == 0)
        return;
    CDialogProgress progress(this);
    progress.SetCloseDelay(3);
    // Must precede the first post: a quick worker could otherwise report its end before the flag
    // is reset, and the wait below would miss it.
    m_thread.BeginRun();
    std::vector<CEncCatalogCell*> ticked;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        auto* cell = static_cast<CEncCatalogCell*>(row->data(0, Qt::UserRole).value<void*>());
        if (row->checkState(0) == Qt::Checked && cell) {
            // Kept apart from the rows, so the results can be read after the run without going
            // through the list again.
            ticked.push_back(cell);
            m_thread.PostCommand1(reinterpret_cast<LPARAM>(cell));
        }
    }
    const QString maps = GetProjectMapsFolder();
    auto* folder = new QString(maps);
    // A result of 0 means the worker now owns the folder string. If the post fails, the string is
    // still ours to delete, and the wait below is skipped, as no run would ever set the finished
    // flag.
    const bool posted = m_thread.PostCommand2(reinterpret_cast<LPARAM>(folder)) == 0;
    if (!posted)
        delete folder;
    progress.exec();
    // Closed while the worker still runs (Close is offered after a quiet spell): what is under
    // way is cancelled, and the records are read only once the worker has let go of them.
    if (posted && !m_thread.IsRunFinished()) {
        m_thread.CancelRun();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The thread state is tested too: a worker that is no longer running would never set the
        // flag, and the loop would not end.
        while (!m_thread.IsRunFinished() && m_thread.GetState() == CProcessThread::StateRunning)
            QThread::msleep(20);
        QApplication::restoreOverrideCursor();
    }

    CSurveyApp* app = CSurveyApp::GetApp();
    // An empty ZIP path marks a chart that failed or was not tried. One archive can hold several
    // base cells, and each of them is loaded as a layer of its own.
    for (CEncCatalogCell* cell : ticked) {
        if (cell->zipPath.isEmpty())
            continue;
        for (const QString& path : cell->cellFiles)
            CAppCommands::LoadMapLayer(app, path, LAYER_VECTOR, MAP_S57, 0, false);
    }
}
